// Fuzzes the spreadsheet import of pavocourse: the CSV reader and the conversion of its rows
// into a course source, for a sheet of any bytes and every question type.
//
// Input layout: byte 0 picks the question type, the rest is the CSV file.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "textfile/csv_text.h"
#include "tools/pavocourse/sheet_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const cai::QuestionType kTypes[] = {cai::kTypedAnswer, cai::kMultipleChoice,
      cai::kTranslation, cai::kSpelling, cai::kMissingLetter};
  const cai::QuestionType type = kTypes[data[0] % 5];
  const std::string_view sheet(reinterpret_cast<const char*>(data + 1), size - 1);

  const csv::Table table = csv::Parse(sheet);
  int previousRow = 0;
  for (const auto& record : table.records) {
    if (record.row <= previousRow || record.fields.empty()) std::abort();  // rows rise, none empty
    previousRow = record.row;
  }
  const course_tool::SheetCourse course = course_tool::ImportSheet(sheet, type);
  // Every line of the source knows its row.
  size_t lines = 0;
  for (char c : course.source) lines += c == '\n';
  if (course.rowOfLine.size() != lines + 1) std::abort();
  return 0;
}
