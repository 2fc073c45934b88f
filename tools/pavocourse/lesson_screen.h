// The screen on which the course tools present questions and lecture pages: a headless machine
// of the platform (no display, a virtual clock, so melodies cost no time) with the drill
// program's text window, rows 1-24. It is started for the lifetime of the object unless a
// platform is running already.
#pragma once

namespace course_tool {

class LessonScreen {
 public:
  LessonScreen();
  ~LessonScreen();
  LessonScreen(const LessonScreen&) = delete;
  LessonScreen& operator=(const LessonScreen&) = delete;

  // Blanks the text window and puts the cursor at column 1, row 1, as a new screen of a lesson
  // or lecture begins; the graphics plane is cleared too.
  void Clear();

 private:
  bool startedHere_ = false;
};

}  // namespace course_tool
