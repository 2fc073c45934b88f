// Where the drill program hands over to the lessons: the one integration point between the
// main menu and the lesson subsystem. The main menu calls Cai_RunCourse (run_course.h), which
// calls Cai_Lesson; a lecture course calls Cai_LectureViewer. With grades recorded the main
// menu also asks for the student, loads the course marks and shows the grade charts here.
#pragma once
#include <cstdio>
#include <string>

namespace cai {

// The files of the running course: the lesson opens them, Cai_RunCourse closes them.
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
LessonOutcome Cai_Lesson(const std::string& baseName, CourseFiles& files);

// Runs the lecture viewer on the lecture file of the problem directory.
void Cai_LectureViewer();

// When grades are recorded: the student roster, which sets ProgramState's student name.
void Cai_ChooseStudent();
// The marks and recent percentages of every course for the student, from the grade records.
void Cai_LoadCourseMarks();
// F8 in the main menu: the student's grade charts.
void Cai_GradeCharts();

}  // namespace cai
