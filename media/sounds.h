// The fixed sounds of the answer input: a chime for a correct answer, a buzz for a wrong one.
#pragma once

namespace media {

// One tone of the frequency for the time, then silence.
void SndBeep(int frequency, int milliseconds);
void SndCorrect();  // 1000 Hz for 200 ms, then 800 Hz for 300 ms
void SndWrong();    // 100 Hz for 500 ms

}  // namespace media
