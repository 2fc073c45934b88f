// The main menu's course lines in every format, the end lines, and the function-key label sets.
#include "drill/main_menu.h"

#include <gtest/gtest.h>

#include "drill/course_table.h"
#include "drill/key_labels.h"
#include "platform/sjis.h"

namespace {

using testing::TestWithParam;

// A negative newestScore stands for a course without scores. Otherwise there are two, 40 and then
// the newest, so code that read the first score instead of the last would show the wrong mark.
cai::CourseEntry Course(int mark, bool records, int newestScore) {
  cai::CourseEntry c;
  c.title = pf::SjisFit(pf::Sjis("英単語"), cai::kCourseTitleBytes);
  c.mark = mark;
  c.recordFlag = records;
  c.scoreCount = newestScore >= 0 ? 2 : 0;
  c.scores = {40, newestScore, 0, 0, 0};
  return c;
}

std::string MenuLineUtf8(int n, const cai::CourseEntry& c, bool recording) {
  std::string line = cai::CaiMainMenuLine(n, c, recording);
  EXPECT_EQ(line.size(), 60u);
  return pf::SjisToUtf8(line.substr(0, line.find_last_not_of(' ') + 1));
}

// The mark appears only if both the course and the program record. With recording on, a course
// that does not record gets five blanks, as wide as "(◎) " in Shift-JIS; with recording off the
// title follows the bar directly. A passed course shows ◎ at 100 and ○ at 99.
TEST(DrillMainMenuLines, EveryFormat) {
  struct Case {
    int n, mark;
    bool recordFlag, recording;
    int newest;
    std::string expected;
  } cases[] = {
      {1, cai::kMarkNotTried, true, true, -1, "  1｜(  ) 英単語"},
      {2, cai::kMarkPassed, true, true, 100, "  2｜(◎) 英単語"},
      {3, cai::kMarkPassed, true, true, 99, "  3｜(○) 英単語"},
      {12, cai::kMarkFailed, true, true, 30, " 12｜(×) 英単語"},
      {4, cai::kMarkPassed, false, true, 100, "  4｜     英単語"},
      {20, cai::kMarkPassed, true, false, 100, " 20｜英単語"},
      {5, cai::kMarkFailed, false, false, 10, "  5｜英単語"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(MenuLineUtf8(c.n, Course(c.mark, c.recordFlag, c.newest), c.recording), c.expected);
  }
}

TEST(DrillMainMenuLines, LongTitleIsCutToTheMenuWidthWithoutSplittingACharacter) {
  cai::CourseEntry c = Course(cai::kMarkNotTried, false, -1);
  // Five bytes of number and bar, six letters, then 24 two-byte characters fill 59 bytes: the
  // 25th would straddle the edge and becomes a space.
  c.title = pf::SjisFit(pf::Sjis(std::string(6, 'x') +
                                 "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ"),
      80);
  std::string line = cai::CaiMainMenuLine(1, c, false);
  ASSERT_EQ(line.size(), 60u);
  EXPECT_EQ(pf::SjisToUtf8(line), "  1｜xxxxxxあいうえおかきくけこさしすせそたちつてとなにぬね ");
}

TEST(DrillMainMenuLines, EndLineDependsOnRecording) {
  EXPECT_EQ(pf::SjisToUtf8(cai::CaiEndLine(true)), "  E｜     終          了");
  EXPECT_EQ(pf::SjisToUtf8(cai::CaiEndLine(false)), "  E｜終          了");
}

// Label i (1..10) of a set, in UTF-8.
std::string Label(const std::string& set, int key) {
  // Key 9 starts at byte (9 - 1) x 5 = 40. The cut is made in Shift-JIS, where every label is five
  // bytes; in UTF-8 the lengths differ.
  return pf::SjisToUtf8(set.substr((key - 1) * 5, 5));
}

TEST(DrillKeyLabels, SetsAreTenFiveByteLabels) {
  struct Case {
    std::string name, labels;
    std::vector<std::pair<int, std::string>> shown;  // every other key blank
  } cases[] = {
      {"main menu", cai::CaiMainMenuLabels(false), {{1, "画 面"}, {9, "ｺｰｽ説"}, {10, "説 明"}}},
      {"main menu, recording", cai::CaiMainMenuLabels(true),
          {{1, "画 面"}, {8, "成 績"}, {9, "ｺｰｽ説"}, {10, "説 明"}}},
      {"blank", cai::CaiBlankLabels(), {}},
      {"lesson", cai::CaiLessonLabels(), {{10, "ﾋﾝﾄ  "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.labels.size(), 50u);
    for (int key = 1; key <= 10; ++key) {
      std::string expected = "     ";
      for (const auto& [k, text] : c.shown)
        if (k == key) expected = text;
      EXPECT_EQ(Label(c.labels, key), expected) << "F" << key;
    }
  }
  std::string lecture = cai::CaiLectureLabels();
  ASSERT_EQ(lecture.size(), 50u);
  EXPECT_EQ(Label(lecture, 1), "ROLL ");
  EXPECT_EQ(Label(lecture, 4), "←で ");
  EXPECT_EQ(Label(lecture, 7), "れま ");
}

TEST(DrillFixedText, CutsAndPadsWithoutBreakingCharacters) {
  struct Case {
    std::string utf8;
    size_t width;
    std::string expected;
  } cases[] = {
      {"abc", 5, "abc  "}, {"abcdef", 3, "abc"}, {"aあい", 4, "aあ "},  // the cut falls inside い
      {"aあい", 5, "aあい"}, {"", 2, "  "},
      {"ｱｲｳ", 2, "ｱｲ"},  // half-width katakana are single bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(pf::SjisFit(pf::Sjis(c.utf8), c.width), pf::Sjis(c.expected));
  }
}

}  // namespace
