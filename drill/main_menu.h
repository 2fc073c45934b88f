// The main menu loop: the course lines and the end line in window 2, the function keys F1
// (screen mode), F8 (grade history, when grades are recorded), F9 (course description) and F10
// (instructions), and a chosen course dispatched to its lesson.
#pragma once
#include <string>

namespace cai {

struct CourseEntry;

// The bracketed mark before a recording course's title (UTF-8, 5 columns): "(  ) " not tried,
// "(◎) " passed with a latest score of 100, "(○) " passed, "(×) " failed.
const char* Cai_MarkUtf8(const CourseEntry& course);

// Line n of the main menu for a course (Shift-JIS, 60 bytes): its number, the mark in
// brackets when grades are recorded and the course records them, and its title.
std::string Cai_MainMenuLine(int n, const CourseEntry& course, bool recordsGrades);
// The end line after the courses.
std::string Cai_EndLine(bool recordsGrades);

// Fills window 2 with the course lines and the end line and centres it.
void Cai_FillMainMenu();

// Runs the main menu until the end line is chosen.
void Cai_MainMenu();

// F1: the screen-mode menu (colour or monochrome).
void Cai_ScreenMode();

// Centres the course description window and runs it in show mode, when it has lines.
void Cai_ShowCourseDescription();

}  // namespace cai
