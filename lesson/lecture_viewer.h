// LectureViewer: the reading matter of a lecture course, "lecture.pv2" in the problem directory
// (the same scrambled line format as a problem file, its first line a version line), shown page
// by page with the inline markup. A page ends with the line that leaves the cursor on row 23 or
// below; the page number stands on row 24. ROLL UP, Return or any other key turns forward,
// ROLL DOWN or ← back (not on page 1), ESC leaves; the end of the file returns at once.
#pragma once
#include <string_view>

#include "lesson/lesson_context.h"
#include "lesson/markup_renderer.h"

namespace cai {

// One line of a lecture page: CR LF, then the line with its markup. True when it filled the
// page (the cursor is on row 23 or below). The viewer and the course tools page by it.
bool PrintLectureLine(MarkupRenderer& renderer, std::string_view line);

class LectureViewer {
 public:
  static constexpr int kPageTableSize = 100;
  static constexpr int kPageLimit = 50;             // asking for this page ends the program
  static constexpr int kLastPage = kPageLimit - 1;  // turning past its end stops the program
  static constexpr const char* kPastLastPageMessage = "５０ページを越えました";  // UTF-8

  // Uses the context's reader and current line, problem directory, question colour, title line,
  // labels (the lecture's guide text) and error report.
  explicit LectureViewer(LessonContext& context) : context_(context) {}

  void Run();

 private:
  enum class Turn { kForward, kBack, kLeave };
  Turn AwaitTurn(int page);
  void StartPage();

  LessonContext& context_;
};

}  // namespace cai
