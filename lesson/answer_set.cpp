#include "lesson/answer_set.h"

#include <algorithm>

namespace cai {
namespace {

std::string_view WithoutTrailingSpacesKeepingFirstByte(std::string_view line) {
  while (line.size() > 1 && line.back() == ' ') line.remove_suffix(1);
  return line;
}

}  // namespace

void AnswerSet::Clear() {
  for (auto& alternative : lines_)
    for (auto& line : alternative) line.clear();
  lineCounts_.fill(0);
  alternatives_ = 1;
}

AnswerSet::AddResult AnswerSet::AddLine(std::string_view line) {
  const int alternative = alternatives_ - 1;
  if (lineCounts_[alternative] == kMaxLines) return AddResult::kTooManyLines;
  std::string_view trimmed = WithoutTrailingSpacesKeepingFirstByte(line);
  if (trimmed.size() > static_cast<size_t>(kMaxLineBytes)) return AddResult::kLineTooLong;
  lines_[alternative][lineCounts_[alternative]++] = std::string(trimmed);
  return AddResult::kAdded;
}

bool AnswerSet::StartNextAlternative() {
  if (alternatives_ == kMaxAlternatives) return false;
  ++alternatives_;
  return true;
}

void AnswerSet::SetSingle(std::string_view text) {
  Clear();
  // After Clear there is room, and the cut to 255 bytes keeps the length in range, so the result
  // needs no check.
  AddLine(text.substr(0, kMaxLineBytes));
}

int AnswerSet::LinesOf(int alternative) const {
  if (alternative < 0 || alternative >= alternatives_) return 0;
  return lineCounts_[alternative];
}

int AnswerSet::LineCount() const {
  // At least one alternative is open, so the range is not empty.
  return *std::max_element(lineCounts_.begin(), lineCounts_.begin() + alternatives_);
}

const std::string& AnswerSet::Line(int alternative, int line) const {
  static const std::string kEmpty;
  if (alternative < 0 || alternative >= kMaxAlternatives || line < 0 || line >= kMaxLines)
    return kEmpty;
  return lines_[alternative][line];
}

}  // namespace cai
