// The music player and the music command, checked on the beeper's timeline (virtual clock).
#include <gtest/gtest.h>

#include <vector>

#include "media/mml_player.h"
#include "media/music_command.h"
#include "platform/platform.h"
#include "tests/support/headless_session.h"
#include "textfile/fread.h"

namespace {

using testing_support::HeadlessSession;
using testing_support::S;

struct Tone {
  uint64_t startMs;  // from the start of the melody
  uint64_t lengthMs;
  double hz;
  bool operator==(const Tone&) const = default;
};

// Lets GoogleTest print the notes readably when two lists differ.
std::ostream& operator<<(std::ostream& out, const Tone& t) {
  return out << "{" << t.startMs << " ms, " << t.lengthMs << " ms, " << t.hz << " Hz}";
}

// The tones on the timeline from event index first on, relative to start.
std::vector<Tone> TonesSince(size_t first, uint64_t start) {
  const auto& events = pf::CurrentMachine().Tones();
  std::vector<Tone> tones;
  for (size_t i = first; i < events.size(); ++i) {
    if (events[i].frequency == 0) continue;
    const uint64_t end = i + 1 < events.size() ? events[i + 1].timeMs : pf::NowMs();
    tones.push_back({events[i].timeMs - start, end - events[i].timeMs, events[i].frequency});
  }
  return tones;
}

// What one melody left behind. totalMs also covers pauses and rests, so it can be longer than the
// end of the last tone.
struct Played {
  int result;
  std::string message;
  std::vector<Tone> tones;
  uint64_t totalMs;
};

Played Play(const std::string& melody) {
  media::MmlPlayer player;
  media::MmlInit(player, 2, 60, 4);
  const size_t first = pf::CurrentMachine().Tones().size();
  const uint64_t start = pf::NowMs();
  Played p;
  p.result = media::MmlPlay(player, melody);
  p.message = player.message;
  p.tones = TonesSince(first, start);
  p.totalMs = pf::NowMs() - start;
  return p;
}

// The frequency of a beeper count: the beeper's clock of 2,457,600 Hz divided by it, exactly.
double Hz(int count) { return 2457600.0 / count; }

std::string CannotProcess(const std::string& shown) {
  return "'" + shown + "'" + S("は処理できません");
}

// tones and totalMs are expected in failing cases too: what comes before the bad character has
// already been played.
struct Case {
  const char* what;
  std::string melody;
  std::vector<Tone> tones;
  uint64_t totalMs;
  std::string error;  // empty: the melody plays to its end
};

TEST(MusicPlayer, MelodiesOnTheBeeperTimeline) {
  HeadlessSession session;
  const std::vector<Case> cases = {
      {"C to B at the start state: 40 ms pause, 280 ms tone each, C at 261.6 Hz (count 9393)",
          "CDEFGAB",
          {{40, 280, Hz(9393)}, {360, 280, Hz(8368)}, {680, 280, Hz(7455)}, {1000, 280, Hz(7037)},
              {1320, 280, Hz(6269)}, {1640, 280, Hz(5585)}, {1960, 280, Hz(4976)}},
          2240, ""},
      {"letters in either case, katakana names",
          "c\xDA"
          "e\xCC"
          "g\xD7\xBC",
          {{40, 280, Hz(9393)}, {360, 280, Hz(8368)}, {680, 280, Hz(7455)}, {1000, 280, Hz(7037)},
              {1320, 280, Hz(6269)}, {1640, 280, Hz(5585)}, {1960, 280, Hz(4976)}},
          2240, ""},
      {"O6 A is count 698", "O6A", {{40, 280, Hz(698)}}, 320, ""},
      {"O1 C is the table count", "O1C", {{40, 280, Hz(37574)}}, 320, ""},
      {"L8: two notes of 160 ms", "L8CC", {{20, 140, Hz(9393)}, {180, 140, Hz(9393)}}, 320, ""},
      {"T120: one note of 160 ms", "T120C", {{20, 140, Hz(9393)}}, 160, ""},
      {"a rest is 320 ms of silence", "RC", {{360, 280, Hz(9393)}}, 640, ""},
      {"blanks are skipped", " C\t\n\v\f\r", {{40, 280, Hz(9393)}}, 320, ""},
      {"sharps and flats share the black keys", "+C-D+A-B",
          {{40, 280, Hz(35465 / 4)}, {360, 280, Hz(35465 / 4)}, {680, 280, Hz(21088 / 4)},
              {1000, 280, Hz(21088 / 4)}},
          1280, ""},
      {"^ and V move by one octave", "^CVVC", {{40, 280, Hz(37574 / 8)}, {360, 280, Hz(37574 / 2)}},
          640, ""},
      {"O6 ^ is above the top", "O6^", {}, 0, S("オクターブ上限です")},
      {"O1 V is below the bottom", "O1V", {}, 0, S("オクターブ下限です")},
      {"+E has no key", "+E", {}, 40, CannotProcess("E")},
      {"-C has no key", "-c", {}, 40, CannotProcess("C")},
      {"a digit after a note", "C4", {{40, 280, Hz(9393)}}, 320, CannotProcess("4")},
      {"L followed by a letter", "LC", {}, 0, CannotProcess("C")},
      {"O followed by 7", "O7", {}, 0, CannotProcess("7")},
      {"a dot after a note", "C.", {{40, 280, Hz(9393)}}, 320, CannotProcess(".")},
      {"the voiced mark after \xC4 (do)", "\xC4\xDE", {{40, 280, Hz(9393)}}, 320,
          CannotProcess("\xDE")},
      {"a length of 0 would divide by zero", "L0C", {}, 0, CannotProcess("0")},
      {"a tempo of 00 would divide by zero", "T00C", {}, 0, CannotProcess("0")},
      {"a tempo beyond 16 bits would wrap round to 0", "T65536C", {}, 0, CannotProcess("6")},
      {"the largest tempo still plays", "T65535C", {{0, 0, Hz(9393)}}, 0, ""},
      {"a sign at the end of the melody", "C+", {{40, 280, Hz(9393)}}, 360, CannotProcess("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Played p = Play(c.melody);
    EXPECT_EQ(p.result, c.error.empty() ? 0 : 1);
    EXPECT_EQ(p.message, c.error);
    EXPECT_EQ(p.tones, c.tones);
    EXPECT_EQ(p.totalMs, c.totalMs);
    EXPECT_EQ(pf::CurrentMachine().ToneFrequency(), 0) << "the beeper is left silent";
  }
}

TEST(MusicPlayer, EveryMelodyStartsFromTheStartingState) {
  HeadlessSession session;
  cai::Fread reader;
  reader.SetLine("%m O6T240L16");
  ASSERT_TRUE(media::MmlCommand(reader, true).ok);
  reader.SetLine("%m A");
  ASSERT_TRUE(media::MmlCommand(reader, true).ok);
  const auto& events = pf::CurrentMachine().Tones();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2].frequency, Hz(22341 / 4));
  EXPECT_EQ(events.back().timeMs - events[events.size() - 2].timeMs, 280u);
}

TEST(MusicCommand, ParameterCountAndTheMusicSwitch) {
  HeadlessSession session;
  struct CommandCase {
    const char* line;
    bool musicOn;
    bool ok;
    std::string error;
    int tones;  // tone-on events
  } cases[] = {
      {"%m CDE", true, true, "", 3},
      {"%m CDE", false, true, "", 0},
      {"%m", true, false, S("パラメーターの数が違います\n"), 0},
      {"%m C D", true, false, S("パラメーターの数が違います\n"), 0},
      {"%m C D", false, false, S("パラメーターの数が違います\n"), 0},
      {"%m 1 2 3 4 5 6 7 8 9 10", false, false, S("パラメーターの数が違います\n"), 0},
      {"%m CX", true, false, CannotProcess("X"), 1},
      {"%M  C ", true, true, "", 1},
  };
  cai::Fread reader;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const size_t before = pf::CurrentMachine().Tones().size();
    reader.SetLine(c.line);
    const media::MusicResult r = media::MmlCommand(reader, c.musicOn);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.error, c.error);
    int tones = 0;
    for (size_t i = before; i < pf::CurrentMachine().Tones().size(); ++i)
      tones += pf::CurrentMachine().Tones()[i].frequency != 0;
    EXPECT_EQ(tones, c.tones);
  }
}

}  // namespace
