#include "tools/pavoreport/csv_report.h"

#include <vector>

#include "platform/sjis.h"
#include "textfile/csv_text.h"
#include "tools/pavoreport/report_text.h"

namespace report {
namespace {

const char* const kHeaderUtf8[] = {"生徒", "クラス", "コース番号", "コース名", "日付", "開始",
    "終了", "所要秒数", "出題数", "正解数", "正解率", "合格", "結果"};

std::string Number(int n) { return std::to_string(n); }

// A text that a spreadsheet would take for a formula (a student may type a name starting with
// "=") is kept as text: a leading apostrophe, as spreadsheet programs write it themselves.
std::string AsText(const std::string& field) {
  if (!field.empty() && std::string("=+-@\t\r").find(field[0]) != std::string::npos)
    return "'" + field;
  return field;
}

}  // namespace

CsvReport::CsvReport(CsvEncoding encoding) : encoding_(encoding) {
  if (encoding_ == CsvEncoding::kUtf8WithBom) text_ = "\xEF\xBB\xBF";
  std::vector<std::string> header;
  for (const char* name : kHeaderUtf8) header.push_back(pf::Sjis(name));
  AddRow(header);
}

void CsvReport::AddRow(const std::vector<std::string>& sjisFields) {
  row_.resize(sjisFields.size());
  last_.resize(sjisFields.size());
  for (size_t i = 0; i < sjisFields.size(); ++i) {
    if (encoding_ == CsvEncoding::kShiftJis) {
      row_[i] = sjisFields[i];
    } else if (last_[i] != sjisFields[i]) {  // rows of one student and course repeat their texts
      last_[i] = sjisFields[i];
      row_[i] = pf::SjisToUtf8(sjisFields[i]);
    }
  }
  text_ += csv::Row(row_, "\r\n");
}

void CsvReport::Add(const RecordRow& row) {
  static const std::string passed = pf::Sjis("合格"), failed = pf::Sjis("不合格");
  const cai::GradeRecord& r = row.record;
  const Attempt& a = row.attempt;
  fields_.resize(std::size(kHeaderUtf8));
  fields_[0] = AsText(TrimmedSjis(r.Name()));
  fields_[1] = AsText(row.classLabel);
  fields_[2] = AsText(TrimmedSjis(r.Id()));
  fields_[3] = AsText(row.courseTitle);
  fields_[4] = a.date != 0 ? IsoDate(a.date) : AsText(TrimmedSjis(r.Date()));
  fields_[5] = AsText(TrimmedSjis(r.StartTime()));
  fields_[6] = AsText(TrimmedSjis(r.EndTime()));
  fields_[7] = a.Duration() >= 0 ? Number(a.Duration()) : "";
  fields_[8] = Number(a.asked);
  fields_[9] = Number(a.correct);
  fields_[10] = Number(a.percent);
  fields_[11] = row.passed ? passed : failed;
  fields_[12] = r.Results();
  // For a result of blanks only, npos + 1 wraps to 0 and the whole field is erased.
  fields_[12].erase(fields_[12].find_last_not_of(' ') + 1);
  AddRow(fields_);
}

std::string CsvReport::Take() {
  std::string text;
  text.swap(text_);
  return text;
}

}  // namespace report
