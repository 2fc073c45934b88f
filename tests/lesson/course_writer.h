// Course files written by the lesson tests: the problem file (lines in Shift-JIS with CR LF,
// scrambled) and its question index, whose offsets the writer counts itself: the first question
// starts after the version line (and after an identification line "NO=..."), every other one
// after a "#" line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "tests/drill/drill_run.h"

namespace lesson_test {

inline std::vector<int32_t> QuestionOffsets(const std::vector<std::string>& utf8Lines) {
  std::vector<int32_t> offsets;
  int32_t offset = 0;
  bool nextStartsQuestion = false;
  for (size_t i = 0; i < utf8Lines.size(); ++i) {
    const std::string& line = utf8Lines[i];
    bool skipped = i == 1 && line.rfind("NO=", 0) == 0;
    if ((i == 1 || nextStartsQuestion) && !skipped) offsets.push_back(offset);
    nextStartsQuestion = skipped || line.rfind("#", 0) == 0;
    offset += static_cast<int32_t>(pf::Sjis(line).size() + 2);
  }
  return offsets;
}

inline std::string IndexBytes(const std::vector<int32_t>& offsets) {
  std::string bytes;
  for (int32_t v : offsets)
    for (int shift = 0; shift < 32; shift += 8)
      bytes += static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xFF);
  return bytes;
}

// Writes DIR/BASE.PV2 and DIR/BASE.PT2.
inline void WriteCourse(
    const std::string& dir, const std::string& base, const std::vector<std::string>& utf8Lines) {
  drill_test::WriteProblemFile(dir + "/" + base + ".PV2", utf8Lines);
  drill_test::WriteBytes(dir + "/" + base + ".PT2", IndexBytes(QuestionOffsets(utf8Lines)));
}

}  // namespace lesson_test
