#include "media/sounds.h"

#include "platform/beeper.h"
#include "platform/platform.h"

namespace media {

void Snd_Beep(int frequency, int milliseconds) {
  beeper::Sound(frequency);
  pf::DelayMs(milliseconds);
  beeper::NoSound();
}

void Snd_Correct() {
  Snd_Beep(1000, 200);
  Snd_Beep(800, 300);
}

void Snd_Wrong() { Snd_Beep(100, 500); }

}  // namespace media
