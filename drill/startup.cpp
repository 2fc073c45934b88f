#include "drill/startup.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "drill/command_line.h"
#include "drill/config_reader.h"
#include "drill/course_data.h"
#include "drill/course_titles.h"
#include "drill/error_report.h"
#include "drill/grade_database.h"
#include "drill/main_menu.h"
#include "drill/palette.h"
#include "drill/problem_check.h"
#include "drill/program_state.h"
#include "drill/shutdown.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace cai {
namespace {

// Used before graphicsOpen is set; it waits for a key so the message can be read, then ends with
// exit code 1.
[[noreturn]] void GraphicsError(int result) {
  con::StdoutPrintf("Graphics error: %s\n", gfx::ErrorMessage(result));
  con::StdoutWrite("Press any key to halt:");
  con::Getch();
  pf::Exit(1);
}

void StartGraphics() {
  int result = gfx::RegisterDriver();
  if (result < 0) GraphicsError(result);
  gfx::Init();
  if (gfx::Result() != 0) GraphicsError(gfx::Result());
  State().graphicsOpen = true;
  for (int entry = 0; entry < 16; ++entry) gfx::SetPalette(entry, entry);
  CaiSetPalette();
}

void StartTextScreen() {
  con::TextMode();
  con::Window(1, 1, 80, 24);
  con::Puts("\x1b[>1l");  // show the function-key line
  CursorOff();
}

void ParseCommandLine(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (auto error = CaiParseCommandLine(args, State())) CaiError(*error, ErrorMode::kWithoutLine);
  if (auto error = CaiReadStudentEnvironment(State())) CaiError(*error, ErrorMode::kWithoutLine);
}

// A problem directory that is not there would only show up later as a configuration without
// course titles.
void CheckProblemDirectory() {
  const ProgramState& s = State();
  std::error_code error;
  if (!s.problemDirectoryGiven || std::filesystem::is_directory(s.problemDirectory, error)) return;
  CaiError("[" + s.problemDirectory + "]" + pf::Sjis("<--問題ディレクトリーが見つかりません\n"),
      ErrorMode::kWithoutLine);
}

}  // namespace

void CaiInit(int argc, char** argv) {
  ProgramState& s = State();
  StartGraphics();
  BreakHook(s.breakVectors);
  s.breakHooked = true;
  StartTextScreen();
  FkeyInstall(s.fkeyDefs);
  s.fkeysInstalled = true;
  s.crt.CrtInit();
  s.crtReady = true;
  ParseCommandLine(argc, argv);
  CheckProblemDirectory();
  CaiReadConfig();
  CaiReadTitles();
  CaiSetGradeDatabaseClose(CaiCloseGradeDatabase);
  if (CaiRecordsGrades()) CaiOpenGradeDatabase();
  s.windows.Configure(s.config);
  CaiReadCourseData();
  CaiCheckProblems();
  CaiShowCourseDescription();
}

}  // namespace cai
