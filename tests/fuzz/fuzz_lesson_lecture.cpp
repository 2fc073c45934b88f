// Fuzzes the lecture reader: the lecture file of a lecture course read page by page, forward and
// back, with its markup, on a headless machine.
//
// Input layout: byte 0 the number k of turns (k % 32), the next k bytes one turn each (by value
// % 5: Return, ←, ESC, ROLL UP, ROLL DOWN, as key script lines), the rest the lecture's plain
// text, which is written scrambled as lecture.pv2 is stored. When the turns run out the run
// ends.
#include <cstdint>
#include <string>

#include "lesson/lecture_viewer.h"
#include "platform/frontend/headless.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_scratch_file.h"
#include "textfile/fread.h"
#include "textfile/scramble.h"

namespace {

struct LectureEnded {};

// A fresh headless machine whose key script holds the turns.
void StartHeadless(const uint8_t* turns, size_t count) {
  static const char* const kTurnKeys[] = {"RET", "LEFT", "ESC", "PGDN", "PGUP"};
  std::string script;
  for (size_t i = 0; i < count; ++i) script += std::string(kTurnKeys[turns[i] % 5]) + "\n";
  pf::HeadlessOptions options;
  options.onScriptEnd = [] { throw LectureEnded(); };
  pf::StartWith(pf::MakeHeadless(pf::StringLines(script), options));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t turns = std::min<size_t>(data[0] % 32, size - 1);
  const std::string text(reinterpret_cast<const char*>(data) + 1 + turns, size - 1 - turns);
  if (fuzz_support::WriteScratchFile("lecture.pv2", cai::Scramble(text)).empty()) return 0;
  StartHeadless(data + 1, turns);
  cai::Fread::SetFatalHandler([](const std::string&) { throw LectureEnded(); });

  cai::Fread reader;
  char line[cai::Fread::kMaxLineBytes + 1] = "";
  int lineNumber = 0, lineLength = 0;
  cai::LessonContext context;
  context.type = cai::kLecture;
  context.reader = &reader;
  context.currentLine = line;
  context.currentLineNumber = &lineNumber;
  context.currentLineLength = &lineLength;
  context.problemDirectory = fuzz_support::ScratchDir();
  context.labels = std::string(50, ' ');
  context.error = [](const std::string&, bool) { throw LectureEnded(); };
  context.titleLine = [] {};
  try {
    cai::LectureViewer(context).Run();
  } catch (const LectureEnded&) {
  }
  return 0;
}
