#include "lesson/grade_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/sjis.h"

namespace cai {

GradeRecord::GradeRecord() {
  for (Place place : kPlaces) SetField(place, "");
}

std::string GradeRecord::Field(Place place) const {
  return std::string(reinterpret_cast<const char*>(image_.data()) + place.offset, place.width);
}

void GradeRecord::SetField(Place place, std::string_view text) {
  uint8_t* field = image_.data() + place.offset;
  std::string fitted = pf::SjisFit(text, place.width);
  std::memcpy(field, fitted.data(), place.width);
  field[place.width] = 0;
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
