#include "platform/wav_file.h"

#include <fstream>

namespace pf {
namespace {

void PutLe(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// RIFF header of a PCM file: "RIFF" size "WAVE", "fmt " chunk of 16 bytes, "data" chunk.
void PutHeader(std::ofstream& out, uint32_t sampleCount) {
  const uint32_t dataBytes = sampleCount * 2;
  out.write("RIFF", 4);
  PutLe(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);                    // PCM
  PutLe(out, 1, 2);                    // mono
  PutLe(out, kWavSampleRate, 4);
  PutLe(out, kWavSampleRate * 2, 4);   // bytes per second
  PutLe(out, 2, 2);                    // block align
  PutLe(out, 16, 2);                   // bits per sample
  out.write("data", 4);
  PutLe(out, dataBytes, 4);
}

}  // namespace

bool WriteWav(const std::string& path, const std::vector<ToneEvent>& tones, uint64_t endMs) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  const uint64_t total = endMs * kWavSampleRate / 1000;
  PutHeader(out, static_cast<uint32_t>(total));
  size_t next = 0;
  double frequency = 0;
  uint64_t toneStart = 0;  // sample where the current tone began, so each tone starts in phase
  for (uint64_t s = 0; s < total; ++s) {
    while (next < tones.size() && tones[next].timeMs * kWavSampleRate / 1000 <= s) {
      frequency = tones[next].frequency;
      toneStart = s;
      ++next;
    }
    int16_t sample = 0;
    if (frequency > 0) {
      // Half periods since the tone began; the fraction is kept, so any frequency is exact on
      // average over the tone.
      const double halfPeriods = static_cast<double>(s - toneStart) * 2 * frequency / kWavSampleRate;
      sample = static_cast<uint64_t>(halfPeriods) % 2 == 0 ? 8000 : -8000;
    }
    PutLe(out, static_cast<uint16_t>(sample), 2);
  }
  return out.good();
}

}  // namespace pf
