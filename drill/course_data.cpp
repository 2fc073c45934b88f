#include "drill/course_data.h"

#include "drill/error_report.h"
#include "drill/program_state.h"
#include "drill/text_file_syntax.h"
#include "platform/sjis.h"

namespace cai {

void CaiReadCourseData(const CaiRefusal& refuse) {
  ProgramState& s = State();
  const std::string path = CaiDataPath("pavo.dat");
  TextFile file(path);
  if (!file.IsOpen()) {
    refuse(path + pf::Sjis(" ファイルが有りません\n"), ErrorMode::kWithoutLine);
    return;
  }
  if (CaiReadLine(file.Stream(), false) != 0) {
    refuse(pf::Sjis("コース・タイトルがありません"), ErrorMode::kWithoutLine);
    return;
  }
  s.windows[kWinMainMenu].SetTitle(s.currentLine.data());
  Mwindow& description = s.windows[kWinCourseDescription];
  s.descriptionLines = 0;
  // Lines beyond the window's twenty are not shown and not read.
  while (s.descriptionLines < kMaxDescriptionLines && CaiReadLine(file.Stream(), false) == 0)
    description.SetItem(++s.descriptionLines, s.currentLine.data());
  description.SetRows(s.descriptionLines);
}

}  // namespace cai
