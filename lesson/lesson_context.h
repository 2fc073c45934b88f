// LessonContext: what the drill program hands to a lesson. The lesson knows nothing of the
// drill program's globals; the program fills this record from its settings, windows, line
// reader and course table, runs the lesson, and reads back what the lesson changed (the pass
// mark chosen in the difficulty menu, the course's score list and mark).
#pragma once
#include <array>
#include <functional>
#include <string>

#include "lesson/question_type.h"
#include "lesson/window_numbers.h"
#include "textfile/fread.h"

class Crt;
class Mwindow;
struct DbArea;

namespace cai {

// The settings of the configuration file that a lesson reads.
struct LessonSettings {
  int choices = 5;             // options of a multiple-choice question, 1..5
  int passMark = 80;           // the configured pass mark, or the one chosen last in this run
  bool passMarkGiven = false;  // configured: no difficulty menu
  int questionColour = 2;      // the colour of question text (2 green, 15 white)
  int maxMisses = 2;           // wrong submissions of a line before the answer is shown
  bool answerSound = true;     // the correct and wrong sounds
  bool answerUnderline = true;
  bool music = true;
  int frameStyle = 1;  // frame of input fields ("枠"): 1 reverse band, 2 ruled lines
};

// The course's recent percentages and its pass or fail mark, kept in the course table.
struct CourseScores {
  static constexpr int kMaxScores = 5;
  static constexpr int kNotTried = 0;
  static constexpr int kPassed = 1;
  static constexpr int kFailed = 2;

  int mark = kNotTried;
  int count = 0;                         // 0..5
  std::array<int, kMaxScores> scores{};  // oldest first
};

struct LessonContext {
  LessonSettings settings;
  int colourFlag = 1;  // 1 colour display, 0 monochrome

  // Window n (1..16) of the drill program's window set, and the screen save stack.
  std::function<Mwindow&(int number)> window;
  Crt* crt = nullptr;

  // The shared line reader and the program's copy of the last line read: buffer (at least
  // Fread::kMaxLineBytes + 1 bytes), its line number and length. The error report shows them.
  Fread* reader = nullptr;
  char* currentLine = nullptr;
  int* currentLineNumber = nullptr;
  int* currentLineLength = nullptr;

  // The course: problem directory ("" for the current one), base name, "%02d" menu line number,
  // type, and whether grades are recorded for this lesson.
  std::string problemDirectory;
  std::string baseName;
  std::string courseNumber;
  QuestionType type = kTypedAnswer;
  bool recording = false;
  CourseScores* scores = nullptr;

  // The grade table (open while the configuration records grades) and the student chosen in the
  // roster (30 bytes). A recording lesson reads and appends the student's records there.
  DbArea* grades = nullptr;
  std::string studentName;

  // The lesson's function-key labels (50 bytes, Shift-JIS: F10 "ﾋﾝﾄ  ").
  std::string labels;

  // The drill program's error report: shows the Shift-JIS message (with the current line and
  // its number when withLine) and ends the program. It does not return (a test may throw).
  std::function<void(const std::string& message, bool withLine)> error;
  // Clears the screen and draws the title line on row 1.
  std::function<void()> titleLine;
  // Programs the standard 16-colour palette of the graphics plane.
  std::function<void()> setPalette;
};

}  // namespace cai
