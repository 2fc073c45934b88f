#include "tools/pavoweb/teacher_console.h"

#include <algorithm>
#include <ctime>

#include "lesson/grade_record.h"
#include "platform/sjis.h"
#include "tools/pavoreport/course_directory.h"
#include "tools/pavoreport/report_error.h"
#include "tools/pavoweb/access.h"
#include "tools/pavoweb/class_files.h"
#include "tools/pavoweb/course_upload.h"
#include "tools/pavoweb/grade_admin.h"
#include "tools/pavoweb/secret.h"
#include "tools/pavoweb/sign_in.h"
#include "tools/pavoweb/web_forms.h"

namespace pavoweb {
namespace {

// The report page carries its styles and charts inline, and nothing else.
constexpr const char* kReportPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; img-src data:; frame-ancestors 'none'";

// One request of the signed-in teacher (kept whole: a hash may answer it later).
struct Action {
  ClassState& state;
  Request request;
  std::string address;
  Reply reply;
  WebSession session;
  FormFields form;

  std::string Console() const { return state.settings.basePath + "teacher"; }
  std::string Hidden() const {
    return "<input type=\"hidden\" name=\"form\" value=\"" + session.formToken + "\">";
  }
  std::string FormStart(const char* action) const {
    return "<form method=\"post\" class=\"inline\" action=\"" + Console() + "/" + action + "\">" +
           Hidden();
  }
  void Page(http::status status, const std::string& title, const std::string& html) const {
    reply(PageAnswer(request, status, state.settings.basePath, title,
        html + "<p><a href=\"" + Console() + "\">先生の画面に戻る</a></p>\n"));
  }
  void Done(const std::string& logText, const std::string& html) const {
    state.Log(address, "teacher: " + logText);
    Page(http::status::ok, "できました", html);
  }
  void Refused(const std::string& text) const {
    Page(http::status::bad_request, "できませんでした",
        "<p class=\"message\">" + HtmlEscaped(text) + "</p>");
  }
};

std::string Field(const FormFields& form, const char* name) {
  auto it = form.find(name);
  return it == form.end() ? "" : it->second;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? ""
                                    : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string TimeOfDay(std::chrono::system_clock::time_point t) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

// --- The console page ------------------------------------------------------------------------

std::string WorkingSection(const Action& a) {
  std::vector<WorkingSession> working =
      a.state.working ? a.state.working() : std::vector<WorkingSession>{};
  std::string html =
      "<section id=\"working\"><h2>学習中 (" + std::to_string(working.size()) + " 人)</h2>";
  if (working.empty()) return html + "<p>いま学習している人はいません。</p></section>\n";
  html += "<table><tr><th>生徒</th><th>アドレス</th><th>開始</th><th>コース</th><th>問題</th></tr>";
  for (const WorkingSession& w : working)
    html += "<tr><td>" + HtmlEscaped(w.student.empty() ? "(名簿から選択)" : w.student) +
            "</td><td>" + HtmlEscaped(w.address) + "</td><td>" + TimeOfDay(w.since) + "</td><td>" +
            (w.course > 0 ? std::to_string(w.course) : "メニュー") + "</td><td>" +
            (w.question > 0 ? std::to_string(w.question) : "") + "</td></tr>";
  return html + "</table></section>\n";
}

std::string GradesSection(const Action& a) {
  const std::string c = a.Console();
  return "<section id=\"grades\"><h2>成績</h2><ul>"
         "<li><a href=\"" +
         c +
         "/report\">クラスの成績表</a></li>"
         "<li><a href=\"" +
         c +
         "/grades.csv\">成績の表 (CSV)</a></li>"
         "<li><a href=\"" +
         c +
         "/grades.tar\">成績ファイルの控え (SEITODB.DBF と SEITODB.NDX)</a></li>"
         "</ul></section>\n";
}

// The class list's students, then those the grade table holds besides.
std::vector<std::pair<std::string, bool>> AllStudents(const ClassState& state, std::string& note) {
  std::vector<std::pair<std::string, bool>> all;
  for (const ClassStudent& s : state.students) all.emplace_back(s.name, true);
  try {
    for (const std::string& name : GradeTableStudents(state.settings.courseDir))
      if (!state.FindStudent(name)) all.emplace_back(name, false);
  } catch (const GradeTableError& e) {
    note = e.what();
  }
  return all;
}

std::string StudentRow(const Action& a, const std::string& name, bool listed) {
  const std::string hiddenName =
      "<input type=\"hidden\" name=\"name\" value=\"" + HtmlEscaped(name) + "\">";
  std::string row = "<tr><td>" + HtmlEscaped(name) + (listed ? "" : " (名簿になし)") + "</td><td>";
  row += a.FormStart("rename") + hiddenName +
         "<input name=\"to\" aria-label=\"新しい氏名\" placeholder=\"新しい氏名\" maxlength=\"30\" "
         "required>"
         "<button type=\"submit\">名前を変える</button></form> ";
  if (listed)
    row += a.FormStart("passcode") + hiddenName +
           "<input name=\"passcode\" type=\"password\" aria-label=\"新しいパスコード\" "
           "placeholder=\"新しいパスコード\" "
           "autocomplete=\"new-password\" required><button "
           "type=\"submit\">パスコードを変える</button></form> ";
  row += "<a href=\"" + a.Console() + "/remove?name=" + UrlEncoded(name) +
         "\">削除する…</a></td></tr>";
  return row;
}

std::string StudentsSection(const Action& a) {
  std::string note;
  auto all = AllStudents(a.state, note);
  std::string html =
      "<section id=\"students\"><h2>生徒 (" + std::to_string(all.size()) + " 人)</h2>";
  if (!note.empty()) html += "<p class=\"message\">" + HtmlEscaped(note) + "</p>";
  html += "<table>";
  for (const auto& [name, listed] : all) html += StudentRow(a, name, listed);
  html += "</table><h3>生徒を加える</h3>" + a.FormStart("add") +
          "<label>氏名 <input name=\"name\" maxlength=\"30\" required></label>"
          "<label>パスコード <input name=\"passcode\" type=\"password\" "
          "autocomplete=\"new-password\" required></label>"
          "<button type=\"submit\">加える</button></form>"
          "<h3>名簿 (CSV: 氏名, パスコード) を読み込む</h3>"
          "<form method=\"post\" enctype=\"multipart/form-data\" action=\"" +
          a.Console() + "/classlist\">" + a.Hidden() +
          "<input type=\"file\" name=\"list\" accept=\".csv,text/csv\" required> "
          "<button type=\"submit\">読み込む</button></form></section>\n";
  return html;
}

std::string CoursesSection(const Action& a) {
  return "<section id=\"courses\"><h2>コース</h2>"
         "<p>表計算の CSV (1 行に 1 問) かコースの原稿 (.txt) "
         "を読み込み、検査してから入れ替えます。"
         "誤りがあるときは何も変わりません。そのコースで学習中の人がいるときは入れ替えられません。"
         "ファイルは 64 KiB までです。</p>"
         "<form method=\"post\" enctype=\"multipart/form-data\" action=\"" +
         a.Console() + "/course\">" + a.Hidden() +
         "<label>コースのファイル名 (PAVO.TIT の名前、または新しい名前) <input name=\"base\" "
         "maxlength=\"8\" "
         "pattern=\"[A-Za-z0-9_\\-]{1,8}\" required></label> "
         "<label>問題の種類 (新しいコース) <select name=\"type\"><option value=\"1\">1 "
         "記述</option>"
         "<option value=\"2\">2 選択</option><option value=\"3\">3 和訳</option>"
         "<option value=\"5\">5 スペリング</option><option value=\"6\">6 "
         "欠けた文字</option></select></label> "
         "<label>ファイルの種類 <select name=\"kind\"><option value=\"sheet\">表計算 (CSV)</option>"
         "<option value=\"source\">原稿 (.txt)</option></select></label> "
         "<input type=\"file\" name=\"course\" accept=\".csv,.txt,text/csv,text/plain\" required> "
         "<button type=\"submit\">検査して入れる</button></form></section>\n";
}

void ConsolePage(const Action& a) {
  std::string html;
  if (!a.state.HasClassList())
    html +=
        "<p class=\"warning\" id=\"no-class-list\">名簿がありません: "
        "どの生徒も、ほかの生徒の名前で学習したり"
        "成績を見たりできます。生徒を加えるか名簿を読み込んで下さい。</p>\n";
  html += WorkingSection(a) + GradesSection(a) + CoursesSection(a) + StudentsSection(a);
  html += "<form method=\"post\" action=\"" + a.Console() + "/signout\">" + a.Hidden() +
          "<button type=\"submit\">先生の画面を閉じる</button></form>\n";
  a.reply(PageAnswer(a.request, http::status::ok, a.state.settings.basePath, "先生の画面", html));
}

// --- Downloads -------------------------------------------------------------------------------

void Download(const Action& a, std::string_view path) {
  try {
    if (path == "teacher/report") {
      Response page = Answer(a.request, http::status::ok, "text/html; charset=utf-8",
          ClassReportPage(a.state.settings));
      page.set("Content-Security-Policy", kReportPolicy);
      a.state.Log(a.address, "teacher: class report");
      return a.reply(std::move(page));
    }
    if (path == "teacher/grades.csv") {
      a.state.Log(a.address, "teacher: grades CSV downloaded");
      return a.reply(DownloadAnswer(
          a.request, "text/csv; charset=utf-8", "grades.csv", ClassReportCsv(a.state.settings)));
    }
    a.state.Log(a.address, "teacher: grade table copy downloaded");
    a.reply(DownloadAnswer(a.request, "application/x-tar", "grades.tar",
        GradeTableArchive(a.state.settings.courseDir)));
  } catch (const GradeTableError& e) {
    a.Refused(e.what());
  }
}

// --- Changes ---------------------------------------------------------------------------------

// Saves the class list; on failure the change is taken back (undo) and refused.
bool Saved(const Action& a, const std::function<void()>& undo) {
  std::string error;
  if (a.state.SaveClassList(error)) return true;
  undo();
  a.Refused("名簿 " + a.state.settings.classListPath + " を書けません (" + error + ")");
  return false;
}

// Hashes the passcode on the slow-work threads, then hands the hash to then.
void WithHash(
    const Action& a, const std::string& passcode, std::function<void(const std::string&)> then) {
  if (auto problem = PasscodeProblem(passcode)) return a.Refused(*problem);
  if (!a.state.slow.Run<std::string>([passcode] { return HashSecret(passcode); }, std::move(then)))
    a.Refused("混み合っています。少し待ってからもう一度どうぞ。");
}

void Add(const Action& a) {
  const std::string name = Trim(Field(a.form, "name"));
  if (auto problem = NameProblem(name)) return a.Refused(*problem);
  if (a.state.FindStudent(name)) return a.Refused("\"" + name + "\" は名簿にあります");
  WithHash(a, Field(a.form, "passcode"), [a, name](const std::string& hash) {
    if (a.state.FindStudent(name)) return a.Refused("\"" + name + "\" は名簿にあります");
    a.state.students.push_back({name, hash});
    if (!Saved(a, [&] { a.state.students.pop_back(); })) return;
    a.Done("added \"" + name + "\"", "<p>" + HtmlEscaped(name) + " さんを名簿に加えました。</p>");
  });
}

void ResetPasscode(const Action& a) {
  const std::string name = Field(a.form, "name");
  if (!a.state.FindStudent(name)) return a.Refused("\"" + name + "\" は名簿にありません");
  WithHash(a, Field(a.form, "passcode"), [a, name](const std::string& hash) {
    auto it = std::find_if(a.state.students.begin(), a.state.students.end(),
        [&](const ClassStudent& s) { return SameStudent(s.name, name); });
    if (it == a.state.students.end()) return a.Refused("\"" + name + "\" は名簿にありません");
    const std::string before = it->passcodeHash;
    it->passcodeHash = hash;
    if (!Saved(a, [&] { it->passcodeHash = before; })) return;
    a.state.sessions.CloseStudent(name);
    a.Done("new passcode for \"" + name + "\"",
        "<p>" + HtmlEscaped(name) + " さんのパスコードを変えました。</p>");
  });
}

void Rename(const Action& a) {
  const std::string from = Field(a.form, "name"), to = Trim(Field(a.form, "to"));
  if (auto problem = NameProblem(to)) return a.Refused(*problem);
  if (a.state.FindStudent(to) || SameStudent(from, to))
    return a.Refused("\"" + to + "\" は名簿にあります");
  if (NameProblem(from)) return a.Refused("名前を変える生徒がいません");
  const bool listed = a.state.FindStudent(from) != nullptr;
  const auto before = a.state.students;
  for (ClassStudent& s : a.state.students)
    if (SameStudent(s.name, from)) s.name = to;
  if (listed && !Saved(a, [&] { a.state.students = before; })) return;
  try {
    const int records = RenameStudentRecords(a.state.settings.courseDir, from, to);
    if (!listed && records == 0) return a.Refused("\"" + from + "\" という生徒はいません");
    a.state.sessions.CloseStudent(from);
    a.Done("renamed \"" + from + "\" to \"" + to + "\" (" + std::to_string(records) + " records)",
        "<p>" + HtmlEscaped(from) + " さんを " + HtmlEscaped(to) + " さんにしました (成績 " +
            std::to_string(records) + " 件)。</p>");
  } catch (const GradeTableError& e) {
    a.state.students = before;  // the records kept their name
    std::string ignored;
    if (listed) a.state.SaveClassList(ignored);
    a.Refused(e.what());
  }
}

std::string RecordLines(const std::vector<cai::GradeRecord>& records) {
  std::string html = "<table><tr><th>コース</th><th>日付</th><th>開始</th><th>正解率</th></tr>";
  for (const cai::GradeRecord& r : records)
    html += "<tr><td>" + HtmlEscaped(r.Id()) + "</td><td>" + HtmlEscaped(r.Date()) + "</td><td>" +
            HtmlEscaped(r.StartTime()) + "</td><td>" +
            std::to_string(cai::ResultPercentage(r.ResultBytes())) + "%</td></tr>";
  return html + "</table>";
}

void ConfirmRemoval(const Action& a) {
  const std::string name = UrlDecoded(QueryValue(a.request.target(), "name")).value_or("");
  const std::string shown = HtmlEscaped(name);
  try {
    auto records = StudentRecords(a.state.settings.courseDir, name);
    a.Page(http::status::ok, "削除の確認",
        "<p>" + shown + " さんを削除します。名簿から消え、次の成績 " +
            std::to_string(records.size()) + " 件がすべてなくなります。元には戻せません。</p>" +
            RecordLines(records) + a.FormStart("remove") +
            "<input type=\"hidden\" name=\"name\" value=\"" + shown +
            "\">"
            "<button type=\"submit\" name=\"confirm\" value=\"yes\">" +
            shown + " さんを削除する</button></form>");
  } catch (const GradeTableError& e) {
    a.Refused(e.what());
  }
}

void Remove(const Action& a) {
  const std::string name = Field(a.form, "name");
  if (Field(a.form, "confirm") != "yes" || NameProblem(name))
    return a.Refused("削除は確認の画面からどうぞ");
  try {
    const int records = RemoveStudentRecords(a.state.settings.courseDir, name);
    const auto before = a.state.students;
    std::erase_if(
        a.state.students, [&](const ClassStudent& s) { return SameStudent(s.name, name); });
    if (before.size() != a.state.students.size() && !Saved(a, [&] { a.state.students = before; }))
      return;
    a.state.sessions.CloseStudent(name);
    a.Done("removed \"" + name + "\" (" + std::to_string(records) + " records)",
        "<p>" + HtmlEscaped(name) + " さんを削除しました (成績 " + std::to_string(records) +
            " 件)。</p>");
  } catch (const GradeTableError& e) {
    a.Refused(e.what());
  }
}

void LoadClassList(const Action& a) {
  std::string bytes = Field(a.form, "list");
  bool started = a.state.slow.Run<ClassListRead>([bytes] { return ReadClassList(bytes); },
      [a](ClassListRead list) {
        if (!list.problems.empty())
          return a.Page(http::status::bad_request, "名簿を読み込めませんでした",
              "<p>次の行を直してから、もう一度読み込んで下さい。名簿は前のままです。</p><pre "
              "class=\"message\">" +
                  HtmlEscaped(ProblemLines("名簿", list.problems)) + "</pre>");
        const auto before = a.state.students;
        a.state.students = list.students;
        if (!Saved(a, [&] { a.state.students = before; })) return;
        for (const ClassStudent& s : before) a.state.sessions.CloseStudent(s.name);
        a.Done("class list loaded (" + std::to_string(list.students.size()) + " students)",
            "<p>名簿を読み込みました (" + std::to_string(list.students.size()) + " 人)。</p>");
      });
  if (!started) a.Refused("混み合っています。少し待ってからもう一度どうぞ。");
}

bool SameBaseName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
             [](unsigned char x, unsigned char y) { return std::toupper(x) == std::toupper(y); });
}

// The course of that base name in the title file, or none.
std::optional<report::CourseInfo> TitledCourse(
    const ClassSettings& settings, const std::string& base) {
  for (const report::CourseInfo& c :
      report::ReadCourseDirectory(settings.courseDir, settings.configFile).courses)
    if (SameBaseName(c.baseName, base)) return c;
  return std::nullopt;
}

bool LessonRunning(const Action& a, int courseNumber) {
  if (!a.state.working) return false;
  for (const WorkingSession& w : a.state.working())
    if (w.course == courseNumber) return true;
  return false;
}

std::optional<cai::QuestionType> UploadType(const std::string& text) {
  if (text != "1" && text != "2" && text != "3" && text != "5" && text != "6") return std::nullopt;
  return static_cast<cai::QuestionType>(text[0] - '0');
}

void UploadCourse(const Action& a) {
  const std::string base = Trim(Field(a.form, "base"));
  a.state.Log(a.address, "teacher: course upload for \"" + base + "\"");
  if (auto problem = CourseNameProblem(base)) return a.Refused(*problem);
  std::optional<cai::QuestionType> type = UploadType(Field(a.form, "type"));
  std::string name = base;
  try {
    if (auto titled = TitledCourse(a.state.settings, base)) {
      if (LessonRunning(a, titled->number))
        return a.Refused(
            "コース " + base + " で学習中の人がいます。学習が終わってからもう一度どうぞ。");
      if (titled->type == cai::kLecture) return a.Refused("講義のコースは読み込めません");
      type = static_cast<cai::QuestionType>(titled->type);
      name = titled->baseName;
    }
  } catch (const report::ReportError& e) {
    return a.Refused(e.what());
  }
  if (!type) return a.Refused("問題の種類は 1, 2, 3, 5, 6 のどれかです");
  const CourseUpload upload = BuildAndInstall(a.state.settings.courseDir, name, *type,
      Field(a.form, "course"), Field(a.form, "kind") != "source");
  const std::string messages =
      upload.issues.empty()
          ? ""
          : "<pre class=\"message\">" + HtmlEscaped(IssueLines(upload.issues)) + "</pre>";
  if (!upload.writeFailure.empty())
    return a.Refused(upload.writeFailure + " を書けません。コースは前のままです。");
  if (!upload.installed)
    return a.Page(http::status::bad_request, "コースを入れられませんでした",
        "<p>次の行を直してから、もう一度読み込んで下さい。コースは前のままです。</p>" + messages);
  a.Done("course " + name + " installed (" + std::to_string(upload.questions) + " questions)",
      "<p>コース " + HtmlEscaped(name) + " を入れました (" + std::to_string(upload.questions) +
          " 問)。</p>" + messages);
}

}  // namespace

void AnswerConsole(ClassState& state, const Request& request, std::string_view path,
    const std::string& address, const Reply& reply) {
  if (state.teacherPasswordHash.empty())
    return reply(PageAnswer(request, http::status::forbidden, state.settings.basePath,
        "先生の画面は閉じています",
        "<p>先生のパスワードがまだありません。サーバーのコンピューターで "
        "<code>pavoweb passwd</code> を使って設定して下さい。</p>"));
  auto session = TeacherSession(state, request);
  if (!session) {
    const http::status status = path == "teacher" ? http::status::ok : http::status::unauthorized;
    return reply(TeacherSignInPage(state, request, status, ""));
  }
  Action a{state, request, address, reply, *session, {}};
  if (request.method() != http::verb::post) {
    if (path == "teacher") return ConsolePage(a);
    if (path == "teacher/report" || path == "teacher/grades.csv" || path == "teacher/grades.tar")
      return Download(a, path);
    if (path == "teacher/remove") return ConfirmRemoval(a);
    return a.Page(http::status::not_found, "ありません", "<p>そのページはありません。</p>");
  }
  auto form = PostedForm(request);
  if (!form || !SameSecret(Field(*form, "form"), session->formToken)) {
    state.Log(address, "teacher: a form without the session's token refused");
    return a.Page(http::status::forbidden, "できませんでした",
        "<p class=\"message\">このページを開き直してからもう一度どうぞ。</p>");
  }
  a.form = std::move(*form);
  if (path == "teacher/add") return Add(a);
  if (path == "teacher/passcode") return ResetPasscode(a);
  if (path == "teacher/rename") return Rename(a);
  if (path == "teacher/remove") return Remove(a);
  if (path == "teacher/classlist") return LoadClassList(a);
  if (path == "teacher/course") return UploadCourse(a);
  a.Page(http::status::not_found, "ありません", "<p>そのページはありません。</p>");
}

}  // namespace pavoweb
