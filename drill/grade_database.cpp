#include "drill/grade_database.h"

#include "dbengine/dbengine.h"
#include "drill/db_error_handler.h"
#include "drill/program_state.h"
#include "drill/shutdown.h"
#include "lesson/grade_table.h"
#include "lesson/message_window.h"
#include "lesson/window_numbers.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace cai {
namespace {

// The grade files of the problem directory under the names they already have there (a table
// copied from an MS-DOS disk may be called seitodb.dbf), or under the standard names.
std::string GradeFilePath(const std::string& name) {
  std::string path = CaiDataPath(name);
  std::string existing = dos::FindExisting(path);
  return existing.empty() ? path : existing;
}

constexpr int kLockWaitColour = 4;

// While another program holds the grade table for more than about a second, a message box
// says so over the screen; it goes again when the wait is over.
void ShowLockWait(bool waiting) {
  static bool shown = false;
  ProgramState& s = State();
  if (!waiting) {
    if (shown) s.crt.CrtPopScrn();
    shown = false;
    pf::Present();
    return;
  }
  Mwindow& window = s.windows[kWinMessageBox];
  // Not before the windows are set up, and never at the cost of the screens saved below.
  if (!s.crtReady || window.Width() == 0 || s.crt.Top() + 1 >= Crt::kLevels) return;
  shown = true;
  FillLinesCentred({" ", pf::Sjis(" 成績ファイルを他のパソコンが使っています。お待ち下さい "), " "},
      kLockWaitColour, window);
  s.crt.CrtPushScrn();
  int current = 1;
  window.Run(current, s.colourFlag, Mwindow::kDrawOnly);
  pf::Present();
}

// The header's date of the last update comes from the same clock as the records' dates.
DbDate PlatformDate() {
  dos::DateTime now = dos::Now();
  return {now.year, now.month, now.day};
}

CaiDbErrorActions ReportActions() {
  CaiDbErrorActions actions;
  actions.exitCleanup = [] { CaiShutdown(); };
  actions.writeReport = [](const std::string& sjisText) { con::StdoutWrite(sjisText); };
  // After the key the terminal is handed back before the program ends.
  actions.waitKey = [] {
    con::Getch();
    pf::Stop();
  };
  return actions;
}

// Closes every work area; the first failure of the closing (but a missing file), or None.
DbError CloseAll() {
  DbErrorScope recorded;
  State().grades = nullptr;
  DbCloseAll();
  for (const DbFailure& failure : recorded.Take())
    if (failure.code != DbError::kNoFile) return failure.code;
  return DbError::kNone;
}

}  // namespace

void CaiOpenGradeDatabase() {
  CaiPrepareDbErrorTexts();
  DbSetDateSource(PlatformDate);
  DbSetLockWaitNotice(ShowLockWait);
  ProgramState& s = State();
  GradeLayoutProblem refused;
  s.grades = GradeOpenTable(GradeFilePath("SEITODB.DBF"), GradeFilePath("SEITODB.NDX"), &refused);
  if (!s.grades && !refused.field.empty())
    CaiEndWithDbReport(GradeLayoutMessage(refused), ReportActions());
}

void CaiCloseGradeDatabase() {
  if (State().grades) CloseAll();
}

void CloseGradeDatabaseChecked() {
  if (!State().grades) return;
  const DbError failure = CloseAll();
  if (failure != DbError::kNone) throw GradeDatabaseError(failure);
}

void ReportGradeDatabaseError(const GradeDatabaseError& failure) {
  CaiEndWithDbReport(CaiDbErrorMessage(failure.Code()), ReportActions());
}

}  // namespace cai
