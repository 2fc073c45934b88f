// The question text of a TypedAnswer or Translation record on the lesson screen, the part of a
// lesson that a course can make stop: row 3 holds the header "【問 題 No.%3d】" and a rule, the
// text starts at column 1 of row 5, and a text line that would start below row 24 (counted by
// the cursor, so lines that wrap at column 80 take their rows) stops the program. "%g" lines run
// the picture command and "%m" lines the music command (media/), whose refusals stop it too.
//
// The lesson presents every question through these functions and the course tools check a
// course through the same ones on a screen of their own, so that both judge alike.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "lesson/markup_renderer.h"
#include "lesson/problem_file.h"

namespace cai {

inline constexpr int kQuestionHeaderRow = 3;
inline constexpr int kQuestionTextRow = 5;
inline constexpr int kLastQuestionTextRow = 24;

// Prints the header of question `number` on row 3 and puts the cursor at column 1 of row 5.
void BeginQuestionText(int number);

struct QuestionTextSettings {
  bool music = true;             // the 音楽 setting: melodies are played (and judged)
  std::string pictureDirectory;  // where relative picture names are found ("" the current one)
};

// Prints the text lines and runs their commands in order. Returns the stop, with the line and
// the drill program's message (Shift-JIS), when one would end the program; nothing otherwise.
// pictureToClear takes the picture command's decision whenever one runs.
std::optional<ProblemError> PresentQuestionText(const std::vector<NumberedLine>& text,
                                                MarkupRenderer& markup, Fread& reader,
                                                const QuestionTextSettings& settings,
                                                bool& pictureToClear);

}  // namespace cai
