// Signing in: students with their name and passcode from the class list at SIGNIN (the page is
// sent there while a class list exists and she is not signed in), the teacher with the console's
// password at teacher/. Both forms carry a token that must equal the one of a cookie the form's
// page set, so no other site can post them. A passcode is checked on the slow-work threads;
// failures are slowed down (sign_in_throttle.h) and written to the log. A signed-in student's
// session cookie lives 8 hours, the teacher's 2.
#pragma once
#include <optional>
#include <string>

#include "tools/pavoweb/class_state.h"
#include "tools/pavoweb/web_forms.h"

namespace pavoweb {

inline constexpr std::string_view kStudentCookie = "pavoweb_student";
inline constexpr std::string_view kTeacherCookie = "pavoweb_teacher";
inline constexpr std::string_view kFormCookie = "pavoweb_form";

// GET and POST of "signin", POST of "signout" (paths below the class's base path).
void AnswerStudentSignIn(ClassState& state, const Request& request, std::string_view path,
    const std::string& address, const Reply& reply);

// The student a request is signed in as (UTF-8), or none.
std::optional<std::string> SignedInStudent(ClassState& state, const Request& request);

// The teacher's live session of a request, or none.
std::optional<WebSession> TeacherSession(ClassState& state, const Request& request);
// The teacher's sign-in page (with a message when one is given); "teacher/signin" and
// "teacher/signout" posted.
Response TeacherSignInPage(
    ClassState& state, const Request& request, http::status status, const std::string& message);
void AnswerTeacherSignIn(ClassState& state, const Request& request, std::string_view path,
    const std::string& address, const Reply& reply);

// The token of the form cookie, or a new one (then the answer must set it: FormCookieSetting).
std::string FormToken(const Request& request, bool& fresh);
std::string FormCookieSetting(const ClassState& state, const std::string& token);

}  // namespace pavoweb
