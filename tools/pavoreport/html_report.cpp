#include "tools/pavoreport/html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "drill/course_table.h"
#include "drill/main_menu.h"
#include "platform/sjis.h"
#include "tools/pavoreport/attempt_chart.h"
#include "tools/pavoreport/item_analysis.h"
#include "tools/pavoreport/report_text.h"

namespace report {
namespace {

const char kStyle[] = R"(
@page { size: A4; margin: 12mm; }
@page wide { size: A4 landscape; margin: 10mm; }
body { font-family: "Noto Sans CJK JP", "IPAexGothic", "Hiragino Sans", "Yu Gothic", sans-serif;
       font-size: 10pt; color: #111; margin: 1.5em; }
h1 { font-size: 18pt; margin: 0 0 .3em; }
h2 { font-size: 14pt; border-bottom: 2px solid #345; margin-top: 1.6em; }
h3 { font-size: 11pt; margin: 1em 0 .3em; }
h4 { font-size: 10pt; margin: .6em 0 .2em; }
table { border-collapse: collapse; margin: .3em 0; }
th, td { border: 1px solid #999; padding: 2px 5px; vertical-align: top; }
th { background: #e8ecf0; font-weight: bold; }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; }
.grid td.cell { text-align: center; white-space: nowrap; min-width: 3.6em; }
.grid td.pass, .pass { background: #d5f0d5; }
.grid td.fail, .fail { background: #f7d4d4; }
.grid td.none { color: #999; }
.mark { margin-left: .2em; }
.attempts { display: block; font-size: 7.5pt; color: #444; }
.grid th.course { max-width: 6em; }
.course-title { display: block; font-size: 7pt; font-weight: normal; line-height: 1.15; }
.grid tfoot th, .grid tfoot td { background: #f2f2f2; }
.grid tr.class-row th { text-align: left; background: #d8dee6; }
.legend { columns: 2; font-size: 9pt; margin: .3em 0; padding-left: 1.8em; }
.meta { margin: .2em 0; }
.note { color: #a33; }
svg.chart { display: block; }
svg .bar-pass { fill: #2e7d32; }
svg .bar-fail { fill: #c62828; }
svg .pass-line { stroke: #555; stroke-dasharray: 3 2; stroke-width: 1; }
svg .axis { stroke: #333; stroke-width: 1; }
.student, .course { break-inside: avoid-page; page-break-inside: avoid; }
tr { break-inside: avoid; page-break-inside: avoid; }
.qtext { max-width: 34em; }
.definition { font-size: 9pt; color: #333; }
@media print {
  body { margin: 0; font-size: 8.5pt; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  header, #class-table { page: wide; }
  nav { display: none; }
  .grid { font-size: 7pt; }
  .grid th, .grid td { padding: 1px 2px; }
  .grid td.cell { min-width: 0; }
  h2 { break-before: page; page-break-before: always; }
  h2.first { break-before: auto; page-break-before: auto; }
}
)";

// Collects the page and writes it out in large pieces (without a stream it only collects).
class Page {
 public:
  explicit Page(std::FILE* out) : out_(out) {}
  // Writes what is still below the flush limit. The stream must therefore stay open until the Page
  // is destroyed; the Page does not close it.
  ~Page() { Flush(); }
  // A copy would hold the same buffered text and write it a second time.
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  std::string Take() {
    std::string text;
    text.swap(text_);
    return text;
  }
  Page& operator<<(const std::string& text) {
    text_ += text;
    // Flushing above 1 MiB keeps memory bounded for a large class and avoids a file write for each
    // small piece.
    if (out_ && text_.size() > (1u << 20)) Flush();
    return *this;
  }
  Page& operator<<(const char* text) { return *this << std::string(text); }
  Page& operator<<(int n) { return *this << std::to_string(n); }

 private:
  void Flush() {
    // Without a stream the text has to stay in the buffer, since Take is the way to get it out.
    if (!out_) return;
    std::fwrite(text_.data(), 1, text_.size(), out_);
    text_.clear();
  }
  std::FILE* out_;
  std::string text_;
};

// Shift-JIS text of the tables and course files, escaped for the page.
std::string Text(const std::string& sjis) { return HtmlEscaped(pf::SjisToUtf8(sjis)); }

std::string Fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Rounds to one decimal before formatting, with halves going away from zero: 66.666 becomes
// 666.66, then 667, then "66.7".
std::string Percent(double value) { return Fixed(std::round(value * 10) / 10, 1); }

// "2:05" or "1:02:05".
std::string Duration(int seconds) {
  if (seconds < 0) return "—";
  char text[32];
  if (seconds >= 3600)
    std::snprintf(
        text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  return text;
}

std::string CourseLabel(const ReportCourse& course) {
  if (!course.inTitleFile) return HtmlEscaped("（タイトルファイルにないコース " + course.id + "）");
  return Text(course.title);
}

// The main menu's mark of a student's course, without its brackets: ◎, ○ or ×.
std::string MarkOf(const StudentCourse& course) {
  cai::CourseEntry entry;
  entry.mark = course.scores.mark;
  entry.scoreCount = course.scores.count;
  entry.scores = course.scores.scores;
  std::string mark = cai::CaiMarkUtf8(entry);
  return mark.substr(1, mark.find(')') - 1);
}

// The start of a course's title for the head of its column: a column is known by more than
// its number, which two classes may give to different courses.
constexpr size_t kShortTitleBytes = 12;
std::string ShortCourseLabel(const ReportCourse& course) {
  if (!course.inTitleFile) return HtmlEscaped("（不明）");
  std::string cut = pf::SjisCut(course.title, kShortTitleBytes);
  return Text(cut) + (cut.size() < course.title.size() ? "…" : "");
}

bool Passed(const StudentCourse& course) {
  return course.scores.mark == cai::CourseScores::kPassed;
}

void WriteHead(Page& page) {
  page << "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width\">"
          "<title>成績レポート</title><style>"
       << kStyle << "</style></head><body>\n";
}

struct Totals {
  int passed = 0, tried = 0, percentSum = 0;
  void Add(const StudentCourse& c) {
    ++tried;
    passed += Passed(c);
    percentSum += c.Latest().percent;
  }
  std::string Average() const {
    return tried ? Percent(static_cast<double>(percentSum) / tried) : "—";
  }
};

void WriteTotalsCells(Page& page, const Totals& t) {
  page << "<td class=\"num total\" data-passed=\"" << t.passed << "\" data-tried=\"" << t.tried
       << "\">" << t.passed << "/" << t.tried << "</td><td class=\"num average\" data-average=\""
       << t.Average() << "\">" << t.Average() << (t.tried ? "%" : "") << "</td>";
}

// The students of class k: a range of report.students, which are in class order.
std::pair<size_t, size_t> StudentsOfClass(const ClassReport& report, size_t k) {
  auto inClass = [k](const Student& s) { return s.classIndex == static_cast<int>(k); };
  auto first = std::find_if(report.students.begin(), report.students.end(), inClass);
  auto last = std::find_if_not(first, report.students.end(), inClass);
  return {static_cast<size_t>(first - report.students.begin()),
      static_cast<size_t>(last - report.students.begin())};
}

// How the header lists the classes: the classes shown and, in a folder's index, each class's
// figures and page.
struct ClassList {
  std::vector<size_t> classes;
  const std::vector<std::string>* pages = nullptr;
};

void WriteClassRow(Page& page, const ClassReport& report, const PageLabels& labels,
    const ClassList& list, size_t k) {
  const ClassInfo& c = report.classes[k];
  page << "<tr data-class=\"" << static_cast<int>(k) << "\"><td>";
  if (list.pages)
    page << "<a href=\"" << HtmlEscaped((*list.pages)[k]) << "\">" << labels.classes[k] << "</a>";
  else
    page << labels.classes[k];
  page << "</td><td>" << HtmlEscaped(c.path) << "</td><td class=\"num\">" << c.passMark
       << "</td><td class=\"num\">" << c.records << "</td>";
  if (list.pages) {
    auto [from, to] = StudentsOfClass(report, k);
    Totals totals;
    for (size_t i = from; i < to; ++i)
      for (const StudentCourse& course : report.students[i].courses) totals.Add(course);
    page << "<td class=\"num students\">" << static_cast<int>(to - from) << "</td>";
    WriteTotalsCells(page, totals);
  }
  page << "</tr>\n";
  const int columns = list.pages ? 7 : 4;
  if (c.deleted > 0)
    page << "<tr><td colspan=\"" << columns << "\" class=\"note deleted\" data-deleted=\""
         << c.deleted << "\">削除の印のある記録 " << c.deleted
         << " 件は成績に数えていません。</td></tr>\n";
  for (const std::string& note : c.notes)
    page << "<tr><td colspan=\"" << columns
         << "\" class=\"note\">成績表の注意: " << HtmlEscaped(note) << "</td></tr>\n";
}

void WriteHeader(Page& page, const ClassReport& report, const PageLabels& labels,
    const std::string& generatedAt, const ClassList& list) {
  int records = 0;
  for (size_t k : list.classes) records += report.classes[k].records;
  page << "<header><h1>成績レポート</h1>\n<p class=\"meta\">記録の期間: <span id=\"range-from\">"
       << IsoDate(report.firstDate) << "</span> 〜 <span id=\"range-to\">"
       << IsoDate(report.lastDate) << "</span>　記録 <span id=\"record-count\">" << records
       << "</span> 件　作成 <span id=\"generated\">" << HtmlEscaped(generatedAt) << "</span></p>\n";
  const RecordFilter& f = report.filter;
  if (f.fromDate || f.toDate || !f.students.empty()) {
    page << "<p class=\"meta\" id=\"filter\">絞り込み:";
    if (f.fromDate || f.toDate)
      page << " 日付 " << IsoDate(f.fromDate) << " 〜 " << IsoDate(f.toDate);
    for (const std::string& name : f.students) page << " 生徒「" << Text(name) << "」";
    page << "</p>\n";
  }
  page << "<table class=\"classes\" "
          "id=\"classes\"><thead><tr><th>クラス</th><th>ディレクトリ</th><th>合格点</th>"
          "<th>記録数</th>";
  if (list.pages) page << "<th>生徒数</th><th>合格/挑戦</th><th>平均</th>";
  page << "</tr></thead><tbody>\n";
  for (size_t k : list.classes) WriteClassRow(page, report, labels, list, k);
  page << "</tbody></table></header>\n";
}

void WriteClassCell(Page& page, const ReportCourse& course, const StudentCourse* c) {
  if (!c) {
    page << "<td class=\"cell none\" data-course=\"" << HtmlEscaped(course.id) << "\">—</td>";
    return;
  }
  page << "<td class=\"cell " << (Passed(*c) ? "pass" : "fail") << "\" data-course=\""
       << HtmlEscaped(course.id) << "\" data-percent=\"" << c->Latest().percent
       << "\" data-attempts=\"" << static_cast<int>(c->kept.size()) << "\">" << c->Latest().percent
       << "%<span class=\"mark\">" << MarkOf(*c) << "</span><span class=\"attempts\">"
       << static_cast<int>(c->kept.size()) << "回</span></td>";
}

// One class table: the students of `classes` (which have the same courses) over `courses`.
void WriteGridTable(Page& page, const ClassReport& report, const PageLabels& labels,
    const std::vector<size_t>& classes, const std::vector<int>& courses) {
  page << "<table class=\"grid\"><thead><tr><th>生徒</th>";
  for (int k : courses)
    page << "<th class=\"course\" data-course=\""
         << HtmlEscaped(report.courses[static_cast<size_t>(k)].id) << "\" title=\""
         << labels.courses[static_cast<size_t>(k)] << "\">"
         << HtmlEscaped(report.courses[static_cast<size_t>(k)].id)
         << "<span class=\"course-title\">" << labels.shortCourses[static_cast<size_t>(k)]
         << "</span></th>";
  page << "<th>合格/挑戦</th><th>平均</th></tr></thead>\n<tbody>\n";
  std::vector<Totals> perCourse(courses.size());
  const int columns = static_cast<int>(courses.size()) + 3;
  for (size_t c : classes) {
    page << "<tr class=\"class-row\"><th colspan=\"" << columns << "\">" << labels.classes[c]
         << "</th></tr>\n";
    auto [from, to] = StudentsOfClass(report, c);
    for (size_t i = from; i < to; ++i) {
      const Student& student = report.students[i];
      page << "<tr class=\"student-row\" data-student=\"" << labels.students[i]
           << "\" data-class=\"" << student.classIndex << "\"><th>" << labels.students[i]
           << "</th>";
      Totals own;
      for (size_t j = 0; j < courses.size(); ++j) {
        const StudentCourse* sc = student.Course(courses[j]);
        WriteClassCell(page, report.courses[static_cast<size_t>(courses[j])], sc);
        if (!sc) continue;
        own.Add(*sc);
        perCourse[j].Add(*sc);
      }
      WriteTotalsCells(page, own);
      page << "</tr>\n";
    }
  }
  page << "</tbody><tfoot><tr class=\"passed-row\"><th>合格/挑戦</th>";
  for (size_t j = 0; j < courses.size(); ++j)
    page << "<td class=\"num\" data-course=\""
         << HtmlEscaped(report.courses[static_cast<size_t>(courses[j])].id) << "\" data-passed=\""
         << perCourse[j].passed << "\" data-tried=\"" << perCourse[j].tried << "\">"
         << perCourse[j].passed << "/" << perCourse[j].tried << "</td>";
  page << "<td></td><td></td></tr><tr class=\"average-row\"><th>平均</th>";
  for (size_t j = 0; j < courses.size(); ++j)
    page << "<td class=\"num\" data-course=\""
         << HtmlEscaped(report.courses[static_cast<size_t>(courses[j])].id) << "\" data-average=\""
         << perCourse[j].Average() << "\">" << perCourse[j].Average() << "</td>";
  page << "<td></td><td></td></tr></tfoot></table>\n<ol class=\"legend\">";
  for (int k : courses)
    page << "<li value=\"" << report.courses[static_cast<size_t>(k)].number << "\">"
         << labels.courses[static_cast<size_t>(k)] << "</li>";
  page << "</ol>\n";
}

// The class tables of `classes`: one for each set of classes with the same courses.
void WriteClassTable(Page& page, const ClassReport& report, const PageLabels& labels,
    const std::vector<size_t>& classes) {
  std::vector<std::vector<size_t>> groups;
  for (size_t c : classes) {
    auto same = [&](const std::vector<size_t>& g) {
      return report.classes[g.front()].courses == report.classes[c].courses;
    };
    auto group = std::find_if(groups.begin(), groups.end(), same);
    if (group == groups.end())
      groups.push_back({c});
    else
      group->push_back(c);
  }
  page << "<section id=\"class-table\"><h2 class=\"first\">クラス一覧表</h2>\n";
  for (const std::vector<size_t>& group : groups) {
    if (groups.size() > 1) {
      page << "<h3 class=\"grid-classes\">";
      for (size_t c : group) page << (c == group.front() ? "" : "・") << labels.classes[c];
      page << "</h3>\n";
    }
    WriteGridTable(page, report, labels, group, report.classes[group.front()].courses);
  }
  page << "<p class=\"definition\">各欄: 最新の記録の正解率、メインメニューと同じ印（◎ "
          "100点合格、○ 合格、× 不合格）、"
          "残っている記録の回数。</p></section>\n";
}

std::string MissedQuestions(const StudentCourse& c) {
  std::string list;
  // Position q holds question q + 1, and a blank is a question not asked, not a miss: "oxx o"
  // gives "2, 3".
  for (size_t q = 0; q < c.latestResults.size(); ++q)
    if (c.latestResults[q] == 'x') list += (list.empty() ? "" : ", ") + std::to_string(q + 1);
  return list.empty() ? "なし" : list;
}

// Student i's section. Runs in several threads at once: it converts no text.
void WriteStudent(Page& page, const ClassReport& report, const PageLabels& labels, size_t i) {
  const Student& student = report.students[i];
  const ClassInfo& info = report.classes[static_cast<size_t>(student.classIndex)];
  page << "<article class=\"student\" data-student=\"" << labels.students[i] << "\" data-class=\""
       << student.classIndex << "\"><h3>" << labels.students[i] << " <small>"
       << labels.classes[static_cast<size_t>(student.classIndex)]
       << "</small></h3>\n<table><thead><tr><th>コース</th><th>回数</th><th>推移</th><th>最新</th>"
          "<th>所要時間（古い順）</th><th>最新で間違えた問題</th></tr></thead><tbody>\n";
  int totalSeconds = 0;
  for (const StudentCourse& c : student.courses) {
    const ReportCourse& course = report.courses[static_cast<size_t>(c.course)];
    std::string times;
    for (const Attempt& a : c.kept) {
      times += (times.empty() ? "" : ", ") + Duration(a.Duration());
      totalSeconds += std::max(a.Duration(), 0);
    }
    page << "<tr data-course=\"" << HtmlEscaped(course.id) << "\" data-attempts=\""
         << static_cast<int>(c.kept.size()) << "\"><td>" << HtmlEscaped(course.id) << " "
         << labels.courses[static_cast<size_t>(c.course)] << "</td><td class=\"num\">"
         << static_cast<int>(c.kept.size());
    if (c.allAttempts > static_cast<int>(c.kept.size()))
      page << "<br><small>（全 " << c.allAttempts << " 回）</small>";
    page << "</td><td>" << AttemptChartSvg(c.kept, info.passMark) << "</td><td class=\"num "
         << (Passed(c) ? "pass" : "fail") << "\">" << c.Latest().percent << "% " << MarkOf(c)
         << "</td><td class=\"times\">" << times << "</td><td class=\"missed\">"
         << MissedQuestions(c) << "</td></tr>\n";
  }
  page << "</tbody></table><p class=\"meta\">学習時間の合計 <span class=\"total-time\" "
          "data-seconds=\""
       << totalSeconds << "\">" << Duration(totalSeconds) << "</span></p></article>\n";
}

// The sections of students [first, last), the bulk of the page: batches of students, each batch
// made by several threads and written in order.
void WriteStudents(
    Page& page, const ClassReport& report, const PageLabels& labels, size_t first, size_t last) {
  constexpr size_t kBatch = 512;
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  page << "<section id=\"students\"><h2>生徒別の成績</h2>\n";
  for (size_t from = first; from < last; from += kBatch) {
    const size_t count = std::min(kBatch, last - from);
    std::vector<std::string> parts(threads);
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        Page part(nullptr);
        for (size_t i = from + count * t / threads; i < from + count * (t + 1) / threads; ++i)
          WriteStudent(part, report, labels, i);
        parts[t] = part.Take();
      });
    for (std::thread& worker : workers) worker.join();
    for (const std::string& part : parts) page << part;
  }
  page << "</section>\n";
}

// Falls back to the question's number when the problem file gave no text, be it a lecture, an
// unreadable file, one read only in part or a question without readable text.
std::string QuestionText(const ReportCourse& course, int question) {
  size_t i = static_cast<size_t>(question - 1);
  if (i < course.questions.size() && !course.questions[i].empty()) return Text(course.questions[i]);
  return "問題 " + std::to_string(question);
}

// Leaves the data attribute empty for a missing value, while the visible cell shows a dash.
std::string Optional(const std::optional<double>& value, int decimals) {
  return value ? Fixed(*value, decimals) : "";
}

void WriteItemRow(
    Page& page, const ReportCourse& course, const ItemFigures& item, bool withMissed) {
  page << "<tr data-question=\"" << item.question << "\" data-asked=\"" << item.asked
       << "\" data-correct=\"" << item.correct << "\" data-facility=\""
       << Optional(item.facility, 3) << "\" data-discrimination=\""
       << Optional(item.discrimination, 3) << "\"><td class=\"num\">" << item.question << "</td>";
  if (withMissed) page << "<td class=\"num\">" << item.Missed() << "</td>";
  page << "<td class=\"num\">" << item.asked << "</td><td class=\"num\">"
       << (item.facility ? Percent(*item.facility * 100) + "%" : "—") << "</td><td class=\"num\">"
       << (item.discrimination ? Fixed(*item.discrimination, 2) : "—")
       << "</td><td class=\"qtext\">" << QuestionText(course, item.question) << "</td></tr>\n";
}

void WriteCourse(Page& page, const ClassReport& report, int k) {
  const ReportCourse& course = report.courses[static_cast<size_t>(k)];
  CourseAnalysis analysis = AnalyseCourse(report, k);
  page << "<article class=\"course\" data-course=\"" << HtmlEscaped(course.id)
       << "\" data-students=\"" << analysis.students << "\"><h3>" << HtmlEscaped(course.id) << " "
       << CourseLabel(course) << "</h3>\n"
       << "<p class=\"meta\">対象 " << analysis.students
       << " 人（各生徒の最新の記録）　上位・下位 各 " << analysis.thirdSize << " 人</p>\n";
  if (!course.problemNote.empty())
    page << "<p class=\"note\">問題文を読めません: " << HtmlEscaped(course.problemNote)
         << "（問題は番号で示します）</p>\n";
  if (analysis.students == 0) {
    page << "<p>この期間の記録はありません。</p></article>\n";
    return;
  }
  page << "<h4>間違いの多い問題</h4>\n";
  if (analysis.mostMissed.empty()) {
    page << "<p class=\"most-missed-none\">間違えた問題はありません。</p>\n";
  } else {
    page << "<table "
            "class=\"most-missed\"><thead><tr><th>問題</th><th>間違えた人数</th><th>出題人数</th>"
            "<th>正答率</th><th>識別力</th><th>問題文</th></tr></thead><tbody>\n";
    for (int q : analysis.mostMissed)
      WriteItemRow(page, course, analysis.items[static_cast<size_t>(q - 1)], true);
    page << "</tbody></table>\n";
  }
  page << "<h4>全問題</h4>\n<table "
          "class=\"items\"><thead><tr><th>問題</th><th>出題人数</th><th>正答率</th>"
          "<th>識別力</th><th>問題文</th></tr></thead><tbody>\n";
  for (const ItemFigures& item : analysis.items) WriteItemRow(page, course, item, false);
  page << "</tbody></table></article>\n";
}

void WriteCourses(Page& page, const ClassReport& report) {
  page << "<section id=\"courses\"><h2>コース別の問題分析</h2>\n";
  for (size_t k = 0; k < report.courses.size(); ++k) WriteCourse(page, report, static_cast<int>(k));
  page << "</section>\n";
}

void WriteDefinitions(Page& page) {
  page << "<footer class=\"definition\"><p>正答率: "
          "その問題を出題された生徒のうち、正解した生徒の割合"
          "（各生徒の最新の記録。出題されなかった問題は数えません）。</p>"
          "<p>識別力: コースの得点（最新の正解率）の順に並べた上位 1/3 の正答率から下位 1/3 "
          "の正答率を"
          "引いた値（各 1/3 は人数を 3 で割った切り捨て。1/3 "
          "の境目に同点の生徒がいるときは、その生徒たちが残りの枠を等分して数えます。たとえば最後の"
          " 1 枠を 2 人で争うときは各 0.5 人）。-1 から +1 の値で、"
          "大きいほど得点の高い生徒ほど正解している問題です。3 "
          "人未満のときや、上位・下位に出題された生徒が"
          "いないときは — です。</p></footer>\n";
}

}  // namespace

PageLabels::PageLabels(const ClassReport& report) {
  for (const ReportCourse& course : report.courses) {
    courses.push_back(CourseLabel(course));
    shortCourses.push_back(ShortCourseLabel(course));
  }
  for (const ClassInfo& c : report.classes) classes.push_back(Text(c.label));
  for (const Student& student : report.students) students.push_back(Text(student.name));
}

HtmlReport::HtmlReport(const ClassReport& report, std::string generatedAt)
    : report_(report), generatedAt_(std::move(generatedAt)), labels_(report) {}

namespace {
std::vector<size_t> EveryClass(const ClassReport& report) {
  std::vector<size_t> classes(report.classes.size());
  for (size_t k = 0; k < classes.size(); ++k) classes[k] = k;
  return classes;
}
}  // namespace

void HtmlReport::WritePage(std::FILE* out, bool withStudents) const {
  Page page(out);
  WriteHead(page);
  const std::vector<size_t> classes = EveryClass(report_);
  WriteHeader(page, report_, labels_, generatedAt_, {classes});
  WriteClassTable(page, report_, labels_, classes);
  if (withStudents) WriteStudents(page, report_, labels_, 0, report_.students.size());
  WriteCourses(page, report_);
  WriteDefinitions(page);
  page << "</body></html>\n";
}

void HtmlReport::WriteIndex(std::FILE* out, const std::vector<std::string>& classPages) const {
  Page page(out);
  WriteHead(page);
  WriteHeader(page, report_, labels_, generatedAt_, {EveryClass(report_), &classPages});
  page << "<p "
          "class=\"meta\">各クラスの一覧表と生徒別の成績は、クラス名から開くページにあります。</"
          "p>\n";
  WriteCourses(page, report_);
  WriteDefinitions(page);
  page << "</body></html>\n";
}

void HtmlReport::WriteClassPage(std::FILE* out, size_t k, const std::string& indexPage) const {
  Page page(out);
  WriteHead(page);
  page << "<nav><a href=\"" << HtmlEscaped(indexPage) << "\">← 全クラスと問題分析</a></nav>\n";
  WriteHeader(page, report_, labels_, generatedAt_, {{k}});
  WriteClassTable(page, report_, labels_, {k});
  auto [first, last] = StudentsOfClass(report_, k);
  WriteStudents(page, report_, labels_, first, last);
  page << "</body></html>\n";
}

}  // namespace report
