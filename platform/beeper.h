// The beeper: a tone of a frequency until it is stopped. Tones are recorded on the machine's
// timeline against the platform clock; the front ends play them.
#pragma once

namespace beeper {
void Sound(int frequency);  // Hz
void NoSound();
}  // namespace beeper
