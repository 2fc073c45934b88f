#include "tools/pavoweb/stream_relay.h"

namespace pavoweb {

namespace stream = pf::stream;

bool BrowserInput(std::string_view bytes, std::vector<stream::Message>& messages) {
  stream::Reader reader(stream::kMaxInputBody);
  reader.Feed(bytes);
  stream::Message m;
  for (;;) {
    auto result = reader.Next(m);
    if (result == stream::Reader::Result::kTooLong) return false;
    if (result == stream::Reader::Result::kNeedMore) return reader.Pending() == 0;
    if (!stream::ValidInput(m)) return false;
    messages.push_back(std::move(m));
  }
}

bool ProgramOutput(
    stream::Reader& reader, std::string_view bytes, std::string& batch, pf::Progress* progress) {
  reader.Feed(bytes);
  stream::Message m;
  for (;;) {
    auto result = reader.Next(m);
    if (result == stream::Reader::Result::kNeedMore) return true;
    if (result == stream::Reader::Result::kTooLong) return false;
    if (progress && m.type == stream::Type::kProgress) {
      if (auto told = stream::ProgressOf(m.body)) *progress = *told;
      continue;
    }
    stream::Append(batch, m.type, m.body);
  }
}

}  // namespace pavoweb
