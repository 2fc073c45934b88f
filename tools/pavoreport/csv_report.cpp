#include "tools/pavoreport/csv_report.h"

#include <vector>

#include "platform/sjis.h"
#include "tools/dbftool/csv.h"
#include "tools/pavoreport/report_text.h"

namespace report {
namespace {

const char* const kHeaderUtf8[] = {"生徒", "クラス", "コース番号", "コース名", "日付", "開始", "終了",
                                   "所要秒数", "出題数", "正解数", "正解率", "合格", "結果"};

std::string Number(int n) { return std::to_string(n); }

// A text that a spreadsheet would take for a formula (a student may type a name starting with
// "=") is kept as text: a leading apostrophe, as spreadsheet programs write it themselves.
std::string AsText(const std::string& field) {
  if (!field.empty() && std::string("=+-@\t\r").find(field[0]) != std::string::npos) return "'" + field;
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
  CsvRow row;
  for (const std::string& field : sjisFields)
    row.push_back(encoding_ == CsvEncoding::kShiftJis ? field : pf::SjisToUtf8(field));
  std::string line = Csv_FormatRow(row);
  line.insert(line.size() - 1, "\r");  // CR LF
  text_ += line;
}

void CsvReport::Add(const RecordRow& row) {
  const cai::GradeRecord& r = row.record;
  const Attempt& a = row.attempt;
  std::string results = r.Results();
  results.erase(results.find_last_not_of(' ') + 1);
  std::string date = a.date != 0 ? IsoDate(a.date) : TrimmedSjis(r.Date());
  AddRow({AsText(TrimmedSjis(r.Name())), AsText(row.classLabel), AsText(TrimmedSjis(r.Id())),
          AsText(row.courseTitle), AsText(date),
          AsText(TrimmedSjis(r.StartTime())), AsText(TrimmedSjis(r.EndTime())),
          a.Duration() >= 0 ? Number(a.Duration()) : "", Number(a.asked), Number(a.correct),
          Number(a.percent), pf::Sjis(row.passed ? "合格" : "不合格"), results});
}

std::string CsvReport::Take() {
  std::string text;
  text.swap(text_);
  return text;
}

}  // namespace report
