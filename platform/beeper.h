// The beeper: a tone of a frequency until it is stopped. Tones are recorded on the machine's
// timeline against the platform clock; the front ends play them.
#pragma once

namespace beeper {
void Sound(double frequency);  // Hz, not rounded: a count of the beeper's clock gives fractions
void NoSound();
}  // namespace beeper
