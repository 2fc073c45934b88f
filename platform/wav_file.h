// The beeper's timeline written as a WAV file (mono, 16-bit, a square wave for each tone).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace pf {
inline constexpr int kWavSampleRate = 44100;
// Writes the tones from time 0 to endMs; false when the file cannot be written.
bool WriteWav(const std::string& path, const std::vector<ToneEvent>& tones, uint64_t endMs);
}  // namespace pf
