// Fuzzes what a browser sends the web server: the input is one WebSocket message. What the
// server takes must be valid input messages only, and each fed to a machine as the drill
// program does without fault.
#include <cstdint>
#include <cstdlib>

#include "platform/frontend/stream_protocol.h"
#include "platform/machine.h"
#include "tools/pavoweb/stream_relay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<pf::stream::Message> messages;
  if (!pavoweb::BrowserInput({reinterpret_cast<const char*>(data), size}, messages)) return 0;
  // Taken whole: the messages, written again, are the input.
  std::string again;
  for (const auto& m : messages) pf::stream::Append(again, m.type, m.body);
  if (again != std::string_view(reinterpret_cast<const char*>(data), size)) std::abort();
  pf::Machine machine;
  for (const auto& m : messages) {
    if (!pf::stream::ValidInput(m)) std::abort();
    pf::stream::ApplyInput(machine, m);
  }
  return 0;
}
