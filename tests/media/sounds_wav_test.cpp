// The fixed sounds on the timeline, and a melody recorded headless into a WAV file whose tones
// are measured from the samples: lengths and frequencies as the beeper counts give them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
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
  media::SndCorrect();
  media::SndWrong();
  std::vector<std::pair<uint64_t, double>> events;
  for (const auto& e : pf::CurrentMachine().Tones())
    events.push_back({e.timeMs - start, e.frequency});
  const std::vector<std::pair<uint64_t, double>> expected = {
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
    samples.push_back(static_cast<int16_t>(
        static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
  return samples;
}

// Samples per half period: the slope of the line fitted (least squares) through the sample
// numbers at which the wave changes sign, against their count. A wave whose frequency does not
// divide the sample rate changes sign a fraction of a sample late now and then; the fit
// averages that out, where counting the changes over the tone's length is some hertz off.
double HalfPeriodSamples(const std::vector<double>& changes) {
  const double n = static_cast<double>(changes.size());
  double meanK = (n - 1) / 2, meanAt = 0;
  for (double at : changes) meanAt += at / n;
  double products = 0, squares = 0;
  for (size_t k = 0; k < changes.size(); ++k) {
    products += (static_cast<double>(k) - meanK) * (changes[k] - meanAt);
    squares += (static_cast<double>(k) - meanK) * (static_cast<double>(k) - meanK);
  }
  return products / squares;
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
    std::vector<double> changes;  // where each half period begins
    double firstHalf = 0;
    while (i < s.size() && s[i] != 0) {
      size_t run = i;
      while (run < s.size() && s[run] == s[i]) ++run;
      const double half = static_cast<double>(run - i);
      if (changes.size() == 1) firstHalf = half;
      if (changes.size() >= 2 && run < s.size() && s[run] != 0 && std::abs(half - firstHalf) > 2)
        break;
      changes.push_back(static_cast<double>(i));
      i = run;
    }
    const double length = static_cast<double>(i - start);
    const double hz = changes.size() >= 3
                          ? rate / (2 * HalfPeriodSamples(changes))
                          : static_cast<double>(changes.size()) * rate / (2 * length);
    tones.push_back({start * 1000 / rate, length * 1000 / rate, hz});
  }
  return tones;
}

// The tones of what `play` sounds, measured from the WAV that the headless front end records.
// The file is kept at the path that PAVO_MEDIA_KEEP_WAV names, when it is set (for
// tests/media/measure_wav.sh), else removed.
std::vector<MeasuredTone> RecordedTones(
    const std::string& name, const std::function<void()>& play) {
  const char* keep = std::getenv("PAVO_MEDIA_KEEP_WAV");
  const std::string path = keep ? keep : (std::filesystem::temp_directory_path() / name).string();
  {
    pf::HeadlessOptions options;
    options.wavPath = path;
    HeadlessSession session("", options);
    play();
  }  // the headless front end writes the WAV when the platform stops
  const std::vector<MeasuredTone> tones = MeasureTones(ReadSamples(path));
  if (!keep) std::filesystem::remove(path);
  return tones;
}

void PlayMelody(const std::string& melody) {
  media::MmlPlayer player;
  media::MmlInit(player, 2, 60, 4);
  ASSERT_EQ(media::MmlPlay(player, melody), 0);
}

TEST(FixedSounds, RecordedMelodyHasTheRightFrequenciesAndLengths) {
  const std::vector<MeasuredTone> tones = RecordedTones("media_melody.wav", [] {
    PlayMelody("CDEFGAB O6A");
    pf::DelayMs(100);
    media::SndCorrect();
    pf::DelayMs(100);
    media::SndWrong();
  });

  struct Expected {
    double startMs, lengthMs, hz;
  } expected[] = {{40, 280, 261.6}, {360, 280, 293.6}, {680, 280, 329.5}, {1000, 280, 349.2},
      {1320, 280, 392.0}, {1640, 280, 440.0}, {1960, 280, 493.9}, {2280, 280, 3521},
      {2660, 200, 1000}, {2860, 300, 800}, {3260, 500, 100}};
  ASSERT_EQ(tones.size(), std::size(expected));
  for (size_t k = 0; k < tones.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(tones[k].startMs, expected[k].startMs, 1.0);
    EXPECT_NEAR(tones[k].lengthMs, expected[k].lengthMs, 1.0);
    EXPECT_NEAR(tones[k].hz, expected[k].hz, expected[k].hz * 0.01);
  }
}

// Every note of the six octaves, measured from the WAV: each sounds at the beeper's clock of
// 2,457,600 Hz divided by its count, the lowest octave's count divided by 2 to the power of
// the octave (O1 is the lowest), to a tenth of a hertz; a tone rounded to whole hertz is not.
TEST(RecordedMusic, EveryNoteOfTheSixOctavesSoundsAtItsCountsFrequency) {
  struct Note {
    const char* mml;
    int lowestCount;
  } const notes[] = {{"C", 37574}, {"+C", 35465}, {"D", 33474}, {"+D", 31596}, {"E", 29822},
      {"F", 28149}, {"+F", 26569}, {"G", 25077}, {"+G", 23670}, {"A", 22341}, {"+A", 21088},
      {"B", 19904}};
  std::string melody;
  for (int octave = 1; octave <= 6; ++octave) {
    melody += "O" + std::to_string(octave);
    for (const Note& n : notes) melody += n.mml;
  }
  const std::vector<MeasuredTone> tones =
      RecordedTones("media_octaves.wav", [&] { PlayMelody(melody); });
  ASSERT_EQ(tones.size(), 6 * std::size(notes));
  size_t k = 0;
  for (int octave = 1; octave <= 6; ++octave)
    for (const Note& n : notes) {
      const int count = n.lowestCount / (1 << (octave - 1));
      SCOPED_TRACE("O" + std::to_string(octave) + n.mml + ", count " + std::to_string(count));
      EXPECT_NEAR(tones[k].hz, 2457600.0 / count, 0.1);
      EXPECT_NEAR(tones[k].lengthMs, 280, 1.0);
      ++k;
    }
}

}  // namespace
