// The spreadsheet of the class report: one row per grade record after a header row.
//
//   生徒, クラス, コース番号, コース名, 日付, 開始, 終了, 所要秒数, 出題数, 正解数, 正解率, 合格, 結果
//   student, class (the directory's menu title), course number (the record's id), course title
//   ("" when the title file lacks it), date (ISO 8601, YYYY-MM-DD; the record's own text when it
//   is no date), start and end (HH:MM:SS), duration in seconds (empty when a time is
//   unreadable), questions asked, correct answers, percentage, "合格" or "不合格" against the
//   class's pass mark, and the result string ('o', 'x', ' ' per question, trailing blanks cut).
//
// Encoding: UTF-8 after the byte order mark EF BB BF (spreadsheet programs then open it as
// UTF-8), or Shift-JIS without a mark. Rows end in CR LF; fields holding a comma, a quote or a
// line break are quoted, quotes inside doubled (RFC 4180).
#pragma once
#include <string>
#include <vector>

#include "tools/pavoreport/class_report.h"

namespace report {

enum class CsvEncoding { kUtf8WithBom, kShiftJis };

class CsvReport {
 public:
  explicit CsvReport(CsvEncoding encoding);

  void Add(const RecordRow& row);
  // The text written so far; Take empties it (the caller streams it to the file).
  std::string Take();

 private:
  void AddRow(const std::vector<std::string>& sjisFields);

  CsvEncoding encoding_;
  std::string text_;
  std::vector<std::string> fields_;  // the record's fields in Shift-JIS
  std::vector<std::string> row_;     // the fields of the row being written
  std::vector<std::string>
      last_;  // the Shift-JIS fields of the row before, and row_ holds them converted
};

}  // namespace report
