#include "lesson/lecture_viewer.h"

#include <array>

#include "lesson/problem_file.h"
#include "platform/console.h"
#include "platform/sjis.h"
#include "uilib/function_keys.h"
#include "uilib/key_codes.h"

namespace cai {
namespace {

constexpr int kLastTextRow = 23;
constexpr int kPageNumberRow = 24;

}  // namespace

bool PrintLectureLine(MarkupRenderer& renderer, std::string_view line) {
  // The line break comes first, so a page's text begins one row below the top row where StartPage
  // leaves the cursor.
  con::Puts("\r\n");
  renderer.PrintLine(line);
  return con::WhereY() >= kLastTextRow;
}

void LectureViewer::StartPage() {
  context_.titleLine();
  con::GotoXY(1, 1);
}

// Polls until the student decides: a key first (← is ignored on page 1), then ROLL UP / ROLL
// DOWN (ROLL DOWN only above page 1).
LectureViewer::Turn LectureViewer::AwaitTurn(int page) {
  for (;;) {
    int key = -1;
    if (con::Kbhit()) {
      key = con::Getch();
      if (key == ui::kKeyLeft && page == 1) key = -1;
    }
    if (key == ui::kKeyEsc) return Turn::kLeave;
    if (key == ui::kKeyLeft) return Turn::kBack;
    if (key != -1) return Turn::kForward;
    const con::RollKeys roll = con::RollKeysPressed();
    if (roll.up) return Turn::kForward;
    if (roll.down && page > 1) return Turn::kBack;
  }
}

void LectureViewer::Run() {
  ProblemFile file(*context_.reader, context_.currentLine, *context_.currentLineNumber,
      *context_.currentLineLength);
  if (!file.OpenLecture(context_.problemDirectory)) return;
  StartPage();
  CaiKeyLabels(context_.labels.c_str());

  // Where each page begins, stored when the page is first shown (page 0 unused).
  std::array<FilePosition, kPageTableSize> pages{};
  std::array<bool, kPageTableSize> pageKnown{};
  MarkupRenderer renderer(context_.settings.questionColour);
  file.ReadLine();  // the version line
  int page = 1, linesOnPage = 0;
  for (;;) {
    if (linesOnPage == 0 && !pageKnown[page]) {
      pages[page] = file.Tell();
      pageKnown[page] = true;
    }
    if (!file.ReadLine()) break;
    ++linesOnPage;
    if (!PrintLectureLine(renderer, file.CurrentLine())) continue;

    con::GotoXY(1, kPageNumberRow);
    con::Printf("%d page", page);
    Turn turn = AwaitTurn(page);
    if (turn == Turn::kLeave) break;
    if (turn == Turn::kBack) {
      --page;
      file.Seek(pages[page]);
    } else if (++page == kPageLimit) {
      file.Close();
      context_.error(pf::Sjis(kPastLastPageMessage), false);
      return;
    }
    StartPage();
    linesOnPage = 0;
  }
  file.Close();
}

}  // namespace cai
