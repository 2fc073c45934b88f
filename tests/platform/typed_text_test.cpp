// The same bytes typed through every front end give the machine the same keys and bells: a
// script line of the headless front end, a viewer's TEXT message to the stream front end, a
// terminal's bytes to the terminal's key decoder, and the window's text input (SDL's dummy
// driver). The bytes are cut into characters as text/utf8.h does: a character goes in as its
// Shift-JIS bytes, one without a code rings the bell, bytes that are no character are dropped.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/frontend/headless.h"
#include "platform/frontend/stream.h"
#include "platform/frontend/stream_protocol.h"
#include "platform/frontend/tty_keys.h"
#include "platform/frontend/window.h"
#include "platform/machine.h"

namespace {

using pf::Machine;

// What reached the machine: its key bytes and how often the bell rang.
struct Typed {
  std::string bytes;
  int bells = 0;
  bool operator==(const Typed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Typed& t) {
  out << t.bells << " bells, bytes";
  for (unsigned char c : t.bytes) out << ' ' << std::hex << static_cast<int>(c) << std::dec;
  return out;
}

Typed TakenFrom(Machine& m) {
  Typed t;
  while (m.KeyQueued()) t.bytes += static_cast<char>(m.PopKey().byte);
  t.bells = m.BellCount();
  return t;
}

struct ScriptRanOut {};

Typed ThroughHeadless(const std::string& utf8) {
  Machine m;
  pf::HeadlessOptions options;
  options.onScriptEnd = [] { throw ScriptRanOut(); };
  auto headless = pf::MakeHeadless(pf::StringLines("\"" + utf8 + "\"\n"), options);
  try {
    while (headless->WaitInput(m, -1)) {
    }
  } catch (const ScriptRanOut&) {
  }
  return TakenFrom(m);
}

Typed ThroughStream(const std::string& utf8) {
  int toProgram[2], fromProgram[2];
  if (pipe(toProgram) != 0 || pipe(fromProgram) != 0) return {"(no pipe)", -1};
  Machine m;
  {
    auto stream = pf::MakeStream(toProgram[0], fromProgram[1]);
    std::string message;
    pf::stream::Append(message, pf::stream::Type::kText, utf8);
    if (write(toProgram[1], message.data(), message.size()) != static_cast<ssize_t>(message.size()))
      return {"(no write)", -1};
    stream->WaitInput(m, 200);
  }
  for (int fd : {toProgram[0], toProgram[1], fromProgram[0], fromProgram[1]}) close(fd);
  return TakenFrom(m);
}

Typed ThroughTerminal(const std::string& utf8) {
  Machine m;
  pf::TermKeyDecoder decoder;
  decoder.Feed(utf8);
  for (const pf::TermEvent& e : decoder.Take(true)) pf::ApplyTermEvent(m, e);
  return TakenFrom(m);
}

Typed ThroughWindow(const std::string& utf8) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string error;
  auto window = pf::MakeWindow(error);
  if (!window) return {"(no window: " + error + ")", -1};
  Machine m;
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8.c_str(), sizeof e.text.text);
  SDL_PushEvent(&e);
  window->WaitInput(m, 0);
  Typed typed = TakenFrom(m);
  window->Shutdown(m);
  return typed;
}

TEST(TypedText, EveryFrontEndTypesTheSameBytesTheSameWay) {
  struct Case {
    const char* what;
    std::string utf8;
    Typed typed;
  } cases[] = {
      {"ASCII", "Aoi", {"Aoi", 0}},
      {"kanji and kana", "日本ｱ", {"\x93\xfa\x96\x7b\xb1", 0}},
      {"a character without a Shift-JIS code", "a😀b", {"ab", 1}},
      {"a lead byte before ASCII", "\xC3xyz", {"xyz", 0}},
      {"a lone continuation byte",
          "a\x80"
          "b",
          {"ab", 0}},
      {"a sequence cut short by ASCII",
          "\xE6\x97"
          "a",
          {"a", 0}},
      {"a sequence cut short by the end", "a\xE6\x97", {"a", 0}},
      {"an overlong form", "\xC0\xAFz", {"z", 0}},
      {"a surrogate", "\xED\xA0\x80z", {"z", 0}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80z", {"z", 0}},
      {"bytes that never lead", "\xFF\xFEz", {"z", 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThroughHeadless(c.utf8), c.typed) << "headless: " << c.what;
    EXPECT_EQ(ThroughStream(c.utf8), c.typed) << "stream: " << c.what;
    EXPECT_EQ(ThroughTerminal(c.utf8), c.typed) << "terminal: " << c.what;
    EXPECT_EQ(ThroughWindow(c.utf8), c.typed) << "window: " << c.what;
  }
}

}  // namespace
