#include "tools/pavoreport/report_text.h"

#include <ctime>

#include "platform/sjis.h"

namespace report {
namespace {

// Digits at text[from, from + count) as a number; -1 when any is no digit.
int Digits(std::string_view text, size_t from, size_t count) {
  if (from + count > text.size()) return -1;
  int value = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// "YYYY" sep "MM" sep "DD" with one of the separators, exactly ten characters.
int DateWithSeparators(std::string_view text, std::string_view separators) {
  // text[7] must repeat text[4], so 2026-05/06 is refused.
  if (text.size() != 10 || separators.find(text[4]) == std::string_view::npos || text[7] != text[4])
    return 0;
  int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  // The -1 from Digits fails these comparisons too. The month is checked before DaysInMonth, which
  // uses it as an index.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return 0;
  return year * 10000 + month * 100 + day;
}

}  // namespace

std::string TrimmedSjis(std::string_view sjis) {
  sjis = sjis.substr(0, sjis.find('\0'));
  // Searching single bytes is enough: a Shift-JIS second byte is 0x40 or higher, so it cannot be a
  // space, CR or LF.
  size_t end = sjis.find_last_not_of(" \r\n");
  return std::string(end == std::string_view::npos ? std::string_view{} : sjis.substr(0, end + 1));
}

std::string Utf8Line(std::string_view sjis) { return pf::SjisToUtf8(TrimmedSjis(sjis)); }

int DateNumber(std::string_view gradeDate) { return DateWithSeparators(gradeDate, "."); }

std::string IsoDate(int dateNumber) {
  if (dateNumber == 0) return "";
  std::string text = "0000-00-00";
  int year = dateNumber / 10000, month = dateNumber / 100 % 100, day = dateNumber % 100;
  for (int i = 3; i >= 0; --i, year /= 10)
    text[static_cast<size_t>(i)] = static_cast<char>('0' + year % 10);
  text[5] = static_cast<char>('0' + month / 10);
  text[6] = static_cast<char>('0' + month % 10);
  text[8] = static_cast<char>('0' + day / 10);
  text[9] = static_cast<char>('0' + day % 10);
  return text;
}

int DateNumberOfIso(std::string_view text) { return DateWithSeparators(text, "-./"); }

int SecondsOfTime(std::string_view gradeTime) {
  if (gradeTime.size() != 8 || gradeTime[2] != ':' || gradeTime[5] != ':') return -1;
  int hour = Digits(gradeTime, 0, 2), minute = Digits(gradeTime, 3, 2),
      second = Digits(gradeTime, 6, 2);
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return -1;
  return hour * 3600 + minute * 60 + second;
}

std::string LocalTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

std::string HtmlEscaped(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': text += "&amp;"; break;
      case '<': text += "&lt;"; break;
      case '>': text += "&gt;"; break;
      case '"': text += "&quot;"; break;
      case '\'': text += "&#39;"; break;
      default: text += c;
    }
  }
  return text;
}

}  // namespace report
