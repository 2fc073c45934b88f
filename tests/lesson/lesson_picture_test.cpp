// Pictures in a lesson: a temporary picture (three parameters) is cleared, with the standard
// palette back, when the next question starts; a kept picture (four parameters) stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lesson/lesson.h"
#include "tests/lesson/course_writer.h"
#include "tests/lesson/lesson_session.h"

using lesson_test::LessonSession;
using testing_support::ScriptEnded;

namespace {

// A 16-colour .krc picture of 8 x 2 pixels in colour 1, whose palette sets every entry to
// (9, 9, 9): header (width - 1, height - 1), per row the weight-8, 2, 4 and 1 planes, two
// skipped bytes, 16 palette entries.
std::string KrcPicture() {
  std::string bytes{7, 0, 1, 0};
  for (int row = 0; row < 2; ++row) bytes += std::string{0, 0, 0, '\xFF'};
  bytes += std::string(2, '\0');
  bytes += std::string(48, '\x09');
  return bytes;
}

const pf::Rgb4 kPicturePalette{9, 9, 9};
const pf::Rgb4 kStandardInTest{1, 2, 3};  // what the session's palette setter programs

struct PictureRun {
  drill_test::TempDir dir;
  LessonSession session;
  cai::Lesson lesson;

  PictureRun(const std::string& commandTail, const std::string& script)
      : session(script, Settings()), lesson((Write(commandTail), session.context())) {}

  static cai::LessonSettings Settings() {
    cai::LessonSettings s;
    s.passMarkGiven = true;
    return s;
  }
  void Write(const std::string& commandTail) {
    drill_test::WriteBytes(dir / "pic.krc", KrcPicture());
    lesson_test::WriteCourse(dir.path(), "PICTURE",
                             {"4.00", "%g 16 8 " + (dir / "pic.krc") + commandTail, "with picture",
                              "@", "a", "#", "without", "@", "b", "#"});
    session.context().problemDirectory = dir.path();
    session.context().baseName = "PICTURE";
    session.context().type = cai::TypedAnswer;
  }
  const pf::GraphicsPlane& plane() { return session.machine().graphics; }
};

TEST(LessonPicture, ShownUnderTheFirstQuestion) {
  PictureRun run("", "");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  EXPECT_EQ(run.session.Row(5), "with picture");
  EXPECT_TRUE(run.plane().shown);
  EXPECT_EQ(run.plane().Get(16, 8), 1);
  EXPECT_EQ(run.plane().Get(23, 9), 1);
  EXPECT_EQ(run.plane().palette[4], kPicturePalette);
}

TEST(LessonPicture, TemporaryPictureIsClearedAtTheNextQuestion) {
  PictureRun run("", "\"a\"\nRET\nRET\n");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);  // waits in question 2
  EXPECT_EQ(run.session.Row(5), "without");
  EXPECT_EQ(run.plane().Get(16, 8), 0);
  for (const pf::Rgb4& entry : run.plane().palette) EXPECT_EQ(entry, kStandardInTest);
  EXPECT_TRUE(run.lesson.State().pictureToClear) << "only a picture command changes the flag";
}

TEST(LessonPicture, KeptPictureStays) {
  PictureRun run(" keep", "\"a\"\nRET\nRET\n");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  EXPECT_EQ(run.session.Row(5), "without");
  EXPECT_EQ(run.plane().Get(16, 8), 1);
  EXPECT_EQ(run.plane().palette[4], kPicturePalette);
}

TEST(LessonPicture, BadCommandIsReportedWithItsLine) {
  PictureRun run(" keep extra", "");
  try {
    run.lesson.Run();
    FAIL() << "no error report";
  } catch (const lesson_test::LessonStopped& e) {
    EXPECT_STREQ(e.what(), "パラメータの数は３または４です\n");
    EXPECT_EQ(e.lineNumber, 2);
    EXPECT_NE(e.line.find("pic.krc keep extra"), std::string::npos);
  }
}

}  // namespace
