// Fuzzes what a drill program sends the web server, arriving in pieces of any size: the first
// input byte chooses the size of the pieces, the rest is the output. What goes to the browser
// must be exactly the whole messages, in order, however the output was cut.
#include <cstdint>
#include <cstdlib>

#include "platform/frontend/stream_protocol.h"
#include "tools/pavoweb/stream_relay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + data[0] % 64;
  std::string_view output(reinterpret_cast<const char*>(data) + 1, size - 1);
  pf::stream::Reader reader(pf::stream::kMaxOutputBody);
  std::string toBrowser;
  bool broken = false;
  for (size_t at = 0; at < output.size() && !broken; at += piece)
    broken = !pavoweb::ProgramOutput(reader, output.substr(at, piece), toBrowser);
  // All in one piece gives the same.
  pf::stream::Reader whole(pf::stream::kMaxOutputBody);
  std::string atOnce;
  bool brokenAtOnce = !pavoweb::ProgramOutput(whole, output, atOnce);
  if (broken != brokenAtOnce || toBrowser != atOnce) std::abort();
  // The messages passed on are the beginning of the output, unchanged.
  if (output.substr(0, toBrowser.size()) != toBrowser) std::abort();
  if (!broken && toBrowser.size() + reader.Pending() != output.size()) std::abort();
  return 0;
}
