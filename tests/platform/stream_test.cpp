// The stream protocol and the stream front end: messages cut from a byte stream, the changed
// cell runs and pixel rectangles, which input a viewer may send and what it does, and the front
// end over pipes (what a viewer rebuilds equals the machine, the wait notice, the hang-up).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/frontend/headless.h"
#include "platform/frontend/screen_damage.h"
#include "platform/frontend/stream.h"
#include "platform/frontend/stream_protocol.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace pf::stream {
namespace {

// A header is the type byte and then the body length in four bytes, lowest first: length 258 gives
// 02 01 00 00. It is built here without Append, so the reader tests pin the layout itself.
std::string Header(uint8_t type, uint32_t length) {
  std::string h(1, static_cast<char>(type));
  for (int i = 0; i < 4; ++i) h += static_cast<char>((length >> (8 * i)) & 0xFF);
  return h;
}

// Takes ints so that values above 0x7F and zero bytes can be listed plainly; a string literal
// converted to std::string would stop at the first zero.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// The stream is 20 bytes long, so the piece sizes run from single bytes, which split headers and
// bodies everywhere, to everything in one Feed.
TEST(StreamReader, CutsMessagesWhateverPiecesTheBytesArriveIn) {
  std::string stream = Header(0x81, 2) + Bytes({12, 1}) + Header(0x82, 3) + "abc" + Header(0x08, 0);
  for (size_t piece = 1; piece <= stream.size(); ++piece) {
    Reader reader(kMaxInputBody);
    std::vector<Message> got;
    for (size_t at = 0; at < stream.size(); at += piece) {
      // Messages are taken out after every Feed, so the reader must keep an unfinished one between
      // calls. The last piece may be shorter, since substr stops at the end.
      reader.Feed(std::string_view(stream).substr(at, piece));
      Message m;
      while (reader.Next(m) == Reader::Result::kMessage) got.push_back(m);
    }
    ASSERT_EQ(got.size(), 3u) << "pieces of " << piece;
    EXPECT_EQ(got[0].type, Type::kKey);
    EXPECT_EQ(got[0].body, Bytes({12, 1}));
    EXPECT_EQ(got[1].body, "abc");
    EXPECT_EQ(got[2].type, Type::kWaiting);
    // No byte may be left over after the last message, which has an empty body and is complete
    // with its header alone.
    EXPECT_EQ(reader.Pending(), 0u);
  }
}

TEST(StreamReader, RefusesABodyLongerThanItsLimit) {
  Reader reader(kMaxInputBody);
  // Only the header is fed: the refusal must come from the announced length, before any of the
  // body has arrived. A body of exactly the limit is still accepted below.
  reader.Feed(Header(0x82, kMaxInputBody + 1));
  Message m;
  EXPECT_EQ(reader.Next(m), Reader::Result::kTooLong);
  Reader exact(kMaxInputBody);
  exact.Feed(Header(0x82, kMaxInputBody) + std::string(kMaxInputBody, 'a'));
  EXPECT_EQ(exact.Next(m), Reader::Result::kMessage);
}

// The body the stream front end sends for the cells with the given change from shown to now.
std::string BodyBetween(const TextVram& shown, const TextVram& now, CellChange change,
    std::string (*body)(const std::vector<CellRun>&, const std::vector<Cell>&)) {
  ScreenDamage<Cell> damage(MachineCellChange);
  damage.Flushed(MachineCells(shown));
  std::vector<Cell> cells = MachineCells(now);
  return body(damage.Runs(cells, change), cells);
}
std::string CellsBetween(const TextVram& shown, const TextVram& now) {
  return BodyBetween(shown, now, CellChange::kCharacter, CellsBody);
}
std::string AttrsBetween(const TextVram& shown, const TextVram& now) {
  return BodyBetween(shown, now, CellChange::kAttribute, AttrsBody);
}
std::vector<std::string> PixelBodies(const GraphicsPlane& shown, const GraphicsPlane& now) {
  auto damage = std::make_unique<PlaneDamage>();
  damage->Flushed(shown);
  std::vector<std::string> bodies;
  for (const PixelRect& rect : damage->ChangedRects(now)) bodies.push_back(PixelsBody(rect, now));
  return bodies;
}

TEST(StreamCells, SendsRunsOfExactlyTheChangedCellsAndOfChangedAttributesAlone) {
  TextVram shown, now;
  shown.Clear();
  now.Clear();
  EXPECT_EQ(CellsBetween(shown, now), "");
  now.Set(0, 0, Cell{'A', 0, 0x41, kSingle});
  now.Set(5, 3, Cell{0x88, 0xA0, 0xE1, kWideLeft});
  now.Set(6, 3, Cell{0x88, 0xA0, 0xE1, kWideRight});
  now.Set(7, 3, Cell{0x86, 0x44, 0x23, kNarrowDbcs});
  now.Set(79, 24, Cell{' ', 0, 0xE5, kSingle});  // only the attribute changed
  now.Set(10, 24, Cell{' ', 0, 0x05, kSingle});
  now.Set(11, 24, Cell{' ', 0, 0x05, kSingle});
  std::string expected =
      Bytes({0, 0, 1, 'A', 0, 0x41, 0}) +
      Bytes({3, 5, 3, 0x88, 0xA0, 0xE1, 1, 0x88, 0xA0, 0xE1, 2, 0x86, 0x44, 0x23, 3});
  EXPECT_EQ(CellsBetween(shown, now), expected);
  EXPECT_EQ(AttrsBetween(shown, now), Bytes({24, 10, 2, 0x05, 0x05, 24, 79, 1, 0xE5}));
  EXPECT_EQ(AttrsBetween(shown, shown), "");
}

TEST(StreamPixels, ConsecutiveChangedRowsFormOneRectangleOfPackedColours) {
  auto shown = std::make_unique<GraphicsPlane>();
  // The planes hold a value for every pixel of the screen, so they are put on the heap and not on
  // the test's stack.
  auto now = std::make_unique<GraphicsPlane>();
  EXPECT_TRUE(PixelBodies(*shown, *now).empty());
  now->Set(3, 10, 0xA);
  now->Set(8, 11, 0x5);
  now->Set(639, 399, 0xF);
  // Rows 10 and 11 are adjacent and merge into one rectangle over the columns changed in either, x
  // = 3 to 8. Row 399 is apart from them and gets its own.
  std::vector<std::string> bodies = PixelBodies(*shown, *now);
  ASSERT_EQ(bodies.size(), 2u);
  // x 3, y 10, 6 x 2; each row 3 bytes, the left pixel in the high nibble.
  EXPECT_EQ(bodies[0], Bytes({3, 0, 10, 0, 6, 0, 2, 0, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x05}));
  // Numbers are 16 bits, low byte first: 639 is 7F 02 and 399 is 8F 01. With an odd width the last
  // low nibble of a row is padding, so the single pixel 0xF becomes 0xF0.
  EXPECT_EQ(bodies[1], Bytes({0x7F, 2, 0x8F, 1, 1, 0, 1, 0, 0xF0}));
}

TEST(StreamPalette, HoldsShownAndSixteenColours) {
  GraphicsPlane plane;
  plane.shown = true;
  plane.palette[1] = Rgb4{15, 7, 1};
  std::string body = PaletteBody(plane);
  // One byte for the shown flag and 16 colours of 3 bytes make 49. Colour n starts at 1 + 3n, so
  // colour 1 is at offset 4.
  ASSERT_EQ(body.size(), 49u);
  EXPECT_EQ(body[0], 1);
  EXPECT_EQ(body.substr(4, 3), Bytes({15, 7, 1}));
}

TEST(StreamInput, OnlyKnownKeysAndPrintableUtf8TextAreValid) {
  struct Case {
    Type type;
    std::string body;
    bool valid;
  } cases[] = {
      {Type::kKey, Bytes({1, 0}), true},     // F1
      {Type::kKey, Bytes({10, 1}), true},    // SHIFT+F10
      {Type::kKey, Bytes({23, 0}), true},    // HOME/CLR
      {Type::kKey, Bytes({0x41, 0}), true},  // Ctrl-A
      {Type::kKey, Bytes({0x5A, 0}), true},  // Ctrl-Z
      {Type::kKey, Bytes({0, 0}), false},
      {Type::kKey, Bytes({24, 0}), false},
      {Type::kKey, Bytes({0x5B, 0}), false},
      {Type::kKey, Bytes({1, 2}), false},     // unknown flag
      {Type::kKey, Bytes({1}), false},        // short
      {Type::kKey, Bytes({1, 0, 0}), false},  // long
      {Type::kText, "yes", true},
      {Type::kText, "日本語", true},
      {Type::kText, std::string(256, 'a'), true},
      {Type::kText, std::string(257, 'a'), false},
      {Type::kText, "", false},
      {Type::kText, "a\x1b", false},     // control characters are keys, not text
      {Type::kText, "\xE6\x97", false},  // cut-off UTF-8
      {Type::kText, "\xFF", false},
      {Type::kText, "a\x7F", false},             // DEL
      {Type::kText, "\xC2\x85", false},          // U+0085, a C1 control
      {Type::kText, "\xC2\x9F", false},          // U+009F, the last C1 control
      {Type::kText, "\xC2\xA0", true},           // U+00A0, the first after them
      {Type::kText, "\xED\xA0\x80", false},      // U+D800, a surrogate
      {Type::kText, "\xED\xBF\xBF", false},      // U+DFFF
      {Type::kText, "\xED\x9F\xBF", true},       // U+D7FF
      {Type::kText, "\xEE\x80\x80", true},       // U+E000
      {Type::kText, "\xC0\xAF", false},          // overlong '/'
      {Type::kText, "\xE0\x80\xAF", false},      // overlong '/'
      {Type::kText, "\xF0\x82\x82\xAC", false},  // overlong U+20AC
      {Type::kText, "\xF0\x9F\x98\x80", true},   // U+1F600
      {Type::kText, "\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {Type::kText, "\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {Type::kText,
          "\xE6\x97\xA5"
          "a\x80",
          false},                 // a lone continuation byte
      {Type::kCells, "", false},  // the program's messages are not input
      {Type::kWaiting, "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValidInput(Message{c.type, c.body}), c.valid)
        << static_cast<int>(c.type) << " " << c.body.size() << " bytes";
}

TEST(StreamInput, KeysReachTheMachineAsItsOwnKeyboardSendsThem) {
  struct Case {
    std::string body;
    std::string bytes;
    bool shift;
  } cases[] = {
      {Bytes({19, 0}), "\r", false}, {Bytes({19, 1}), "\r", true}, {Bytes({20, 0}), "\x1b", false},
      {Bytes({21, 0}), "\x08", false}, {Bytes({22, 0}), "\t", false},
      {Bytes({11, 1}), "\x0B", true},     // SHIFT+up
      {Bytes({12, 0}), "\x0A", false},    // down
      {Bytes({0x43, 0}), "\x03", false},  // Ctrl-C
  };
  for (const Case& c : cases) {
    Machine m;
    ApplyInput(m, Message{Type::kKey, c.body});
    std::string got;
    bool shift = false;
    while (m.KeyQueued()) {
      KeyByte k = m.PopKey();
      got += static_cast<char>(k.byte);
      shift = k.shift;
    }
    EXPECT_EQ(got, c.bytes) << static_cast<int>(c.body[0]);
    EXPECT_EQ(shift, c.shift) << static_cast<int>(c.body[0]);
  }
}

TEST(StreamInput, FunctionAndRollKeysGoThroughTheMachinesTables) {
  Machine m;
  ApplyInput(m, Message{Type::kKey, Bytes({3, 0})});
  std::string got;
  while (m.KeyQueued()) got += static_cast<char>(m.PopKey().byte);
  EXPECT_EQ(got, FkeyCode(m.fkeys, PhysKey::kF3, false));
  ApplyInput(m, Message{Type::kKey, Bytes({17, 0})});  // Page Down: ROLL UP
  EXPECT_TRUE(m.TakeRollUp());
  ApplyInput(m, Message{Type::kKey, Bytes({18, 0})});
  EXPECT_TRUE(m.TakeRollDown());
}

TEST(StreamInput, TextIsTypedAsShiftJisAndACharacterWithoutACodeRingsTheBell) {
  Machine m;
  ApplyInput(m, Message{Type::kText,
                    "日本a\xF0\x9F\x98\x80"
                    "b"});  // an emoji has no code
  std::string got;
  while (m.KeyQueued()) got += static_cast<char>(m.PopKey().byte);
  EXPECT_EQ(got, Sjis("日本") + "ab");
  EXPECT_EQ(m.BellCount(), 1);
}

// --- The front end over pipes ----------------------------------------------------------------

// A viewer that keeps what the messages say, as the page does.
struct Viewer {
  TextVram text;
  std::array<uint8_t, kGraphWidth * kGraphHeight> pixels{};
  std::string palette;
  int cursorCol = -1, cursorRow = -1, cursorShape = -1;
  int hellos = 0, waits = 0, bells = 0;
  std::vector<int> tones;
  std::vector<Progress> progress;

  void Take(const Message& m) {
    const auto* b = reinterpret_cast<const uint8_t*>(m.body.data());
    switch (m.type) {
      case Type::kHello:
        ++hellos;
        pixels.fill(0);
        break;
      case Type::kCells:
        for (size_t i = 0; i + 3 <= m.body.size();) {
          int row = b[i], col = b[i + 1], count = b[i + 2];
          i += 3;
          for (int k = 0; k < count; ++k, i += 4)
            text.Set(col + k, row, Cell{b[i], b[i + 1], b[i + 2], b[i + 3]});
        }
        break;
      case Type::kAttrs:
        for (size_t i = 0; i + 3 <= m.body.size();) {
          int row = b[i], col = b[i + 1], count = b[i + 2];
          i += 3;
          for (int k = 0; k < count; ++k, ++i) {
            Cell c = text.Get(col + k, row);
            c.attr = b[i];
            text.Set(col + k, row, c);
          }
        }
        break;
      case Type::kPalette: palette = m.body; break;
      case Type::kPixels: {
        int x = b[0] | b[1] << 8, y = b[2] | b[3] << 8, w = b[4] | b[5] << 8, h = b[6] | b[7] << 8;
        int rowBytes = (w + 1) / 2;
        for (int r = 0; r < h; ++r)
          for (int c = 0; c < w; ++c) {
            uint8_t byte = b[8 + r * rowBytes + c / 2];
            pixels[(y + r) * kGraphWidth + x + c] = c % 2 ? byte & 0x0F : byte >> 4;
          }
        break;
      }
      case Type::kCursor:
        cursorCol = b[0];
        cursorRow = b[1];
        cursorShape = b[2];
        break;
      case Type::kTone: tones.push_back(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24); break;
      case Type::kWaiting: ++waits; break;
      case Type::kBell: ++bells; break;
      case Type::kProgress:
        progress.push_back(ProgressOf(m.body).value_or(Progress{-1, -1}));
        break;
      default: break;
    }
  }
};

class StreamFrontendTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(-1); }
  void Open(long long clockStart) {
    ASSERT_EQ(pipe(toProgram_), 0);
    ASSERT_EQ(pipe(fromProgram_), 0);
    StartWith(MakeStream(toProgram_[0], fromProgram_[1], clockStart));
  }
  // The front end is stopped while its descriptors are still open, and only then are the pipes
  // closed. A test that closes an end itself sets it to -1, because closing the number again could
  // hit a descriptor reused since.
  void TearDown() override {
    Stop();
    for (int fd : {toProgram_[0], toProgram_[1], fromProgram_[0], fromProgram_[1]})
      if (fd >= 0) close(fd);
  }

  // Everything the front end has written so far, into the viewer.
  void Drain() {
    // A timeout of 0 makes this return at once when nothing is waiting, so Drain sees only what
    // was written before the call.
    pollfd p{fromProgram_[0], POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      char buffer[65536];
      ssize_t n = read(fromProgram_[0], buffer, sizeof buffer);
      // At the end of the pipe poll keeps reporting an event and read returns 0; the assertion
      // then leaves Drain instead of looping forever.
      ASSERT_GT(n, 0);
      reader_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      bytes_ += static_cast<size_t>(n);
    }
    Message m;
    while (reader_.Next(m) == Reader::Result::kMessage) viewer_.Take(m);
  }

  void SendInput(Type type, const std::string& body) {
    std::string message;
    Append(message, type, body);
    ASSERT_EQ(
        write(toProgram_[1], message.data(), message.size()), static_cast<ssize_t>(message.size()));
  }

  void ExpectViewerShowsMachine() {
    Machine& m = CurrentMachine();
    EXPECT_EQ(viewer_.text.chars, m.text.chars);
    EXPECT_EQ(viewer_.text.attrs, m.text.attrs);
    EXPECT_TRUE(viewer_.pixels == m.graphics.pixels);
    EXPECT_EQ(viewer_.palette, PaletteBody(m.graphics));
    EXPECT_EQ(viewer_.cursorCol, m.cursorCol);
    EXPECT_EQ(viewer_.cursorRow, m.cursorRow);
    EXPECT_EQ(viewer_.cursorShape, m.cursorShape);
  }

  int toProgram_[2] = {-1, -1}, fromProgram_[2] = {-1, -1};
  // Lives as long as the fixture, so a message cut off at the end of one Drain is completed by the
  // next. Its limit is the one for the program's output, not for viewer input.
  Reader reader_{kMaxOutputBody};
  Viewer viewer_;
  size_t bytes_ = 0;
};

TEST_F(StreamFrontendTest, AViewerRebuildsEveryScreenFromTheChangesAlone) {
  std::mt19937 random(14);
  Machine& m = CurrentMachine();
  for (int round = 0; round < 40; ++round) {
    for (int k = 0; k < 30; ++k) {
      int col = static_cast<int>(random() % kTextCols),
          row = static_cast<int>(random() % kTextRows);
      Cell c = m.text.Get(col, row);
      if (k % 2) c.b1 = static_cast<uint8_t>(0x20 + random() % 90);  // else the attribute alone
      c.attr = static_cast<uint8_t>(random());
      m.text.Set(col, row, c);
    }
    int x = static_cast<int>(random() % kGraphWidth), y = static_cast<int>(random() % kGraphHeight);
    for (int k = 0; k < 200; ++k)
      m.graphics.Set(x + k % 17, y + k / 17, static_cast<uint8_t>(random() % 16));
    if (round % 7 == 0) m.graphics.palette[random() % 16] = Rgb4{uint8_t(random() % 16), 3, 9};
    m.graphics.shown = round % 2 == 0;
    m.cursorCol = static_cast<int>(random() % kTextCols);
    m.cursorShape = static_cast<int>(random() % 3);
    CurrentFrontend().Present(m);
    Drain();
    ExpectViewerShowsMachine();
  }
  EXPECT_EQ(viewer_.hellos, 1);
}

TEST_F(StreamFrontendTest, AnUnchangedScreenSendsNothingAndOneCellSendsOneRun) {
  Machine& m = CurrentMachine();
  CurrentFrontend().Present(m);
  Drain();
  size_t first = bytes_;
  CurrentFrontend().Present(m);
  Drain();
  EXPECT_EQ(bytes_, first);
  m.text.Set(10, 5, Cell{'x', 0, 0xE1, kSingle});
  CurrentFrontend().Present(m);
  Drain();
  EXPECT_EQ(bytes_ - first, kHeaderBytes + 3 + 4);
}

TEST_F(StreamFrontendTest, TellsOnceThatItWaitsAndTakesTheKeysThatArrive) {
  Machine& m = CurrentMachine();
  CurrentFrontend().Present(m);
  EXPECT_FALSE(CurrentFrontend().WaitInput(m, 0));
  EXPECT_FALSE(CurrentFrontend().WaitInput(m, 10));
  Drain();
  EXPECT_EQ(viewer_.waits, 1);
  SendInput(Type::kKey, Bytes({19, 0}));
  SendInput(Type::kText, "ok");
  ASSERT_TRUE(CurrentFrontend().WaitInput(m, 1000));
  std::string got;
  while (m.KeyQueued()) got += static_cast<char>(m.PopKey().byte);
  EXPECT_EQ(got, "\rok");
  EXPECT_FALSE(CurrentFrontend().WaitInput(m, 0));  // a key was taken: the next wait is told again
  Drain();
  EXPECT_EQ(viewer_.waits, 2);
}

TEST_F(StreamFrontendTest, TheLessonUnderWayIsToldOnceForEachChangeBeforeTheWait) {
  Machine& m = CurrentMachine();
  CurrentFrontend().Present(m);
  EXPECT_FALSE(CurrentFrontend().WaitInput(m, 0));
  const std::vector<Progress> steps = {{3, 0}, {3, 1}, {3, 1}, {3, 300}, {}};
  for (const Progress& p : steps) {
    m.SetProgress(p);
    m.text.Set(0, 0,
        Cell{static_cast<uint8_t>('a' + p.question % 26), 0, 0xE1, 0});  // a change to wait after
    CurrentFrontend().Present(m);
    EXPECT_FALSE(CurrentFrontend().WaitInput(m, 0));
  }
  Drain();
  const std::vector<Progress> told = {{3, 0}, {3, 1}, {3, 300}, {}};
  EXPECT_EQ(viewer_.progress, told);
}

TEST(StreamProgress, BodiesOfThreeBytesOnly) {
  EXPECT_EQ(ProgressBody({12, 258}), Bytes({12, 2, 1}));
  EXPECT_EQ(ProgressOf(Bytes({12, 2, 1})), (Progress{12, 258}));
  EXPECT_EQ(ProgressOf(Bytes({12, 2})), std::nullopt);
  EXPECT_EQ(ProgressOf(Bytes({12, 2, 1, 0})), std::nullopt);
}

TEST_F(StreamFrontendTest, InputThatIsNoValidKeyOrTextIsIgnored) {
  Machine& m = CurrentMachine();
  SendInput(Type::kKey, Bytes({99, 0}));
  SendInput(Type::kCells, "xx");
  SendInput(Type::kText, "\x01");
  EXPECT_FALSE(CurrentFrontend().WaitInput(m, 50));
  EXPECT_FALSE(m.KeyQueued());
  EXPECT_FALSE(TerminationRequested());
}

TEST_F(StreamFrontendTest, TypedAheadInputIsDiscardedOnRequest) {
  Machine& m = CurrentMachine();
  SendInput(Type::kText, "abc");
  CurrentFrontend().DiscardTypedAhead(m);
  EXPECT_FALSE(CurrentFrontend().WaitInput(m, 20));
  SendInput(Type::kText, "d");
  ASSERT_TRUE(CurrentFrontend().WaitInput(m, 1000));
  EXPECT_EQ(m.PopKey().byte, 'd');
}

TEST_F(StreamFrontendTest, TheBeeperAndTheBellAreSentAsTheyHappen) {
  Machine& m = CurrentMachine();
  m.ToneOn(440.5);
  CurrentFrontend().ToneChanged(m);
  m.ToneOff();
  CurrentFrontend().ToneChanged(m);
  CurrentFrontend().BellRang(m);
  Drain();
  EXPECT_EQ(viewer_.tones, (std::vector<int>{44050, 0}));  // hundredths of a hertz
  EXPECT_EQ(viewer_.bells, 1);
}

TEST_F(StreamFrontendTest, TheEndOfTheInputIsAHangUp) {
  Machine& m = CurrentMachine();
  SendInput(Type::kText, "z");
  close(toProgram_[1]);
  toProgram_[1] = -1;
  ASSERT_TRUE(CurrentFrontend().WaitInput(m, 1000));  // what came before the end is still taken
  m.PopKey();
  EXPECT_FALSE(CurrentFrontend().WaitInput(m, -1));
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(StreamFrontendTest, AnInputMessageLongerThanAnyIsAHangUp) {
  Machine& m = CurrentMachine();
  std::string header = Header(0x82, 100000);
  ASSERT_EQ(
      write(toProgram_[1], header.data(), header.size()), static_cast<ssize_t>(header.size()));
  EXPECT_FALSE(CurrentFrontend().WaitInput(m, -1));
  EXPECT_TRUE(TerminationRequested());
}

TEST_F(StreamFrontendTest, AViewerThatWentAwayIsAHangUp) {
  Machine& m = CurrentMachine();
  close(fromProgram_[0]);
  fromProgram_[0] = -1;
  m.text.Set(0, 0, Cell{'q', 0, 0xE1, kSingle});
  CurrentFrontend().Present(m);
  EXPECT_TRUE(TerminationRequested());
}

class VirtualClockStreamTest : public StreamFrontendTest {
 protected:
  // Replaces the base SetUp, so only one front end is opened, this time with a fixed clock start
  // in place of -1.
  void SetUp() override { Open(ParseClockStart("2026-04-01 09:00:00")); }
};

TEST_F(VirtualClockStreamTest, DelaysOnlyAdvanceTheClockAndAWaitLastsUntilInputComes) {
  Machine& m = CurrentMachine();
  EXPECT_EQ(CurrentFrontend().WallClockStart(), ParseClockStart("2026-04-01 09:00:00"));
  uint64_t before = CurrentFrontend().NowMs(m);
  auto started = std::chrono::steady_clock::now();
  CurrentFrontend().Delay(m, 60000);
  EXPECT_EQ(CurrentFrontend().NowMs(m), before + 60000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  std::thread typist([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SendInput(Type::kText, "k");
  });
  EXPECT_TRUE(CurrentFrontend().WaitInput(m, 0));  // no timeout: the run does not depend on speed
  typist.join();
  EXPECT_EQ(m.PopKey().byte, 'k');
  SendInput(Type::kText, "ab");  // sent ahead of its wait, as a script is: never discarded
  CurrentFrontend().DiscardTypedAhead(m);
  ASSERT_TRUE(CurrentFrontend().WaitInput(m, -1));
  EXPECT_EQ(m.PopKey().byte, 'a');
  EXPECT_EQ(m.PopKey().byte, 'b');
  // A ROLL key queues no byte, only latches: the wait ends all the same, so the program sees it.
  SendInput(Type::kKey, Bytes({17, 0}));
  EXPECT_FALSE(CurrentFrontend().WaitInput(m, -1));
  EXPECT_TRUE(m.TakeRollUp());
}

}  // namespace
}  // namespace pf::stream
