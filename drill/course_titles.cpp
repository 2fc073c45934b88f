#include "drill/course_titles.h"

#include <cstring>

#include "drill/error_report.h"
#include "drill/program_state.h"
#include "drill/text_file_syntax.h"
#include "platform/sjis.h"

namespace cai {
namespace {

constexpr int kTitleLineTokens = 5;

bool Equals(const char* token, const char* utf8) { return pf::Sjis(utf8) == token; }

void HandleTitleFileLine(int tokenCount) {
  ProgramState& s = State();
  if (Equals(s.reader.Token(0), "タイトル")) {
    if (tokenCount != kTitleLineTokens)
      Cai_Error(pf::Sjis("パラメーターの数が違います\n"), ErrorMode::kWithLine);
    Cai_AddCourse(s.reader);
  } else if (!Cai_IsCommentOrBlank(s.currentLine.data())) {
    Cai_Error(pf::Sjis("PAVO.TITに識別出来ない行があります\n"), ErrorMode::kWithLine);
  }
}

}  // namespace

void Cai_AddCourse(const Fread& tokens) {
  ProgramState& s = State();
  if (s.courses.count == kMaxCourses)
    Cai_Error(pf::Sjis("タイトル数は最大２０迄です\n"), ErrorMode::kWithLine);
  CourseEntry entry;
  entry.type = Cai_DecimalValue(tokens.Token(2));
  entry.baseName = pf::SjisFit(tokens.Token(3), kBaseNameBytes);
  entry.title = pf::SjisFit(tokens.Token(1), kCourseTitleBytes);
  if (Equals(tokens.Token(4), "記録する"))
    entry.recordFlag = true;
  else if (!Equals(tokens.Token(4), "記録しない"))
    Cai_Error(pf::Sjis("指定できるのは、「記録する」「記録しない」だけです\n"), ErrorMode::kWithLine);
  s.courses.entries[s.courses.count++] = entry;
  s.config.titlesGiven = true;
}

void Cai_ReadTitles() {
  ProgramState& s = State();
  if (std::FILE* file = Cai_OpenTextFile(Cai_DataPath("PAVO.TIT"))) {
    s.courses.count = 0;
    while (Cai_ReadLine(file, false) == 0) HandleTitleFileLine(s.reader.Split(Cai_KeySeparators()));
    Cai_CloseTextFile(file);
  }
  if (!s.config.titlesGiven)
    Cai_Error(pf::Sjis("ＣＦＧまたは、ＴＩＴにタイトルの指定がありません\n"), ErrorMode::kWithoutLine);
}

}  // namespace cai
