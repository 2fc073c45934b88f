#include "drill/problem_check.h"

#include <cstdio>
#include <cstring>

#include "drill/error_report.h"
#include "drill/program_state.h"
#include "platform/dos.h"
#include "platform/sjis.h"

namespace cai {
namespace {

bool HasCurrentVersion(std::FILE* file) {
  return CaiReadLine(file, true) == 0 && std::strcmp(State().currentLine.data(), "4.00") == 0;
}

}  // namespace

void CaiCheckProblem(CourseEntry& course, const CaiRefusal& refuse) {
  std::FILE* file = dos::Open(CaiDataPath(course.FileBaseName() + ".PV2"), "rb");
  if (!file) {
    // The title then reads only this text.
    course.title = pf::Sjis("準備されていません");
    course.present = false;
    return;
  }
  bool current = HasCurrentVersion(file);
  std::fclose(file);
  if (!current) refuse(pf::Sjis(std::string(kOldVersionMessage) + "\n"), ErrorMode::kWithoutLine);
  course.present = true;
}

void CaiCheckProblems() {
  ProgramState& s = State();
  for (int n = 1; n <= s.courses.count; ++n) CaiCheckProblem(s.courses.Line(n));
}

}  // namespace cai
