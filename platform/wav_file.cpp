#include "platform/wav_file.h"

#include <fstream>
#include <string>

#include "platform/byte_order.h"

namespace pf {
namespace {

// RIFF header of a PCM file: "RIFF" size "WAVE", "fmt " chunk of 16 bytes, "data" chunk.
void PutHeader(std::ofstream& out, uint32_t sampleCount) {
  const uint32_t dataBytes = sampleCount * 2;
  std::string header = "RIFF";
  AppendLe32(header, 36 + dataBytes);
  header += "WAVEfmt ";
  AppendLe32(header, 16);
  AppendLe16(header, 1);  // PCM
  AppendLe16(header, 1);  // mono
  AppendLe32(header, kWavSampleRate);
  AppendLe32(header, kWavSampleRate * 2);  // bytes per second
  AppendLe16(header, 2);                   // block align
  AppendLe16(header, 16);                  // bits per sample
  header += "data";
  AppendLe32(header, dataBytes);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
}

void PutSample(std::ofstream& out, int16_t sample) {
  char bytes[2];
  WriteLe16(reinterpret_cast<uint8_t*>(bytes), static_cast<uint16_t>(sample));
  out.write(bytes, 2);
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
      const double halfPeriods =
          static_cast<double>(s - toneStart) * 2 * frequency / kWavSampleRate;
      sample = static_cast<uint64_t>(halfPeriods) % 2 == 0 ? 8000 : -8000;
    }
    PutSample(out, sample);
  }
  return out.good();
}

}  // namespace pf
