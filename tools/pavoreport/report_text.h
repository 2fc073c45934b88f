// Text helpers of the class report: the grade table and the course files hold Shift-JIS in
// fixed-width fields; the report writes UTF-8 (and Shift-JIS for the --sjis spreadsheet).
#pragma once
#include <string>
#include <string_view>

namespace report {

// The text up to its first zero byte, without trailing spaces and line ends (Shift-JIS kept).
std::string TrimmedSjis(std::string_view sjis);
// The same, converted to UTF-8.
std::string Utf8Line(std::string_view sjis);

// UTF-8 text for an HTML page: & < > " ' as character references, for element text and quoted
// attribute values alike.
std::string HtmlEscaped(std::string_view utf8);

// "2026.05.06" as the number 20260506; 0 when it is no valid date.
int DateNumber(std::string_view gradeDate);
// 20260506 as "2026-05-06" (ISO 8601); "" for 0.
std::string IsoDate(int dateNumber);
// "2026-05-06" (or "2026.05.06", "2026/05/06") as 20260506; 0 when it is no valid date.
int DateNumberOfIso(std::string_view text);
// "07:08:09" as seconds after midnight; -1 when it is no valid time.
int SecondsOfTime(std::string_view gradeTime);

// The local time now as the report shows when it was made: "2026-05-07 10:30".
std::string LocalTimeNow();

}  // namespace report
