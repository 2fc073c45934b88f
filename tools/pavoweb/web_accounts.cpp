#include "tools/pavoweb/web_accounts.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "tools/pavoweb/access.h"
#include "tools/pavoweb/secret.h"
#include "tools/pavoweb/sign_in.h"
#include "tools/pavoweb/teacher_console.h"

namespace pavoweb {
namespace {

// The sign-in and console pages share one small style sheet (the page's own is the drill's).
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1em auto;max-width:60em;padding:0 1em;line-height:1.5}"
    "label{display:block;margin:.5em 0}input{font-size:1.1em;max-width:100%}"
    "button{font-size:1.1em;margin:.3em 0;padding:.2em 1em}"
    ".message{background:#fee;border:1px solid #c00;padding:.5em}"
    ".warning{background:#ffd;border:1px solid #a80;padding:.5em}"
    "table{border-collapse:collapse}td,th{border:1px solid #999;padding:.2em .5em;text-align:left}"
    "form.inline{display:inline}section{margin:1.5em 0}";

// What tells that the class list's file changed: its inode, modification time and size.
std::string FileStamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_size);
}

std::vector<ClassStudent> LoadClassList(const std::string& path) {
  std::string bytes;
  if (!ReadFileContents(path, bytes)) return {};
  ClassListRead list = ReadClassList(bytes);
  if (!list.problems.empty())
    throw std::runtime_error("the class list is not used:\n" + ProblemLines(path, list.problems));
  std::string error;
  if (list.hadPlainPasscodes && !ReplaceFileContents(path, ClassListCsv(list.students), error))
    throw std::runtime_error(path + ": the passcodes cannot be stored hashed (" + error + ")");
  return list.students;
}

}  // namespace

std::string ReadTeacherPassword(const std::string& path) {
  std::string bytes;
  if (!ReadFileContents(path, bytes)) return "";
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
  return LooksHashed(bytes) ? bytes : "";
}

const ClassStudent* ClassState::FindStudent(std::string_view name) const {
  const std::string wanted(name);
  const size_t first = wanted.find_first_not_of(" \t");
  if (first == std::string::npos || NameProblem(wanted.substr(first))) return nullptr;
  for (const ClassStudent& s : students)
    if (SameStudent(s.name, wanted.substr(first))) return &s;
  return nullptr;
}

bool ClassState::SaveClassList(std::string& error) {
  if (!ReplaceFileContents(settings.classListPath, ClassListCsv(students), error)) return false;
  classListStamp = FileStamp(settings.classListPath);
  return true;
}

void ClassState::RefreshClassList() {
  const std::string stamp = FileStamp(settings.classListPath);
  if (stamp == classListStamp) return;
  if (stamp.empty()) {
    if (HasClassList())
      Log("-", settings.classListPath + " is gone; the class list read before stays in use");
    classListStamp = stamp;
    return;
  }
  try {
    const std::vector<ClassStudent> before = students;
    students = LoadClassList(settings.classListPath);
    for (const ClassStudent& s : before)
      if (!FindStudent(s.name))
        sessions.CloseStudent(s.name);  // removed elsewhere: her sessions end
    Log("-", "class list read again (" + std::to_string(students.size()) + " students)");
  } catch (const std::runtime_error& e) {
    Log("-", std::string(e.what()) + "the class list read before stays in use");
  }
  classListStamp = FileStamp(settings.classListPath);
}

void ClassState::Log(const std::string& address, const std::string& text) const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(stderr, "pavoweb: %s %s %s: %s\n", stamp, settings.basePath.c_str(), address.c_str(),
      text.c_str());
}

WebAccounts::WebAccounts(net::io_context& io, ClassSettings settings)
    : state_(io, std::move(settings)) {
  state_.students = LoadClassList(state_.settings.classListPath);
  state_.classListStamp = FileStamp(state_.settings.classListPath);
  state_.teacherPasswordHash = ReadTeacherPassword(state_.settings.teacherPasswordPath);
  if (!state_.HasClassList())
    state_.Log("-", "no class list (" + state_.settings.classListPath +
                        "): any student can act as any other in the drill's roster");
  if (state_.teacherPasswordHash.empty())
    state_.Log("-", "the teacher's console is closed: no password in " +
                        state_.settings.teacherPasswordPath + " (pavoweb passwd sets one)");
}

bool WebAccounts::Owns(std::string_view path) const {
  std::string_view base = state_.settings.basePath;
  if (!path.starts_with(base)) return false;
  path.remove_prefix(base.size());
  return path == "signin" || path == "signout" || path == "accounts.css" || path == "teacher" ||
         path.starts_with("teacher/");
}

void WebAccounts::Respond(const Request& request, const Client& client, const Reply& plainReply) {
  const std::string& address = client.address;
  const Reply reply = !client.https ? plainReply : [plainReply](Response answer) {
    auto cookie = answer.find(http::field::set_cookie);
    if (cookie != answer.end())
      answer.set(http::field::set_cookie, std::string(cookie->value()) + "; Secure");
    plainReply(std::move(answer));
  };
  state_.RefreshClassList();
  std::string_view path = TargetPath(request.target());
  path.remove_prefix(state_.settings.basePath.size());
  const bool post = request.method() == http::verb::post;
  if (!post && request.method() != http::verb::get && request.method() != http::verb::head)
    return reply(PageAnswer(request, http::status::method_not_allowed, state_.settings.basePath,
        "できません", "<p>この操作はできません。</p>"));
  if (path == "accounts.css")
    return reply(Answer(request, http::status::ok, "text/css; charset=utf-8", kStyle));
  if (path == "signin" || path == "signout")
    return AnswerStudentSignIn(state_, request, path, address, reply);
  if (post && (path == "teacher/signin" || path == "teacher/signout"))
    return AnswerTeacherSignIn(state_, request, path, address, reply);
  AnswerConsole(state_, request, path, address, reply);
}

std::optional<std::string> WebAccounts::Student(const Request& request) {
  state_.RefreshClassList();
  if (!state_.HasClassList()) return std::string();
  return SignedInStudent(state_, request);
}

}  // namespace pavoweb
