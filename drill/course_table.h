// CourseTable: up to twenty courses, the lines of the main menu, filled from the title lines of
// the configuration file or the title file.
#pragma once
#include <array>
#include <string>

#include "lesson/question_type.h"

namespace cai {

inline constexpr int kMaxCourses = 20;
inline constexpr int kMaxScores = 5;
inline constexpr size_t kBaseNameBytes = 20;
inline constexpr size_t kCourseTitleBytes = 80;

// Course marks.
inline constexpr int kMarkNotTried = 0;
inline constexpr int kMarkPassed = 1;
inline constexpr int kMarkFailed = 2;

struct CourseEntry {
  bool present = false;  // the problem file was found at start-up
  int mark = kMarkNotTried;
  bool recordFlag = false;               // "記録する"
  int scoreCount = 0;                    // 0..5
  std::array<int, kMaxScores> scores{};  // oldest first
  int type = 0;                          // QuestionType as read (values outside 1..6 kept)
  std::string baseName;                  // Shift-JIS, padded with spaces to 20 bytes
  std::string title;                     // Shift-JIS, padded with spaces to 80 bytes

  // The base name without its padding: the name the course's files are formed from.
  std::string FileBaseName() const;
  // The newest score, 0 when none is held.
  int NewestScore() const { return scoreCount > 0 ? scores[scoreCount - 1] : 0; }
};

struct CourseTable {
  int count = 0;
  std::array<CourseEntry, kMaxCourses> entries;  // menu line n is entries[n - 1]

  CourseEntry& Line(int n) { return entries[n - 1]; }
  const CourseEntry& Line(int n) const { return entries[n - 1]; }
};

}  // namespace cai
