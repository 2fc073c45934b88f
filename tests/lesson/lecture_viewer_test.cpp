// The lecture viewer in-process: pages by screen position, forward and back, the keys that do
// nothing on page 1, the last page, and the page limit.
#include "lesson/lecture_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/drill/drill_run.h"
#include "tests/lesson/lesson_session.h"

namespace {

using lesson_test::LessonSession;
using lesson_test::LessonStopped;

// A lecture of `count` lines "line 1", "line 2", ... after its version line.
void WriteLecture(const drill_test::TempDir& dir, int count, const std::string& text = "line") {
  std::vector<std::string> lines = {"4.00"};
  for (int i = 1; i <= count; ++i) lines.push_back(text + " " + std::to_string(i));
  drill_test::WriteProblemFile(dir / "lecture.pv2", lines);
}

struct Viewer {
  explicit Viewer(
      const std::string& script, const drill_test::TempDir& dir, pf::HeadlessOptions options = {})
      : session(script, {}, options) {
    session.Context().problemDirectory = dir.Path();
    session.Context().titleLine = [this] {
      ++titleLines;
      con::ClearWindow();
    };
  }
  void Run() { cai::LectureViewer(session.Context()).Run(); }
  LessonSession session;
  int titleLines = 0;
};

TEST(LectureViewer, PagesEndByCursorRowAndGoingBackShowsThePageAgain) {
  drill_test::TempDir dir;
  WriteLecture(dir, 70);  // 22 lines a page: rows 2 to 23
  Viewer v("RET\nRET\nLEFT\nESC\n", dir);
  std::vector<std::string> page2;
  int turns = 0;
  v.session.Context().titleLine = [&] {
    ++turns;
    if (turns == 3) {  // leaving page 2 for page 3: remember what page 2 showed
      for (int row = 1; row <= 24; ++row) page2.push_back(v.session.Row(row));
    }
    con::ClearWindow();
  };
  v.Run();
  EXPECT_EQ(turns, 4);  // page 1, 2, 3, then back to 2
  ASSERT_EQ(page2.size(), 24u);
  EXPECT_EQ(page2[1], "line 23");
  EXPECT_EQ(page2[22], "line 44");
  EXPECT_EQ(page2[23], "2 page");
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(v.session.Row(row), page2[row - 1]) << row;
}

TEST(LectureViewer, BackKeysDoNothingOnPageOneAndEscLeaves) {
  drill_test::TempDir dir;
  WriteLecture(dir, 30);
  Viewer v("LEFT\nPGUP\nESC\n", dir);
  v.Run();
  EXPECT_EQ(v.titleLines, 1);
  EXPECT_EQ(v.session.Row(2), "line 1");
  EXPECT_EQ(v.session.Row(24), "1 page");
}

TEST(LectureViewer, RollUpTurnsForwardAndTheLastPageReturnsWithoutWaiting) {
  drill_test::TempDir dir;
  WriteLecture(dir, 30);
  Viewer v("PGDN\n", dir);  // nothing after it: a wait on page 2 would end the script
  EXPECT_NO_THROW(v.Run());
  EXPECT_EQ(v.titleLines, 2);
  EXPECT_EQ(v.session.Row(9), "line 30");
}

// Two keys, in every order, from page 2 of a lecture of four full pages: ROLL UP and Return go
// forward, ROLL DOWN and ← go back (not from page 1), each at once. A dump after each key
// shows the page that key led to.
TEST(LectureViewer, EveryKeyTurnsThePageAtOnceInEveryOrder) {
  struct Key {
    const char* line;
    int step;  // +1 forward, -1 back
  };
  const Key keys[] = {{"PGDN", +1}, {"RET", +1}, {"PGUP", -1}, {"LEFT", -1}};
  drill_test::TempDir dir;
  WriteLecture(dir, 22 * 4);
  drill_test::RunResult dumps;
  dumps.dumpDir = dir.Path();
  pf::HeadlessOptions options;
  options.dumpDir = dir.Path();
  for (const Key& first : keys)
    for (const Key& second : keys) {
      const Key order[] = {first, second};
      std::string script = "RET\n", what = "from page 2:";
      for (int k = 0; k < 2; ++k) {
        script += std::string(order[k].line) + "\ndump key" + std::to_string(k) + "\n";
        what += std::string(" ") + order[k].line;
      }
      SCOPED_TRACE(what);
      Viewer v(script + "ESC\n", dir, options);
      v.Run();
      int page = 2;
      for (int k = 0; k < 2; ++k) {
        page = std::max(page + order[k].step, 1);
        const std::vector<std::string> rows = dumps.Dump("key" + std::to_string(k));
        ASSERT_EQ(rows.size(), 25u) << "key " << k;
        EXPECT_EQ(rows[23], std::to_string(page) + " page") << "after key " << k;
        EXPECT_EQ(rows[1], "line " + std::to_string(22 * (page - 1) + 1)) << "after key " << k;
      }
    }
}

TEST(LectureViewer, WrappedLinesCountByScreenRows) {
  drill_test::TempDir dir;
  WriteLecture(dir, 30, std::string(95, 'w'));  // each line takes two rows
  Viewer v("ESC\n", dir);
  v.Run();
  EXPECT_EQ(v.session.Row(22).substr(0, 5), "wwwww");
  EXPECT_EQ(v.session.Row(23), std::string(15, 'w') + " 11");
  EXPECT_EQ(v.session.Row(24), "1 page");
}

TEST(LectureViewer, AskingForPageFiftyEndsWithTheMessage) {
  drill_test::TempDir dir;
  WriteLecture(dir, 22 * 50 + 5);
  std::string script;
  for (int i = 0; i < 48; ++i) script += "RET\n";
  Viewer read49(script + "ESC\n", dir);
  EXPECT_NO_THROW(read49.Run());
  EXPECT_EQ(read49.session.Row(24), "49 page");

  Viewer past(script + "RET\n", dir);
  LessonStopped stop = lesson_test::ReportOf([&] { past.Run(); });  // page 50 is never shown
  EXPECT_STREQ(stop.what(), "５０ページを越えました");
  EXPECT_FALSE(stop.withLine);
}

TEST(LectureViewer, MissingLectureFileReturnsSilently) {
  drill_test::TempDir dir;
  Viewer v("", dir);
  EXPECT_NO_THROW(v.Run());
  EXPECT_EQ(v.titleLines, 0);
}

}  // namespace
