// What the terminal front end makes of the byte sequences terminals send: the machine's codes
// under the system's function-key table and under the table the drill program installs.
#include "platform/frontend/tty_keys.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/machine.h"

namespace pf {
namespace {

// The drill program's table: ← sends 0x17, F1 to F10 the single codes with labels.
FkeyTable DrillTable() {
  // Starting from the system's table keeps every entry not written below at its default, which is
  // why Insert, Home and the SHIFT+function keys expect the same bytes under both tables.
  FkeyTable t = SystemDefaultFkeys();
  const uint8_t codes[10] = {0x01, 0x02, 0x04, 0x05, 0x06, 0x11, 0x12, 0x14, 0x15, 0x16};
  for (int i = 0; i < 10; ++i) {
    uint8_t* e = t.data() + i * kFkeyEntryBytes;
    // Clearing the whole entry first leaves nothing of the system's string behind the one-byte
    // code. For F1 the entry becomes 0xFE, "LABEL", 0x01 and then zeros, and the key is expected
    // to send 0x01 alone, without the label.
    std::memset(e, 0, kFkeyEntryBytes);
    e[0] = 0xFE;
    std::memcpy(e + 1, "LABEL", 5);
    e[6] = codes[i];
  }
  // The zero ends the string after its single byte, so ← gives 0x17 here against 0x08 under the
  // system's table.
  t[350] = 0x17;
  t[351] = 0;
  return t;
}

// What a machine holds after some input. `shifts` runs parallel to `bytes`, with one flag for each
// byte and not for each key: SHIFT+F1 under the system's table gives the 7 bytes of "dir a:\r" and
// 7 flags.
struct Queued {
  std::string bytes;
  std::vector<bool> shifts;
  bool rollUp = false, rollDown = false;
  int bells = 0;
};

// Empties the key queue, so a second call on the same machine finds no bytes. The roll keys are
// read apart from the queue because they put no bytes in it.
Queued Drain(Machine& m) {
  Queued q;
  while (m.KeyQueued()) {
    KeyByte k = m.PopKey();
    q.bytes += static_cast<char>(k.byte);
    q.shifts.push_back(k.shift);
  }
  q.rollUp = m.TakeRollUp();
  q.rollDown = m.TakeRollDown();
  q.bells = m.BellCount();
  return q;
}

// Decodes bytes that arrived in one read, followed by a pause (so a lone ESC is the ESC key).
Queued Decode(const std::string& input, const FkeyTable& table) {
  // The decoder never sees the function-key table. It only turns terminal bytes into events, and
  // ApplyTermEvent looks at the machine, so `fkeys` has to be set before the events are applied.
  Machine m;
  m.fkeys = table;
  TermKeyDecoder d;
  d.Feed(input);
  // Passing true to Take reports the pause, which makes the decoder give out an unfinished
  // sequence as well. That is why nothing may be pending afterwards.
  for (const TermEvent& e : d.Take(true)) ApplyTermEvent(m, e);
  EXPECT_FALSE(d.Pending());
  return Drain(m);
}

enum Roll { kNoRoll, kRollUp, kRollDown };

// One input with its expected result under both tables. `shift` is what each queued byte must
// carry, and `roll` names the only roll flag that may be set.
struct KeyCase {
  const char* key;
  std::string input;
  std::string systemBytes;  // under the system's table
  std::string drillBytes;   // under the drill program's table
  bool shift = false;
  Roll roll = kNoRoll;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// Failures then name the key and don't dump the raw bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.key; }

const KeyCase kKeyCases[] = {
    {"F1 (SS3)", "\x1bOP", "\x1bS", "\x01"},
    {"F1 (CSI 11~)", "\x1b[11~", "\x1bS", "\x01"},
    {"F1 (Linux console)", "\x1b[[A", "\x1bS", "\x01"},
    {"F2", "\x1bOQ", "\x1bT", "\x02"},
    {"F3", "\x1bOR", "\x1bU", "\x04"},
    {"F4", "\x1bOS", "\x1bV", "\x05"},
    {"F4 (CSI 14~)", "\x1b[14~", "\x1bV", "\x05"},
    {"F5", "\x1b[15~", "\x1bW", "\x06"},
    {"F5 (Linux console)", "\x1b[[E", "\x1bW", "\x06"},
    {"F6", "\x1b[17~",
        "\x1b"
        "E",
        "\x11"},
    {"F7", "\x1b[18~", "\x1bJ", "\x12"},
    {"F8", "\x1b[19~", "\x1bP", "\x14"},
    {"F9", "\x1b[20~", "\x1bQ", "\x15"},
    {"F10", "\x1b[21~", "\x1bZ", "\x16"},
    {"SHIFT+F1 (xterm)", "\x1b[1;2P", "dir a:\r", "dir a:\r", true},
    {"SHIFT+F3 (SS3 with modifier)", "\x1bO2R", "copy ", "copy ", true},
    {"SHIFT+F10", "\x1b[21;2~", "time\r", "time\r", true},
    {"up", "\x1b[A", "\x0b", "\x0b"},
    {"up (application mode)", "\x1bOA", "\x0b", "\x0b"},
    {"down", "\x1b[B", "\x0a", "\x0a"},
    {"right", "\x1b[C", "\x0c", "\x0c"},
    {"left", "\x1b[D", "\x08", "\x17"},
    {"left (application mode)", "\x1bOD", "\x08", "\x17"},
    {"SHIFT+up", "\x1b[1;2A", "\x0b", "\x0b", true},
    {"SHIFT+down", "\x1b[1;2B", "\x0a", "\x0a", true},
    {"SHIFT+down (rxvt)", "\x1b[b", "\x0a", "\x0a", true},
    {"Ctrl+up is up", "\x1b[1;5A", "\x0b", "\x0b"},
    {"Ctrl+SHIFT+up keeps SHIFT", "\x1b[1;6A", "\x0b", "\x0b", true},
    {"Insert", "\x1b[2~", "\x1bP", "\x1bP"},
    {"Delete", "\x1b[3~",
        "\x1b"
        "D",
        "\x1b"
        "D"},
    {"Page Down", "\x1b[6~", "", "", false, kRollUp},
    {"Page Up", "\x1b[5~", "", "", false, kRollDown},
    {"Home", "\x1b[H", "\x1a", "\x1a"},
    {"Home (CSI 1~)", "\x1b[1~", "\x1a", "\x1a"},
    {"SHIFT+Home", "\x1b[1;2H", "\x1e", "\x1e", true},
    {"Backspace (DEL)", "\x7f", "\x08", "\x08"},
    {"Backspace (BS)", "\x08", "\x08", "\x08"},
    {"Return", "\r", "\r", "\r"},
    {"SHIFT+Return (CSI u)", "\x1b[13;2u", "\r", "\r", true},
    {"SHIFT+Return (modifyOtherKeys)", "\x1b[27;2;13~", "\r", "\r", true},
    {"keypad Enter", "\x1bOM", "\r", "\r"},
    {"TAB", "\t", "\t", "\t"},
    {"SHIFT+TAB", "\x1b[Z", "\t", "\t", true},
    {"Ctrl-C", "\x03", "\x03", "\x03"},
    {"lone ESC", "\x1b", "\x1b", "\x1b"},
    {"ESC then ESC", "\x1b\x1b", "\x1b\x1b", "\x1b\x1b"},
    {"Alt+x: ESC and the letter", "\x1bx", "\x1bx", "\x1bx"},
    {"ESC [ broken off by the pause", "\x1b[", "\x1b[", "\x1b["},
    {"letters", "ab", "ab", "ab"},
    {"hiragana", "あ", "\x82\xa0", "\x82\xa0"},
    {"an input method's commit", "日本語", "\x93\xfa\x96\x7b\x8c\xea", "\x93\xfa\x96\x7b\x8c\xea"},
    {"half-width katakana", "ｱ", "\xb1", "\xb1"},
    {"full-width tilde", "～", "\x81\x60", "\x81\x60"},
    {"focus report (no key)", "\x1b[I", "", ""},
    {"private sequence (no key)", "\x1b[?1;2c", "", ""},
    {"End (HELP, which sends nothing)", "\x1b[F", "", ""},
    {"keys back to back", "\x1b[B\x1b[B\r", "\x0a\x0a\r", "\x0a\x0a\r"},
};

class TermKeyTable : public testing::TestWithParam<KeyCase> {};

// Each case runs once per table on a new machine, and the trace tells which of the two failed.
TEST_P(TermKeyTable, GivesTheMachineCodes) {
  const KeyCase& c = GetParam();
  for (bool drill : {false, true}) {
    SCOPED_TRACE(drill ? "drill table" : "system table");
    Queued q = Decode(c.input, drill ? DrillTable() : SystemDefaultFkeys());
    EXPECT_EQ(q.bytes, drill ? c.drillBytes : c.systemBytes);
    // With an empty queue this loop checks nothing. For the cases without bytes, the comparison of
    // `bytes` and the roll flags carry the test.
    for (bool s : q.shifts) EXPECT_EQ(s, c.shift);
    EXPECT_EQ(q.rollUp, c.roll == kRollUp);
    EXPECT_EQ(q.rollDown, c.roll == kRollDown);
    EXPECT_EQ(q.bells, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, TermKeyTable, testing::ValuesIn(kKeyCases),
    [](const testing::TestParamInfo<KeyCase>& info) {
      std::string name;
      for (char ch : std::string(info.param.key))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name + "_" + std::to_string(info.index);
    });

// The emoji takes four bytes in UTF-8 but rings the bell once, so the beep counts characters and
// not bytes. The letters on both sides must come through.
TEST(TermKeyDecoder, CharacterWithoutShiftJisCodeBeepsAndIsDropped) {
  Queued q = Decode("a😀b", SystemDefaultFkeys());
  EXPECT_EQ(q.bytes, "ab");
  EXPECT_EQ(q.bells, 1);
}

TEST(TermKeyDecoder, BytesThatAreNoUtf8AreDroppedQuietly) {
  Queued q = Decode(
      "a\xff\xe3"
      "b",
      SystemDefaultFkeys());
  EXPECT_EQ(q.bytes, "ab");
  EXPECT_EQ(q.bells, 0);
}

// A sequence split over several reads gives its key once complete, and nothing before.
TEST(TermKeyDecoder, SequenceSplitOverReadsWaitsForItsEnd) {
  // The inputs cover a sequence ended by a letter, one ended by "~", and a three-byte character,
  // whose first two bytes must wait just as an unfinished sequence does.
  for (std::string input : {std::string("\x1b[1;2A"), std::string("\x1b[21~"), std::string("日")}) {
    SCOPED_TRACE(input);
    Machine m;
    TermKeyDecoder d;
    std::vector<TermEvent> events;
    for (size_t i = 0; i < input.size(); ++i) {
      d.Feed(input.substr(i, 1));
      events = d.Take(false);
      if (i + 1 < input.size()) {
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(d.Pending());
      }
    }
    // `events` holds only what the last read gave, since every earlier result was checked to be
    // empty. One event here therefore means one for the whole input.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(d.Pending());
  }
}

// Take(false) must leave the ESC in the decoder, as the rest of a sequence may still come. The
// later Take(true) then releases that same byte without any new input.
TEST(TermKeyDecoder, LoneEscWaitsForThePauseThenIsTheEscKey) {
  TermKeyDecoder d;
  d.Feed("\x1b");
  EXPECT_TRUE(d.Take(false).empty());
  EXPECT_TRUE(d.Pending());
  std::vector<TermEvent> events = d.Take(true);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TermEvent::Kind::kBytes);
  EXPECT_EQ(events[0].bytes, "\x1b");
  EXPECT_FALSE(d.Pending());
}

// The final "D" completes the sequence, so Take(false) is enough and no pause is needed. An ESC
// given out too early would show up as "\x1b[D" in place of 0x17.
TEST(TermKeyDecoder, EscFollowedByTheRestOfASequenceInTimeIsTheKey) {
  Machine m;
  m.fkeys = DrillTable();
  TermKeyDecoder d;
  d.Feed("\x1b");
  EXPECT_TRUE(d.Take(false).empty());
  d.Feed("[D");
  for (const TermEvent& e : d.Take(false)) ApplyTermEvent(m, e);
  EXPECT_EQ(Drain(m).bytes, "\x17");
}

// A terminal that stops half-way through a sequence does not make the decoder hold the bytes
// for ever: what it has is taken as typed.
TEST(TermKeyDecoder, OverlongSequenceIsGivenUp) {
  Machine m;
  TermKeyDecoder d;
  // Digits are parameters and never end a sequence, so these 102 bytes stay incomplete. Take is
  // told of no pause, which leaves the length as the reason to give up, and every byte must come
  // out in order.
  d.Feed("\x1b[" + std::string(100, '1'));
  for (const TermEvent& e : d.Take(false)) ApplyTermEvent(m, e);
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(Drain(m).bytes, "\x1b[" + std::string(100, '1'));
}

// The keys do not depend on where the reads ended: a long run of parameters and a long paste
// give the same keys read at once and read byte by byte.
TEST(TermKeyDecoder, KeysDoNotDependOnWhereTheReadsEnded) {
  for (std::string input : {"\x1b[" + std::string(60, '>') + "24;x",
           "\x1b[" + std::string(31, '1') + "~ab", "x\x1b[" + std::string(29, '2') + "~\x1b[A"}) {
    SCOPED_TRACE(testing::PrintToString(input));
    Machine atOnce, byteByByte;
    TermKeyDecoder whole, split;
    whole.Feed(input);
    for (const TermEvent& e : whole.Take(true)) ApplyTermEvent(atOnce, e);
    for (char b : input) {
      split.Feed(std::string(1, b));
      for (const TermEvent& e : split.Take(false)) ApplyTermEvent(byteByByte, e);
    }
    for (const TermEvent& e : split.Take(true)) ApplyTermEvent(byteByByte, e);
    Queued expected = Drain(atOnce), got = Drain(byteByByte);
    EXPECT_EQ(got.bytes, expected.bytes);
    EXPECT_FALSE(expected.bytes.empty());
  }
}

// The answer to a cursor position request is taken out of what was read, the keys typed around
// it kept in order; bytes that only look like the start of one stay as they are.
TEST(TermCursorReport, IsTakenOutOfTheKeysAroundIt) {
  struct Case {
    std::string read;
    int row, col;  // 0: no report
    std::string left;
  } cases[] = {
      {"\x1b[1;3R", 1, 3, ""},
      {"ab\x1b[24;80Rc\x1b[A", 24, 80, "abc\x1b[A"},
      {"\x1b[A\x1b[12;5R", 12, 5, "\x1b[A"},
      {"\x1b[1;R\x1b[2;4R", 2, 4, "\x1b[1;R"},
      {"\x1b[1;2", 0, 0, "\x1b[1;2"},
      {"\x1b[;3R", 0, 0, "\x1b[;3R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.read));
    std::string bytes = c.read;
    std::optional<CursorReport> report = TakeCursorReport(bytes);
    ASSERT_EQ(report.has_value(), c.row != 0);
    if (report) {
      EXPECT_EQ(report->row, c.row);
      EXPECT_EQ(report->col, c.col);
    }
    EXPECT_EQ(bytes, c.left);
  }
}

}  // namespace
}  // namespace pf
