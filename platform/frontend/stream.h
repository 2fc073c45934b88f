// The stream front end (PAVO_DISPLAY=stream): the machine shown to a viewer through the binary
// stream protocol (stream_protocol.h) on standard output, keys and committed text taken from
// standard input. The web server runs one drill program with it for every browser.
#pragma once
#include <memory>

#include "platform/frontend/frontend.h"

namespace pf {
// Speaks the protocol over the given descriptors (standard input and output in the programs).
std::unique_ptr<Frontend> MakeStream(int inputFd, int outputFd);
}  // namespace pf
