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

std::optional<std::string> TitleFileLineError(int tokenCount) {
  ProgramState& s = State();
  if (Equals(s.reader.Token(0), "タイトル")) {
    if (tokenCount != kTitleLineTokens) return pf::Sjis("パラメーターの数が違います\n");
    return CaiAddCourse(s.reader);
  }
  if (!CaiIsCommentOrBlank(s.currentLine.data()))
    return pf::Sjis("PAVO.TITに識別出来ない行があります\n");
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CaiAddCourse(const Fread& tokens) {
  ProgramState& s = State();
  if (s.courses.count == kMaxCourses) return pf::Sjis("タイトル数は最大２０迄です\n");
  CourseEntry entry;
  entry.type = CaiDecimalValue(tokens.Token(2));
  entry.baseName = pf::SjisFit(tokens.Token(3), kBaseNameBytes);
  entry.title = pf::SjisFit(tokens.Token(1), kCourseTitleBytes);
  if (Equals(tokens.Token(4), "記録する"))
    entry.recordFlag = true;
  else if (!Equals(tokens.Token(4), "記録しない"))
    return pf::Sjis("指定できるのは、「記録する」「記録しない」だけです\n");
  s.courses.entries[s.courses.count++] = entry;
  s.config.titlesGiven = true;
  return std::nullopt;
}

void CaiReadTitles(const CaiRefusal& refuse) {
  ProgramState& s = State();
  if (TextFile file(CaiDataPath("PAVO.TIT")); file.IsOpen()) {
    s.courses.count = 0;
    while (CaiReadLine(file.Stream(), false) == 0) {
      if (auto error = TitleFileLineError(s.reader.Split(CaiKeySeparators())))
        refuse(*error, ErrorMode::kWithLine);
    }
  }
  if (!s.config.titlesGiven)
    refuse(pf::Sjis("ＣＦＧまたは、ＴＩＴにタイトルの指定がありません\n"), ErrorMode::kWithoutLine);
}

}  // namespace cai
