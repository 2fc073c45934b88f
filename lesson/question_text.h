// The question text of a TypedAnswer or Translation record on the lesson screen, the part of a
// lesson that a course can make stop: row 3 holds the header "【問 題 No.%3d】" and a rule, the
// text starts at column 1 of row 5, and a text line that would start below row 24 (counted by
// the cursor, so lines that wrap at column 80 take their rows) stops the program. "%g" lines run
// the picture command and "%m" lines the music command (media/), whose refusals stop it too.
//
// Below the text (or, in the three-line types, in its place: a prompt, line 1 and the options or
// the word) comes the answer area; each of its parts is printed by one function below. A screen
// taller than the text window's 24 rows scrolls, and its top rows (the title line first) are lost.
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
    MarkupRenderer& markup, Fread& reader, const QuestionTextSettings& settings,
    bool& pictureToClear);

// --- The three-line types in place of the text ---

// Multiple choice: the prompt, line 1, then the options "1. text" (each cut at 254 bytes).
void PresentChoices(
    MarkupRenderer& markup, const std::string& line1, const std::vector<std::string>& options);
// Spelling: the prompt, "日本語　" + line 1, "英　語　" + the word.
void PresentSpelling(MarkupRenderer& markup, const std::string& line1, const std::string& word);
// Missing letter: the prompt, "日本語　" + line 1, "英　語　" + the word with its gap.
void PresentMissingLetter(
    MarkupRenderer& markup, const std::string& line1, const std::string& wordWithGap);

// --- The answer area ---

// Answer line k is typed in a field at the first field's row + 2 k.
inline constexpr int kAnswerFieldRowStep = 2;

// The typed types: a blank row, the header "【解答入力】" and a rule; with underlines, under the
// field of every answer line a row of "~" as long as the line (lineBytes). Returns the row of the
// first answer field.
int PrintTypedAnswerArea(const std::vector<size_t>& lineBytes, bool underline);

// Translation, before the student reads on: a blank row and the request to press return.
void PrintTranslationPrompt();
// Translation, after it: the header "【正　解】" and a rule over the request, then the model
// answer's lines.
void PrintModelAnswer(MarkupRenderer& markup, const std::vector<std::string>& lines);
// Translation: a blank row, the request to grade oneself, the grade field's row and a "~" under
// it. Returns the grade field's row.
int PrintSelfGradeRequest();

}  // namespace cai
