// The main menu loop: the course lines and the end line in window 2, the function keys F1
// (screen mode), F8 (grade history, when grades are recorded), F9 (course description) and F10
// (instructions), and a chosen course dispatched to its lesson.
#pragma once
#include <string>

namespace cai {

struct CourseEntry;

// The bracketed mark before a recording course's title (UTF-8, 5 columns): "(  ) " not tried,
// "(◎) " passed with a latest score of 100, "(○) " passed, "(×) " failed.
const char* CaiMarkUtf8(const CourseEntry& course);

// Line n of the main menu for a course (Shift-JIS, 60 bytes): its number, the mark in
// brackets when grades are recorded and the course records them, and its title.
std::string CaiMainMenuLine(int n, const CourseEntry& course, bool recordsGrades);
// The end line after the courses.
std::string CaiEndLine(bool recordsGrades);

// Fills window 2 with the course lines and the end line and centres it.
void CaiFillMainMenu();

// Runs the main menu until the end line is chosen.
void CaiMainMenu();

// F1: the screen-mode menu (colour or monochrome).
void CaiScreenMode();

// Centres the course description window and runs it in show mode, when it has lines.
void CaiShowCourseDescription();

}  // namespace cai
