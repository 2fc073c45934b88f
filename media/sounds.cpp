#include "media/sounds.h"

#include "platform/beeper.h"
#include "platform/platform.h"

namespace media {

// The beeper is given its frequency every time it is switched on, so nothing is left set
// afterwards that a later tone could inherit: no resting frequency is put back after the tone.
void SndBeep(int frequency, int milliseconds) {
  beeper::Sound(frequency);
  pf::DelayMs(milliseconds);
  beeper::NoSound();
}

void SndCorrect() {
  SndBeep(1000, 200);
  SndBeep(800, 300);
}

void SndWrong() { SndBeep(100, 500); }

}  // namespace media
