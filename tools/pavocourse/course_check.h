// Checking a course as the drill program will run it: a problem file question by question, with
// the lessons' own reader and presentation (the screen rows, the picture and music commands),
// and a lecture file page by page with the viewer's own paging. What would stop the program is
// an error with the program's message; what the format allows but is almost surely a mistake is
// a warning:
//   - alternatives that are never accepted (typed answers: after the third; translations: after
//     the first, the model answer)
//   - a "#" or "^" line inside question text or hints (the "@" line before it is missing, so the
//     question runs on into the next)
//   - in the types that never show hints (2, 5, 6): a "?" line, or a line 2 other than "@"
//   - "/@" followed by a letter that starts no markup code (it is shown as text)
//   - a multiple-choice course with fewer questions than the configured choices
//   - with music off in the configuration: a melody that would stop the program with music on
//   - a question whose screen (the title line, the text or the options, the answer area) is
//     taller than the text window, which scrolls its top away
//   - an answer no student can type: longer than the input field, with a space at its start
//     (the field drops it) or a full-width space at either end; a missing-letter word with
//     double-byte characters (the lesson hides one byte of it)
//   - a typed-answer question without an answer line, which the lesson passes over unanswered
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "lesson/question_type.h"
#include "tools/pavocourse/source_text.h"

namespace course_tool {

// The settings of the configuration that change what a course does, with the drill program's
// defaults, and where the drill program will find the pictures.
struct CourseSettings {
  int choices = 5;               // 選択
  bool music = true;             // 音楽
  bool answerUnderline = true;   // 解答下線
  std::string pictureDirectory;  // its current directory; "" this process's
};

struct QuestionScan {
  std::vector<int32_t> entries;  // where each question starts
  std::vector<Issue> issues;     // in line order
};

// Runs a reading step with the line reader's stop on a line of more than 1000 bytes turned into
// an error at lineNumber (the reader's count when it stopped); false when that happened.
bool ReadsWithoutOverlongLine(
    const int& lineNumber, std::vector<Issue>& issues, const std::function<void()>& step);

// Checks a problem file (taking over the stream). With an index stream the index is loaded and
// used as a lesson uses it; without one it is made from the file, as a build does.
QuestionScan CheckProblemFile(
    std::FILE* problem, std::FILE* index, cai::QuestionType type, const CourseSettings& settings);

// Checks a lecture file (taking over the stream).
std::vector<Issue> CheckLectureFile(std::FILE* lecture);

}  // namespace course_tool
