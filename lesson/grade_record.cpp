/*
 * Keeps a grade row as one byte image in which SetField gives text its fixed form. The key
 * functions fill a blank record through the same setters, so a search key has the same padding and
 * zero bytes as a stored row.
 */
#include "lesson/grade_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dos.h"

namespace cai {

GradeRecord::GradeRecord() {
  for (Place place : {kName, kId, kDate, kStartTime, kEndTime, kResults}) SetField(place, "");
}

std::string GradeRecord::Field(Place place) const {
  return std::string(reinterpret_cast<const char*>(image_.data()) + place.offset, place.width);
}

void GradeRecord::SetField(Place place, std::string_view text) {
  uint8_t* field = image_.data() + place.offset;
  // Filling with spaces first removes what a longer earlier text left: id "7" is stored as '7', a
  // space and the zero byte.
  std::memset(field, ' ', place.width);
  std::memcpy(field, text.data(), std::min(text.size(), place.width));
  field[place.width] = 0;
}

std::string GradeRecord::StudentKey(std::string_view name) {
  GradeRecord record;
  record.SetName(name);
  return std::string(reinterpret_cast<const char*>(record.image_.data()), kStudentKeyBytes);
}

std::string GradeRecord::CourseKey(std::string_view name, std::string_view id) {
  GradeRecord record;
  record.SetName(name);
  record.SetId(id);
  return std::string(reinterpret_cast<const char*>(record.image_.data()), kCourseKeyBytes);
}

std::string GradeDateNow() {
  dos::DateTime now = dos::Now();
  char text[32];
  // Leading zeros keep byte order equal to date order in the index.
  std::snprintf(text, sizeof text, "%04d.%02d.%02d", now.year, now.month, now.day);
  return text;
}

std::string GradeTimeNow() {
  dos::DateTime now = dos::Now();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  return text;
}

int ResultPercentage(std::string_view results) {
  int correct = static_cast<int>(std::count(results.begin(), results.end(), 'o'));
  int wrong = static_cast<int>(std::count(results.begin(), results.end(), 'x'));
  // 3 correct and 1 wrong give 75; blank results count on neither side.
  return correct + wrong == 0 ? 0 : 100 * correct / (correct + wrong);
}

}  // namespace cai
