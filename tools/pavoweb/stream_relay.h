// What the server passes between a browser and its drill program, in the stream protocol
// (platform/frontend/stream_protocol.h): the browser's WebSocket messages checked whole, the
// program's output cut into whole messages for the browser.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/frontend/stream_protocol.h"

namespace pavoweb {

// The input messages of one WebSocket message from the browser; false when one of them is no
// valid input message (a known key, printable UTF-8 text) or the last is cut off.
bool BrowserInput(std::string_view bytes, std::vector<pf::stream::Message>& messages);

// The program's output so far fed to the reader; every whole message it now holds appended to
// batch, as the program wrote it; with progress given, PROGRESS messages go there instead. False
// when a message is longer than the protocol allows: the program is broken and its output cannot
// be followed.
bool ProgramOutput(pf::stream::Reader& reader, std::string_view bytes, std::string& batch,
    pf::Progress* progress = nullptr);

}  // namespace pavoweb
