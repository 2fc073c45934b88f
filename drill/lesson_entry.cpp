// The hand-over from the drill program to the lesson subsystem: the lesson gets the program's
// settings, windows, line reader and the running course in a LessonContext, and the pass mark
// it chose and the course's new scores and mark come back into the program's state.
#include "drill/lesson_entry.h"

#include <cstdio>
#include <cstdlib>

#include "drill/error_report.h"
#include "drill/key_labels.h"
#include "drill/palette.h"
#include "drill/program_state.h"
#include "drill/title_line.h"
#include "lesson/grade_charts.h"
#include "lesson/grade_history.h"
#include "lesson/grade_table.h"
#include "lesson/lecture_viewer.h"
#include "lesson/lesson.h"
#include "lesson/score_report.h"
#include "lesson/student_roster.h"

namespace cai {
namespace {

LessonSettings SettingsOf(const CaiConfig& config) {
  LessonSettings s;
  s.choices = config.choices;
  s.passMark = config.passMark;
  s.passMarkGiven = config.passMarkGiven;
  s.questionColour = config.questionColour;
  s.maxMisses = config.maxMisses;
  s.answerSound = config.answerSound;
  s.answerUnderline = config.answerUnderline;
  s.music = config.music;
  s.frameStyle = config.frameStyle;
  return s;
}

CourseScores ScoresOf(const CourseEntry& course) {
  CourseScores scores;
  scores.mark = course.mark;
  scores.count = course.scoreCount;
  for (int k = 0; k < CourseScores::kMaxScores; ++k) scores.scores[k] = course.scores[k];
  return scores;
}

void StoreScores(const CourseScores& scores, CourseEntry& course) {
  course.mark = scores.mark;
  course.scoreCount = scores.count;
  for (int k = 0; k < CourseScores::kMaxScores; ++k) course.scores[k] = scores.scores[k];
}

// The context every lesson screen shares: settings, windows, reader, the running course.
LessonContext ContextFor(ProgramState& s) {
  LessonContext context;
  context.settings = SettingsOf(s.config);
  context.colourFlag = s.colourFlag;
  context.window = [&s](int number) -> Mwindow& { return s.windows[number]; };
  context.crt = &s.crt;
  context.reader = &s.reader;
  context.currentLine = s.currentLine.data();
  context.currentLineNumber = &s.currentLineNumber;
  context.currentLineLength = &s.currentLineLength;
  context.problemDirectory = s.problemDirectoryGiven ? s.problemDirectory : "";
  context.courseNumber = s.currentCourseNumber;
  context.type = static_cast<QuestionType>(s.currentCourseType);
  context.error = [](const std::string& message, bool withLine) {
    CaiError(message, withLine ? ErrorMode::kWithLine : ErrorMode::kWithoutLine);
  };
  context.grades = s.grades;
  context.studentName = s.studentName;
  context.titleLine = [] { CaiTitleLine(); };
  context.setPalette = [] { CaiSetPalette(); };
  return context;
}

}  // namespace

LessonOutcome CaiLesson(const std::string& baseName, CourseFiles& files) {
  ProgramState& s = State();
  CourseEntry& course = s.courses.Line(std::atoi(s.currentCourseNumber.c_str()));
  CourseScores scores = ScoresOf(course);
  s.currentTextFile.clear();  // problem files are scrambled, not plain text

  LessonContext context = ContextFor(s);
  context.baseName = baseName;
  context.recording = CaiRecordsGrades() && s.currentCourseRecords && s.grades != nullptr;
  context.scores = &scores;
  context.labels = CaiLessonLabels();

  // The lesson opens and closes the course's files itself; none stays open for the caller.
  files = CourseFiles{};
  LessonEnd end = Lesson(context).Run();
  if (!s.config.passMarkGiven) s.config.passMark = context.settings.passMark;
  StoreScores(scores, course);
  return end == LessonEnd::kNotStarted ? LessonOutcome::kNotStarted : LessonOutcome::kRan;
}

void CaiLectureViewer() {
  ProgramState& s = State();
  s.currentTextFile.clear();  // the lecture file is scrambled, not plain text
  LessonContext context = ContextFor(s);
  context.labels = CaiLectureLabels();
  LectureViewer(context).Run();
}

}  // namespace cai

namespace cai {
namespace {

std::string CourseNumber(int n) {
  char number[12];
  std::snprintf(number, sizeof number, "%02d", n);
  return number;
}

std::vector<CourseSummary> Summaries(const CourseTable& courses) {
  std::vector<CourseSummary> summaries;
  for (const CourseEntry& c : courses.entries)
    summaries.push_back({c.recordFlag, c.present, c.mark, c.NewestScore()});
  return summaries;
}

}  // namespace

void CaiChooseStudent() {
  ProgramState& s = State();
  if (!s.grades) return;
  LessonContext context = ContextFor(s);
  s.studentName = StudentRoster(context, s.roster).Choose();
}

void CaiLoadCourseMarks() {
  ProgramState& s = State();
  if (!s.grades) return;
  for (int n = 1; n <= kMaxCourses; ++n) {
    auto records = GradeLatestOfCourse(s.grades, s.studentName, CourseNumber(n));
    StoreScores(CourseScoresOf(records, s.config.passMark), s.courses.Line(n));
  }
}

void CaiGradeCharts() {
  ProgramState& s = State();
  GradeChartInput input;
  input.studentName = s.studentName;
  input.passMark = s.config.passMark;
  for (int n = 1; n <= kMaxCourses; ++n) {
    const CourseEntry& course = s.courses.Line(n);
    input.courses[static_cast<size_t>(n - 1)] = {course.title, ScoresOf(course)};
  }
  input.summary = SummarySentence(Summaries(s.courses), s.config.passMark);
  ShowGradeCharts(input);
}

}  // namespace cai
