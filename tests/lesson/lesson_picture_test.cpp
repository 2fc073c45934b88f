// Pictures in a lesson: a temporary picture (three parameters) is cleared, with the standard
// palette back, when the next question starts; a kept picture (four parameters) stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lesson/lesson.h"
#include "platform/screen_image.h"
#include "tests/lesson/course_writer.h"
#include "tests/lesson/lesson_session.h"

using lesson_test::LessonSession;
using testing_support::ScriptEnded;

namespace {

// A 16-colour .krc picture of 8 x 2 pixels in colour 1, whose palette sets entry k to
// (k, k, k): header (width - 1, height - 1), per row the weight-8, 2, 4 and 1 planes, two
// skipped bytes, 16 palette entries.
std::string KrcPicture() {
  std::string bytes{7, 0, 1, 0};
  for (int row = 0; row < 2; ++row) bytes += std::string{0, 0, 0, '\xFF'};
  bytes += std::string(2, '\0');
  for (char k = 0; k < 16; ++k) bytes += std::string(3, k);
  return bytes;
}

const pf::Rgb4 kPicturePalette4{4, 4, 4};    // entry 4 as the picture sets it
const pf::Rgb4 kStandardPalette4{0, 15, 0};  // entry 4 of the standard palette

struct PictureRun {
  drill_test::TempDir dir;
  LessonSession session;
  cai::Lesson lesson;

  PictureRun(const std::string& commandTail, const std::string& script)
      : session(script, Settings()), lesson((Write(commandTail), session.Context())) {}

  static cai::LessonSettings Settings() {
    cai::LessonSettings s;
    s.passMarkGiven = true;
    return s;
  }
  void Write(const std::string& commandTail) {
    drill_test::WriteBytes(dir / "pic.krc", KrcPicture());
    lesson_test::WriteCourse(dir.Path(), "PICTURE",
        {"4.00", "%g 16 8 " + (dir / "pic.krc") + commandTail, "with picture", "@", "a", "#",
            "without", "@", "b", "#"});
    session.Context().problemDirectory = dir.Path();
    session.Context().baseName = "PICTURE";
    session.Context().type = cai::kTypedAnswer;
  }
  const pf::GraphicsPlane& Plane() { return session.CurrentMachine().graphics; }

  // Whether the composed screen (as the PNG dump shows it) has colour at the pixel: the picture
  // lies under blank text cells there.
  bool ComposedLit(int x, int y) {
    pf::RgbImage image;
    pf::ComposeScreen(session.CurrentMachine(), image);
    const uint8_t* p = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
  }
};

TEST(LessonPicture, ShownUnderTheFirstQuestion) {
  PictureRun run("", "");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  EXPECT_EQ(run.session.Row(5), "with picture");
  EXPECT_TRUE(run.Plane().shown);
  EXPECT_EQ(run.Plane().Get(16, 8), 1);
  EXPECT_EQ(run.Plane().Get(23, 9), 1);
  EXPECT_EQ(run.Plane().palette[4], kPicturePalette4);
  EXPECT_TRUE(run.ComposedLit(20, 9));
  EXPECT_FALSE(run.ComposedLit(30, 9)) << "beside the picture";
}

TEST(LessonPicture, TemporaryPictureIsClearedAtTheNextQuestion) {
  PictureRun run("", "\"a\"\nRET\nRET\n");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);  // waits in question 2
  EXPECT_EQ(run.session.Row(5), "without");
  EXPECT_EQ(run.Plane().Get(16, 8), 0);
  EXPECT_FALSE(run.ComposedLit(20, 9));
  EXPECT_EQ(run.Plane().palette[4], kStandardPalette4);
  EXPECT_TRUE(run.lesson.State().pictureToClear) << "only a picture command changes the flag";
}

TEST(LessonPicture, KeptPictureStays) {
  PictureRun run(" keep", "\"a\"\nRET\nRET\n");
  EXPECT_THROW(run.lesson.Run(), ScriptEnded);
  EXPECT_EQ(run.session.Row(5), "without");
  EXPECT_EQ(run.Plane().Get(16, 8), 1);
  EXPECT_EQ(run.Plane().palette[4], kPicturePalette4);
  EXPECT_TRUE(run.ComposedLit(20, 9));
}

TEST(LessonPicture, BadCommandIsReportedWithItsLine) {
  PictureRun run(" keep extra", "");
  lesson_test::LessonStopped e = lesson_test::ReportOf([&] { run.lesson.Run(); });
  EXPECT_STREQ(e.what(), "パラメータの数は３または４です\n");
  EXPECT_EQ(e.lineNumber, 2);
  EXPECT_NE(e.line.find("pic.krc keep extra"), std::string::npos);
}

}  // namespace
