// Where the drill program hands over to the lessons: the one integration point between the
// main menu and the lesson subsystem. The main menu calls CaiRunCourse (run_course.h), which
// calls CaiLesson; a lecture course calls CaiLectureViewer. With grades recorded the main
// menu also asks for the student, loads the course marks and shows the grade charts here.
#pragma once
#include <cstdio>
#include <string>

namespace cai {

// The files of the running course: the lesson opens them, CaiRunCourse closes them.
struct CourseFiles {
  std::FILE* problem = nullptr;  // the .PV2 file
  std::FILE* index = nullptr;    // the .PT2 file
};

enum class LessonOutcome {
  kNotStarted,  // the course's files could not be opened: nothing was shown
  kRan,         // the lesson ran (to its end or until the student stopped it)
};

// Runs the lesson of the course whose problem files have this base name (ProgramState's current
// course number, type and record flag are set). Opens the problem file and its index into files.
LessonOutcome CaiLesson(const std::string& baseName, CourseFiles& files);

// Runs the lecture viewer on the lecture file of the problem directory.
void CaiLectureViewer();

// When grades are recorded: the student roster, which sets ProgramState's student name.
void CaiChooseStudent();
// The marks and recent percentages of every course for the student, from the grade records.
void CaiLoadCourseMarks();
// F8 in the main menu: the student's grade charts.
void CaiGradeCharts();

}  // namespace cai
