// StudentRoster: who is studying, asked before the main menu when grades are recorded. The
// roster window (window 12) lists "新しく登録する", "削除する" and one line per student known
// from the grade table, "NAME DATE TIME" with the date and start time of the student's latest
// record over all courses. A student registers by typing a name (30 columns), picks their line,
// or deletes a name with all its records. There is no roster file: a student is known as long as
// the grade table holds one of their records.
//
// A drill program started for a signed-in student (the web server's) runs the roster with her
// name fixed: the roster is skipped and that name is the student. Web sessions may also forbid
// deleting: "削除する" then only says that the teacher deletes.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "lesson/lesson_context.h"

namespace cai {

// From 50 students on, registering asks for a deletion first. The roster window lists every
// student the grade table names (more, when the table was written by other means), after its
// two command lines, scrolling through them.
inline constexpr int kMaxStudents = 50;

// The student lines of the roster (Shift-JIS, 50 bytes each), in the grade table's order.
std::vector<std::string> RosterStudentLines(DbArea* grades);

struct RosterLimits {
  std::string fixedName;  // 30 bytes when set: the roster is skipped
  bool deleting = true;
};

class StudentRoster {
 public:
  explicit StudentRoster(LessonContext& context, RosterLimits limits = {})
      : context_(context), limits_(std::move(limits)) {}

  // Runs the roster until a student is chosen or registered; returns the 30-byte name.
  std::string Choose();

 private:
  void FillWindow(const std::vector<std::string>& students);
  // The typed name, or false after ESC.
  bool EditName(const char* utf8Prompt, std::string& name);
  void Message(const char* utf8Text);
  // Deletes a typed student's records; false when nothing was deleted.
  bool Delete();

  LessonContext& context_;
  RosterLimits limits_;
};

}  // namespace cai
