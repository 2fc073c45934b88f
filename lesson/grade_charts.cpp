#include "lesson/grade_charts.h"

#include <cstdio>

#include "lesson/trailing_spaces.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/sjis.h"
#include "uilib/screen_primitives.h"

namespace cai {
namespace {

constexpr int kCoursesPerPage = 6;
constexpr int kBackground = 11;  // colour of the close-dot background
constexpr int kTextColour = 7;
constexpr int kGrowingColour = 6;
constexpr int kPassedColour = 1;
constexpr int kFailedColour = 2;
constexpr int kShadowColour = 8;
constexpr int kGrowStepMs = 25;

// Phase 1: the bars stand on y = 271, two pixels per percent; slot s starts at x = 120 + 64 s.
constexpr int kBase1 = 271;
constexpr int kMessageX = 32, kMessageY = 352, kSecondMessageY = 368;

void Text(int x, int y, const std::string& sjis) { gfx::OutTextXY(x, y, sjis); }

void DottedBar3d(int left, int top, int right, int bottom) {
  gfx::SetFillStyle(gfx::kCloseDotFill, kBackground);
  gfx::Bar3d(left, top, right, bottom, 0, false);
}

void SolidBar(int left, int top, int right, int bottom, int colour) {
  gfx::SetFillStyle(gfx::kSolidFill, colour);
  gfx::Bar(left, top, right, bottom);
}

void Background() {
  gfx::SetFillStyle(gfx::kCloseDotFill, kBackground);
  gfx::Bar(0, 0, 639, 399);
}

void MessageBox() { DottedBar3d(24, 344, 616, 392); }

// Cuts out one six-byte label line, room for three double-byte characters. Part 1 needs a title of
// at least six bytes, because substr throws when its start lies past the end.
std::string Label(const std::string& title, size_t part) { return title.substr(part * 6, 6); }

int Latest(const CourseScores& s) {
  return s.count > 0 ? s.scores[static_cast<size_t>(s.count - 1)] : 0;
}

bool Tried(const ChartCourse& course) { return course.scores.mark != CourseScores::kNotTried; }

void WaitKey() { con::Getch(); }

// The next up to six tried courses from entry `next` on; next moves past the entries passed.
std::vector<const ChartCourse*> NextPage(const GradeChartInput& input, size_t& next) {
  std::vector<const ChartCourse*> page;
  // An untried course moves next on without using a slot, so a page can cover more than six
  // entries.
  while (next < input.courses.size() && page.size() < kCoursesPerPage) {
    const ChartCourse& course = input.courses[next++];
    if (Tried(course)) page.push_back(&course);
  }
  return page;
}

void PassLine1(int p) {
  gfx::SetColor(kTextColour);
  // Two pixels per percent up from the base: a pass mark of 80 gives y = 271 - 160 = 111.
  gfx::Line(112, kBase1 - 2 * p, 496, kBase1 - 2 * p);
  Text(64, 264 - 2 * p, pf::Sjis("合格点"));
}

void PageFrame1(const GradeChartInput& input) {
  Background();
  con::ClearWindow();
  gfx::SetColor(kTextColour);
  char title[128];
  std::string name = WithoutTrailingSpaces(input.studentName);
  std::snprintf(title, sizeof title, pf::Sjis("%s さんの成績").c_str(), name.c_str());
  int length = static_cast<int>(std::char_traits<char>::length(title));
  // Columns are eight pixels wide; a title of 20 bytes starts at (40 - 10 - 1) * 8 = 232.
  Text((40 - length / 2 - 1) * 8, 32, title);
  gfx::Line(112, 64, 112, 272);
  gfx::Line(112, 272, 496, 272);
  MessageBox();
  PassLine1(input.passMark);
}

void GrowBar(int x, int latest, int p) {
  char value[16];
  for (int v = 0; v <= latest; ++v) {
    // The growing colour holds until the last step; a result of 0 has a single step and gets its
    // final colour at once.
    int colour = v < latest ? kGrowingColour : (latest >= p ? kPassedColour : kFailedColour);
    SolidBar(x, kBase1 - 2 * v, x + 48, kBase1, colour);
    // Clears the previous number before the next is written in its place.
    gfx::SetFillStyle(gfx::kCloseDotFill, kBackground);
    gfx::Bar(x + 8, 273, x + 32, 288);
    std::snprintf(value, sizeof value, "%3d", v);
    gfx::SetColor(kTextColour);
    Text(x + 8, 272, value);
    pf::DelayMs(kGrowStepMs);
  }
}

void LatestCourse(const ChartCourse& course, int slot, int p) {
  int x = 120 + 64 * slot;
  gfx::SetColor(kTextColour);
  Text(x, 288, Label(course.title, 0));
  Text(x, 304, Label(course.title, 1));
  MessageBox();
  gfx::SetColor(kTextColour);
  Text(kMessageX, kMessageY,
      Label(course.title, 0) + Label(course.title, 1) + pf::Sjis("の結果です。"));
  GrowBar(x, Latest(course.scores), p);
}

void LatestResults(const GradeChartInput& input) {
  size_t next = 0;
  while (next < input.courses.size()) {
    PageFrame1(input);
    std::vector<const ChartCourse*> page = NextPage(input, next);
    for (size_t s = 0; s < page.size(); ++s)
      LatestCourse(*page[s], static_cast<int>(s), input.passMark);
    PassLine1(input.passMark);
    MessageBox();
    gfx::SetColor(kTextColour);
    Text(kMessageX, kMessageY, input.summary);
    bool more = next < input.courses.size();
    Text(kMessageX, kSecondMessageY,
        pf::Sjis(more ? "何かキーを押すと、次の成績が見れます"
                      : "何かキーを押すと、過去の成績が見れます"));
    WaitKey();
  }
}

// Phase 2: box of slot s at X = 208 (s mod 3), Y = 160 (s div 3); bars one pixel per percent.
void PastCourse(const ChartCourse& course, int slot, int p) {
  int x = 208 * (slot % 3), y = 160 * (slot / 3);
  SolidBar(x + 12, y + 20, x + 212, y + 164, kShadowColour);
  DottedBar3d(x + 8, y + 16, x + 208, y + 160);
  gfx::SetColor(kTextColour);
  Text(x + 56, y + 24, Label(course.title, 0) + Label(course.title, 1));
  for (int k = 1; k <= course.scores.count; ++k) {
    int v = course.scores.scores[static_cast<size_t>(k - 1)];
    int left = x + 48 + 24 * (k - 1);
    SolidBar(left, y + 151 - v, left + 16, y + 151, v >= p ? kPassedColour : kFailedColour);
  }
  gfx::SetColor(kTextColour);
  gfx::Line(x + 40, y + 48, x + 40, y + 152);
  gfx::Line(x + 40, y + 152, x + 168, y + 152);
  gfx::Line(x + 40, y + 151 - p, x + 168, y + 151 - p);
  Text(x + 24, y + 143 - p, pf::Sjis("合"));
}

void PastResults(const GradeChartInput& input) {
  size_t next = 0;
  while (next < input.courses.size()) {
    std::vector<const ChartCourse*> page = NextPage(input, next);
    for (size_t s = 0; s < page.size(); ++s)
      PastCourse(*page[s], static_cast<int>(s), input.passMark);
    MessageBox();
    gfx::SetColor(kTextColour);
    bool more = next < input.courses.size();
    Text(kMessageX, kMessageY,
        pf::Sjis(
            more ? "何かキーを押すと、次の過去の成績が見れます" : "何かキーを押すと、終了します"));
    WaitKey();
  }
}

}  // namespace

void ShowGradeCharts(const GradeChartInput& input) {
  con::Puts("\x1b[>1h");  // hide the function-key line
  GraphShow();
  LatestResults(input);
  PastResults(input);
  gfx::ClearDevice();
  con::Puts("\x1b[>1l");  // show it again
}

}  // namespace cai
