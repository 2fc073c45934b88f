// GradeHistory: what the grade records of one student and course say, built at the start of
// every recording lesson: per question the wins ('o') and losses ('x') over the records, the
// questions missed in the latest record, and the lines of the grade history window (F9):
//
//                                10        20        30  ...   (ruler)
//       日  付　 時  間　123456789 123456789 ...
//   1│26.05.06 07:08:09 oxo... (results 1-50)
//                        ...    (results 51-100)
//
// Also the course's scores and mark for the main menu, from the same records.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "lesson/grade_record.h"
#include "lesson/lesson_context.h"

class Crt;
class Mwindow;
struct DbArea;

namespace cai {

struct GradeHistory {
  bool exists = false;
  std::array<int, kGradeResultBytes> wins{};
  std::array<int, kGradeResultBytes> losses{};
  std::array<bool, kGradeResultBytes> wrong{};  // marked 'x' in the latest record
  std::vector<int> wrongList;                   // 0-based numbers of those questions, in order
  std::vector<std::string> windowLines;         // Shift-JIS

  // From the records of one student and course, oldest first.
  static GradeHistory FromRecords(const std::vector<GradeRecord>& records);
  static GradeHistory Load(DbArea* grades, const std::string& name, const std::string& id);
};

// The function-key line during a question with a history: "成 績%3d勝%3d敗勝 率%4d%%" over
// the first 25 bytes of the lesson's labels with F9 "成 績" and F10 "ﾋﾝﾄ" (50 bytes,
// Shift-JIS). A question without wins or losses shows the rate 0.
std::string RunningScoreLabels(int wins, int losses);

// The grade history window (74 columns, frame colour 2), centred over the pushed screen until a
// key is pressed.
void ShowGradeHistory(const GradeHistory& history, Mwindow& window, Crt& crt, int colourFlag);

// A course's percentages (the latest five records, oldest first) and its mark: failed when the
// latest percentage is below the pass mark, else passed; not tried without records.
CourseScores CourseScoresOf(const std::vector<GradeRecord>& records, int passMark);

}  // namespace cai
