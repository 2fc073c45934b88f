// The stream front end (PAVO_DISPLAY=stream): the machine shown to a viewer through the binary
// stream protocol (stream_protocol.h) on standard output, keys and committed text taken from
// standard input. The web server runs one drill program with it for every browser.
#pragma once
#include <memory>

#include "platform/frontend/frontend.h"

namespace pf {
// Speaks the protocol over the given descriptors (standard input and output in the programs).
// With a clock start (seconds since the epoch, local time; PAVO_CLOCK in the programs) the clock
// is virtual, as in the headless front end: it starts then, delays only advance it, a wait for
// input lasts until input comes, and input is never discarded as typed ahead, so a run is the
// same whenever and however fast it is played. Without one (-1) the clock is the real one.
std::unique_ptr<Frontend> MakeStream(int inputFd, int outputFd, long long clockStart = -1);
}  // namespace pf
