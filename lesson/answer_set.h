// AnswerSet: the accepted answers of one question. Up to ten alternatives, each of up to five
// lines of at most 255 bytes (Shift-JIS). In the problem file alternative 0 is made of the answer
// lines before the first "^" line, alternative 1 of the lines after it, and so on. The answer line
// count of the question is the largest line count of any alternative.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace cai {

class AnswerSet {
 public:
  static constexpr int kMaxAlternatives = 10;
  static constexpr int kMaxLines = 5;
  static constexpr int kMaxLineBytes = 255;

  enum class AddResult { kAdded, kTooManyLines, kLineTooLong };

  // Empties all fifty slots: one empty alternative, line count 0.
  void Clear();

  // Stores the next line of the current alternative, its trailing spaces removed (never its
  // first byte).
  AddResult AddLine(std::string_view line);
  // Closes the current alternative and starts the next; false when it would be the eleventh.
  bool StartNextAlternative();
  // A set of one alternative of one line (multiple choice number, spelling word, missing letter).
  void SetSingle(std::string_view text);

  int AlternativeCount() const { return alternatives_; }
  int LinesOf(int alternative) const;
  // The number of answer lines the student types: the largest count of any alternative.
  int LineCount() const;
  // Line `line` of alternative `alternative`; empty for a slot that holds nothing.
  const std::string& Line(int alternative, int line) const;

 private:
  std::array<std::array<std::string, kMaxLines>, kMaxAlternatives> lines_{};
  std::array<int, kMaxAlternatives> lineCounts_{};
  int alternatives_ = 1;
};

}  // namespace cai
