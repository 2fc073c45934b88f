#include "drill/main_menu.h"

#include <cstdio>

#include "drill/key_labels.h"
#include "drill/lesson_entry.h"
#include "drill/program_state.h"
#include "drill/run_course.h"
#include "drill/title_line.h"
#include "platform/sjis.h"

namespace cai {
namespace {

constexpr int kMenuWidth = 60;

std::string Format(const std::string& sjisFormat, int n, const std::string& text) {
  // The 16 spare bytes hold even the longest int, 11 characters, and the terminator.
  std::vector<char> line(sjisFormat.size() + text.size() + 16);
  std::snprintf(line.data(), line.size(), sjisFormat.c_str(), n, text.c_str());
  return line.data();
}

void RunShowWindow(int number) {
  Mwindow& w = State().windows[number];
  int line = 1;
  w.Run(line, State().colourFlag, Mwindow::kShow);
}

void OnFunctionKey(int key) {
  switch (key) {
    case 1: CaiScreenMode(); break;
    case 8:
      if (CaiRecordsGrades()) CaiGradeCharts();
      break;
    case 9: CaiShowCourseDescription(); break;
    case 10: RunShowWindow(kWinInstructions); break;
    default: break;
  }
}

// A chosen line: false when it was the end line.
bool OnChoice(int line) {
  ProgramState& s = State();
  CaiSetLabels(CaiBlankLabels());
  if (line > s.courses.count) return false;
  if (line == 0) return true;
  switch (s.courses.Line(line).type) {
    case kLecture: CaiLectureViewer(); break;
    case kTypedAnswer:
    case kMultipleChoice:
    case kTranslation:
    case kSpelling:
    case kMissingLetter: CaiRunCourse(line); break;
    default: break;
  }
  return true;
}

}  // namespace

const char* CaiMarkUtf8(const CourseEntry& course) {
  switch (course.mark) {
    case kMarkNotTried: return "(  ) ";
    case kMarkPassed: return course.NewestScore() == 100 ? "(◎) " : "(○) ";
    case kMarkFailed: return "(×) ";
    default: return "     ";
  }
}

std::string CaiMainMenuLine(int n, const CourseEntry& course, bool recordsGrades) {
  std::string mark;
  if (recordsGrades) mark = course.recordFlag ? pf::Sjis(CaiMarkUtf8(course)) : "     ";
  return pf::SjisFit(Format(pf::Sjis(" %2d｜") + mark + "%s", n, course.title), kMenuWidth);
}

std::string CaiEndLine(bool recordsGrades) {
  return pf::Sjis(recordsGrades ? "  E｜     終          了" : "  E｜終          了");
}

void CaiFillMainMenu() {
  ProgramState& s = State();
  Mwindow& menu = s.windows[kWinMainMenu];
  bool records = CaiRecordsGrades();
  for (int n = 1; n <= s.courses.count; ++n)
    menu.SetItem(n, CaiMainMenuLine(n, s.courses.Line(n), records).c_str());
  menu.SetItem(s.courses.count + 1, CaiEndLine(records).c_str());
  menu.SetSize(kMenuWidth, s.courses.count + 1);
  menu.SetPos(0, 0);
}

void CaiMainMenu() {
  ProgramState& s = State();
  if (CaiRecordsGrades()) {
    CaiChooseStudent();
    CaiLoadCourseMarks();
  }
  int remembered = 0;
  for (;;) {
    CaiTitleLine();
    CaiSetLabels(CaiMainMenuLabels(CaiRecordsGrades()));
    CaiFillMainMenu();
    Mwindow& menu = s.windows[kWinMainMenu];
    int result = menu.Run(remembered, s.colourFlag, Mwindow::kSelect);
    if (result == Mwindow::kResultFkey)
      OnFunctionKey(menu.Fkey());
    else if (!OnChoice(remembered))
      return;
  }
}

void CaiScreenMode() {
  ProgramState& s = State();
  CaiSetLabels(CaiBlankLabels());
  int line = 1;
  int result = s.windows[kWinScreenMode].Run(line, s.colourFlag, Mwindow::kSelect);
  CaiSetLabels(CaiMainMenuLabels(false));
  if (result == Mwindow::kResultCancelled) return;
  if (line == 1) s.colourFlag = 1;
  if (line == 2) s.colourFlag = 0;
}

void CaiShowCourseDescription() {
  ProgramState& s = State();
  if (s.descriptionLines == 0) return;
  Mwindow& w = s.windows[kWinCourseDescription];
  w.SetSize(w.Width(), s.descriptionLines);
  w.SetPos(0, 0);
  RunShowWindow(kWinCourseDescription);
}

}  // namespace cai
