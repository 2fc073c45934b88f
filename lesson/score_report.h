// ScoreReport: the end of a completed lesson. The percentage of correct answers (truncated),
// pass or fail against the pass mark, the result box, and the course's list of its five most
// recent percentages and its mark. Also the one sentence that sums up all courses on the grade
// chart.
#pragma once
#include <span>
#include <string>

#include "lesson/lesson_context.h"

class Mwindow;
class Crt;

namespace cai {

struct LessonTally {
  int questions = 0;  // questions taken (those skipped in wrong-only mode included)
  int correct = 0;
  int passMark = 80;
  bool recording = false;
};

// 100 * correct div questions, in 16-bit arithmetic as the score has always been computed.
int ScorePercentage(int correct, int questions);

// The three lines of the result box (Shift-JIS), and the course's scores and mark updated.
struct ScoreResult {
  int percentage = 0;
  bool passed = false;
  std::string lines[3];
};
ScoreResult ScoreLesson(const LessonTally& outcome, CourseScores& scores);

// Shows the result box (the 44-column message box, three lines, centred, frame colour 2) over
// the pushed screen, waits for a key and pops the screen.
void ShowResultBox(const ScoreResult& result, Mwindow& box, Crt& crt, int colourFlag);

// One course as the summary sentence sees it.
struct CourseSummary {
  bool records = false;  // its title line says "記録する"
  bool present = false;  // its problem file was found at start-up
  int mark = CourseScores::kNotTried;
  int latestScore = 0;  // 0 when no score is held
};

// The sentence (Shift-JIS) that sums up all courses that record grades.
std::string SummarySentence(std::span<const CourseSummary> courses, int passMark);

}  // namespace cai
