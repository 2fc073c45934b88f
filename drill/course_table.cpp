/*
 * Recovers the unpadded base name; a name of nothing but spaces comes back empty.
 */
#include "drill/course_table.h"

namespace cai {

std::string CourseEntry::FileBaseName() const {
  size_t end = baseName.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : baseName.substr(0, end + 1);
}

}  // namespace cai
