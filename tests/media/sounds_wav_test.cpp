// The fixed sounds on the timeline, and a melody recorded headless into a WAV file whose tones
// are measured from the samples: lengths and frequencies as the beeper counts give them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "media/mml_player.h"
#include "media/sounds.h"
#include "platform/platform.h"
#include "platform/wav_file.h"
#include "tests/support/headless_session.h"

namespace {

using testing_support::HeadlessSession;

TEST(FixedSounds, CorrectAndWrongOnTheTimeline) {
  HeadlessSession session;
  const uint64_t start = pf::NowMs();
  media::Snd_Correct();
  media::Snd_Wrong();
  std::vector<std::pair<uint64_t, int>> events;
  for (const auto& e : pf::machine().Tones()) events.push_back({e.timeMs - start, e.frequency});
  const std::vector<std::pair<uint64_t, int>> expected = {
      {0, 1000}, {200, 0}, {200, 800}, {500, 0}, {500, 100}, {1000, 0}};
  EXPECT_EQ(events, expected);
}

// A run of square-wave samples at one frequency.
struct MeasuredTone {
  double startMs, lengthMs, hz;
};

std::vector<int16_t> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2)
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                           static_cast<uint8_t>(bytes[i + 1]) << 8));
  return samples;
}

// Splits the samples into tones at silences and where the half-period changes.
std::vector<MeasuredTone> MeasureTones(const std::vector<int16_t>& s) {
  const double rate = pf::kWavSampleRate;
  std::vector<MeasuredTone> tones;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == 0) {
      ++i;
      continue;
    }
    const size_t start = i;
    int halfPeriods = 0;
    double firstHalf = 0;
    while (i < s.size() && s[i] != 0) {
      size_t run = i;
      while (run < s.size() && s[run] == s[i]) ++run;
      const double half = static_cast<double>(run - i);
      if (halfPeriods == 1) firstHalf = half;
      if (halfPeriods >= 2 && run < s.size() && s[run] != 0 && std::abs(half - firstHalf) > 2) break;
      ++halfPeriods;
      i = run;
    }
    const double length = static_cast<double>(i - start);
    tones.push_back({start * 1000 / rate, length * 1000 / rate, halfPeriods * rate / (2 * length)});
  }
  return tones;
}

TEST(FixedSounds, RecordedMelodyHasTheRightFrequenciesAndLengths) {
  const char* keep = std::getenv("PAVO_MEDIA_KEEP_WAV");  // tests/media/measure_wav.sh reads it
  const std::string path = keep ? keep : (std::filesystem::temp_directory_path() / "media_melody.wav").string();
  {
    pf::HeadlessOptions options;
    options.wavPath = path;
    HeadlessSession session("", options);
    media::MmlPlayer player;
    media::Mml_Init(player, 2, 60, 4);
    ASSERT_EQ(media::Mml_Play(player, "CDEFGAB O6A"), 0);
    pf::DelayMs(100);
    media::Snd_Correct();
    pf::DelayMs(100);
    media::Snd_Wrong();
  }  // the headless front end writes the WAV when the platform stops
  const std::vector<MeasuredTone> tones = MeasureTones(ReadSamples(path));
  if (!keep) std::filesystem::remove(path);

  struct Expected {
    double startMs, lengthMs, hz;
  } expected[] = {{40, 280, 261.6},  {360, 280, 293.6},  {680, 280, 329.5},  {1000, 280, 349.2},
                  {1320, 280, 392.0}, {1640, 280, 440.0}, {1960, 280, 493.9}, {2280, 280, 3521},
                  {2660, 200, 1000},  {2860, 300, 800},   {3260, 500, 100}};
  ASSERT_EQ(tones.size(), std::size(expected));
  for (size_t k = 0; k < tones.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(tones[k].startMs, expected[k].startMs, 1.0);
    EXPECT_NEAR(tones[k].lengthMs, expected[k].lengthMs, 1.0);
    EXPECT_NEAR(tones[k].hz, expected[k].hz, expected[k].hz * 0.01);
  }
}

}  // namespace
