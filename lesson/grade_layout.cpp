#include "lesson/grade_layout.h"

#include <algorithm>
#include <cstring>

#include "dbengine/dbengine.h"
#include "lesson/trailing_spaces.h"
#include "platform/sjis.h"

namespace cai {
namespace {

constexpr std::array<DbFieldSpec, kGradeFieldCount> kGradeTableFields{{
    {"name", 'C', 31, 0},
    {"id", 'C', 3, 0},
    {"date", 'C', 11, 0},
    {"stime", 'C', 9, 0},
    {"etime", 'C', 9, 0},
    {"kekka", 'C', 101, 0},
}};

constexpr size_t kDottedDateBytes = 10;  // "YYYY.MM.DD"
constexpr size_t kLongDateBytes = 8;     // "YYYYMMDD"
constexpr size_t kShortDateBytes = 6;    // "YYMMDD"
constexpr int kFirstCenturyYear = 80;    // a two-digit year from 80 on is 19YY

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsDottedDate(std::string_view date) {
  return date.size() == kDottedDateBytes && date[4] == '.' && date[7] == '.' &&
         AllDigits(date.substr(0, 4)) && AllDigits(date.substr(5, 2)) &&
         AllDigits(date.substr(8, 2));
}

// "YYYY.MM.DD" in the form that fits a date field of `capacity` text bytes.
std::string DateOfCapacity(std::string_view dotted, size_t capacity, bool dotsAllowed) {
  if (dotsAllowed && capacity >= kDottedDateBytes) return std::string(dotted);
  std::string digits = std::string(dotted.substr(0, 4)) + std::string(dotted.substr(5, 2)) +
                       std::string(dotted.substr(8, 2));
  return capacity >= kLongDateBytes ? digits : digits.substr(2);
}

// A date of digits ("YYYYMMDD", "YYMMDD") as "YYYY.MM.DD"; any other text as it is.
std::string DottedDate(std::string text) {
  if (text.size() == kShortDateBytes && AllDigits(text))
    text = (std::stoi(text.substr(0, 2)) >= kFirstCenturyYear ? "19" : "20") + text;
  if (text.size() == kLongDateBytes && AllDigits(text))
    return text.substr(0, 4) + "." + text.substr(4, 2) + "." + text.substr(6, 2);
  return text;
}

bool TypeHoldsField(GradeField field, char type) {
  return type == 'C' || (field == kGradeDate && type == 'D');
}

}  // namespace

const std::array<DbFieldSpec, kGradeFieldCount>& GradeTableFields() { return kGradeTableFields; }

std::string GradeLayoutMessage(const GradeLayoutProblem& problem) {
  const char* reason = problem.missing ? " フィールドがない）" : " フィールドの型が合わない）";
  return pf::Sjis("成績ファイルの形式が違う（") + problem.field + pf::Sjis(reason);
}

std::optional<GradeLayout> GradeLayout::Of(const DbTable* table, GradeLayoutProblem* problem) {
  GradeLayout layout;
  layout.dataBytes_ = table->record.empty() ? 0 : table->record.size() - 1;
  for (int f = 0; f < kGradeFieldCount; ++f) {
    const DbFieldSpec& standard = kGradeTableFields[static_cast<size_t>(f)];
    const DbField* field = DbfField(table, standard.name);
    if (!field || !TypeHoldsField(static_cast<GradeField>(f), field->type)) {
      if (problem) *problem = {standard.name, field == nullptr};
      return std::nullopt;
    }
    layout.places_[static_cast<size_t>(f)] = {static_cast<size_t>(field->offset - 1), field->length,
        field->type, field->type == 'C' && field->length == standard.length};
  }
  return layout;
}

GradeRecord GradeLayout::Read(const uint8_t* data) const {
  GradeRecord record;
  for (int f = 0; f < kGradeFieldCount; ++f) {
    const Place& place = places_[static_cast<size_t>(f)];
    std::string_view stored(reinterpret_cast<const char*>(data) + place.offset, place.width);
    record.SetText(static_cast<GradeField>(f), ReadText(static_cast<GradeField>(f), stored));
  }
  return record;
}

void GradeLayout::Write(const GradeRecord& record, uint8_t* data) const {
  std::memset(data, ' ', dataBytes_);
  for (int f = 0; f < kGradeFieldCount; ++f) {
    const Place& place = places_[static_cast<size_t>(f)];
    std::string text =
        StoredText(static_cast<GradeField>(f), record.Text(static_cast<GradeField>(f)));
    std::memcpy(data + place.offset, text.data(), text.size());
  }
}

std::string GradeLayout::NameAsRead(std::string_view name) const {
  std::string stored = StoredText(kGradeName, name);
  return WithoutPadding(ReadText(kGradeName, stored));
}

// The field's bytes (exactly its width) for the text of the record image.
std::string GradeLayout::StoredText(GradeField field, std::string_view text) const {
  const Place& place = places_[static_cast<size_t>(field)];
  size_t capacity = place.width - (place.zeroEnd ? 1 : 0);
  std::string value = WithoutPadding(text);
  if (field == kGradeDate && IsDottedDate(value))
    value = DateOfCapacity(value, capacity, place.type == 'C');
  std::string stored = pf::SjisFit(value, capacity);
  if (place.zeroEnd) stored.push_back('\0');
  return stored;
}

// The text of the record image for the field's bytes.
std::string GradeLayout::ReadText(GradeField field, std::string_view stored) const {
  std::string text = WithoutPadding(stored);
  if (field == kGradeDate) text = DottedDate(text);
  // A field wider than the record image's is cut as the image takes it, so that the name by
  // which the record is matched is the name the record image holds.
  return WithoutPadding(pf::SjisCut(text, GradeRecord::TextWidth(field)));
}

}  // namespace cai
