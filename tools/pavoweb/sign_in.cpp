#include "tools/pavoweb/sign_in.h"

#include <algorithm>
#include <cctype>

#include "tools/pavoweb/access.h"
#include "tools/pavoweb/secret.h"

namespace pavoweb {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStudentLifetime = std::chrono::hours(8);
constexpr auto kTeacherLifetime = std::chrono::hours(2);
const std::string kTeacherThrottleName = "\x01teacher";  // no student's name holds a control byte

long Seconds(Clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
}

bool IsToken(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

std::string HiddenFormField(const std::string& token) {
  return "<input type=\"hidden\" name=\"form\" value=\"" + token + "\">";
}

std::string MessageHtml(const std::string& message) {
  return message.empty() ? ""
                         : "<p class=\"message\" role=\"alert\">" + HtmlEscaped(message) + "</p>\n";
}

// A page with a form that carries the form cookie's token (set when it is new).
Response FormPage(const ClassState& state, const Request& request, http::status status,
    const std::string& title, const std::string& message,
    const std::function<std::string(const std::string&)>& form) {
  bool fresh = false;
  const std::string token = FormToken(request, fresh);
  Response page = PageAnswer(request, status, state.settings.basePath, title,
      MessageHtml(message) + form(HiddenFormField(token)));
  if (fresh) page.set(http::field::set_cookie, FormCookieSetting(state, token));
  return page;
}

Response StudentSignInPage(const ClassState& state, const Request& request, http::status status,
    const std::string& message) {
  return FormPage(state, request, status, "サインイン", message, [&](const std::string& hidden) {
    return "<form method=\"post\" action=\"" + state.settings.basePath + "signin\">" + hidden +
           "<label>氏名 <input name=\"name\" autocomplete=\"username\" maxlength=\"30\" "
           "required></label>"
           "<label>パスコード <input name=\"passcode\" type=\"password\" "
           "autocomplete=\"current-password\" "
           "maxlength=\"64\" required></label>"
           "<button type=\"submit\">はじめる</button></form>\n";
  });
}

// The posted form when its token equals the form cookie's.
std::optional<FormFields> CheckedForm(const Request& request) {
  auto fields = PostedForm(request);
  if (!fields) return std::nullopt;
  const std::string cookie = CookieValue(request[http::field::cookie], kFormCookie);
  auto posted = fields->find("form");
  if (!IsToken(cookie) || posted == fields->end() || !SameSecret(posted->second, cookie))
    return std::nullopt;
  return fields;
}

std::string WaitMessage(Clock::duration wait) {
  return "入力の誤りが続きました。" + std::to_string(std::max(1L, Seconds(wait))) +
         " 秒待ってからもう一度どうぞ。";
}

const std::string& DummyHash() {
  static const std::string hash = HashSecret(RandomToken());  // an unknown name costs the same time
  return hash;
}

struct Attempt {
  std::string throttleName;  // empty: a name the class list does not hold
  std::string hash;
  std::string secret;
  std::string address;
};

// Checks the secret on the slow-work threads, unless the attempt must wait or the threads are
// busy (then the page says so through refused). done gets whether it matched.
void CheckAttempt(ClassState& state, Attempt attempt,
    const std::function<void(const std::string&, http::status)>& refused,
    std::function<void(bool)> done) {
  const Clock::duration wait =
      state.throttle.Wait(attempt.throttleName, attempt.address, Clock::now());
  if (wait > Clock::duration::zero())
    return refused(WaitMessage(wait), http::status::too_many_requests);
  const std::string hash = attempt.hash.empty() ? DummyHash() : attempt.hash;
  std::string secret = attempt.secret;
  bool started = state.slow.Run<bool>([hash, secret] { return SecretMatches(hash, secret); },
      [&state, attempt = std::move(attempt), done = std::move(done)](bool matched) {
        matched = matched && !attempt.hash.empty();
        if (matched)
          state.throttle.Succeeded(attempt.throttleName, attempt.address);
        else
          state.throttle.Failed(attempt.throttleName, attempt.address, Clock::now());
        done(matched);
      });
  if (!started)
    refused("混み合っています。少し待ってからもう一度どうぞ。", http::status::service_unavailable);
}

void PostStudentSignIn(
    ClassState& state, const Request& request, const std::string& address, const Reply& reply) {
  auto form = CheckedForm(request);
  if (!form)
    return reply(StudentSignInPage(
        state, request, http::status::forbidden, "このページを開き直してからもう一度どうぞ。"));
  const ClassStudent* student = state.FindStudent((*form)["name"]);
  Attempt attempt{student ? GradeTableName(student->name) : "",
      student ? student->passcodeHash : "", (*form)["passcode"], address};
  const std::string name = student ? student->name : "";
  const std::string typed = (*form)["name"];
  auto refused = [&state, request, reply](const std::string& message, http::status status) {
    reply(StudentSignInPage(state, request, status, message));
  };
  CheckAttempt(state, std::move(attempt), refused,
      [&state, request, reply, address, name, typed](bool matched) {
        if (!matched) {
          state.Log(address, "sign-in refused for \"" + typed + "\"");
          return reply(StudentSignInPage(
              state, request, http::status::unauthorized, "氏名かパスコードが違います。"));
        }
        WebSession session{name, false, "", Clock::now() + kStudentLifetime};
        const std::string token = state.sessions.Open(session);
        Response answer = RedirectAnswer(request, state.settings.basePath);
        answer.set(
            http::field::set_cookie, CookieSetting(kStudentCookie, token, state.settings.basePath,
                                         Seconds(kStudentLifetime)));
        state.Log(address, "\"" + name + "\" signed in");
        reply(std::move(answer));
      });
}

// Ends the session of a cookie and removes the cookie; the form must carry the session's token.
void PostSignOut(ClassState& state, const Request& request, std::string_view cookieName,
    const std::string& cookiePath, const std::string& then, const Reply& reply) {
  const std::string token = CookieValue(request[http::field::cookie], cookieName);
  auto session = state.sessions.Find(token, Clock::now());
  auto form = PostedForm(request);
  if (!session || !form || !SameSecret((*form)["form"], session->formToken))
    return reply(RedirectAnswer(request, then));
  state.sessions.Close(token);
  Response answer = RedirectAnswer(request, then);
  answer.set(http::field::set_cookie, CookieSetting(cookieName, "", cookiePath, 0));
  reply(std::move(answer));
}

std::string TeacherPath(const ClassState& state) { return state.settings.basePath + "teacher"; }

}  // namespace

std::string FormToken(const Request& request, bool& fresh) {
  std::string token = CookieValue(request[http::field::cookie], kFormCookie);
  fresh = !IsToken(token);
  return fresh ? RandomToken() : token;
}

std::string FormCookieSetting(const ClassState& state, const std::string& token) {
  return CookieSetting(kFormCookie, token, state.settings.basePath, std::nullopt);
}

void AnswerStudentSignIn(ClassState& state, const Request& request, std::string_view path,
    const std::string& address, const Reply& reply) {
  const bool post = request.method() == http::verb::post;
  if (path == "signout" && post)
    return PostSignOut(state, request, kStudentCookie, state.settings.basePath,
        state.settings.basePath + "signin", reply);
  if (!state.HasClassList()) return reply(RedirectAnswer(request, state.settings.basePath));
  if (post) return PostStudentSignIn(state, request, address, reply);
  reply(StudentSignInPage(state, request, http::status::ok, ""));
}

std::optional<std::string> SignedInStudent(ClassState& state, const Request& request) {
  auto session =
      state.sessions.Find(CookieValue(request[http::field::cookie], kStudentCookie), Clock::now());
  if (!session || session->teacher) return std::nullopt;
  return session->student;
}

std::optional<WebSession> TeacherSession(ClassState& state, const Request& request) {
  auto session =
      state.sessions.Find(CookieValue(request[http::field::cookie], kTeacherCookie), Clock::now());
  if (!session || !session->teacher) return std::nullopt;
  return session;
}

Response TeacherSignInPage(
    ClassState& state, const Request& request, http::status status, const std::string& message) {
  return FormPage(state, request, status, "先生の画面", message, [&](const std::string& hidden) {
    return "<form method=\"post\" action=\"" + TeacherPath(state) + "/signin\">" + hidden +
           "<label>パスワード <input name=\"password\" type=\"password\" "
           "autocomplete=\"current-password\" "
           "required></label><button type=\"submit\">入る</button></form>\n";
  });
}

void AnswerTeacherSignIn(ClassState& state, const Request& request, std::string_view path,
    const std::string& address, const Reply& reply) {
  if (path == "teacher/signout")
    return PostSignOut(
        state, request, kTeacherCookie, TeacherPath(state), TeacherPath(state), reply);
  auto form = CheckedForm(request);
  if (!form)
    return reply(TeacherSignInPage(
        state, request, http::status::forbidden, "このページを開き直してからもう一度どうぞ。"));
  auto refused = [&state, request, reply](const std::string& message, http::status status) {
    reply(TeacherSignInPage(state, request, status, message));
  };
  Attempt attempt{kTeacherThrottleName, state.teacherPasswordHash, (*form)["password"], address};
  CheckAttempt(state, std::move(attempt), refused, [&state, request, reply, address](bool matched) {
    if (!matched) {
      state.Log(address, "teacher sign-in refused");
      return reply(
          TeacherSignInPage(state, request, http::status::unauthorized, "パスワードが違います。"));
    }
    const std::string token =
        state.sessions.Open(WebSession{"", true, "", Clock::now() + kTeacherLifetime});
    Response answer = RedirectAnswer(request, TeacherPath(state));
    answer.set(http::field::set_cookie,
        CookieSetting(kTeacherCookie, token, TeacherPath(state), Seconds(kTeacherLifetime)));
    state.Log(address, "teacher signed in");
    reply(std::move(answer));
  });
}

}  // namespace pavoweb
