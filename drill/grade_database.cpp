#include "drill/grade_database.h"

#include "dbengine/work_area.h"
#include "drill/db_error_handler.h"
#include "drill/program_state.h"
#include "drill/startup.h"
#include "lesson/grade_table.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/platform.h"

namespace cai {
namespace {

// The grade files of the problem directory under the names they already have there (a table
// copied from an MS-DOS disk may be called seitodb.dbf), or under the standard names.
std::string GradeFilePath(const std::string& name) {
  std::string path = Cai_DataPath(name);
  std::string existing = dos::FindExisting(path);
  return existing.empty() ? path : existing;
}

}  // namespace

void Cai_OpenGradeDatabase() {
  Cai_DbErrorActions actions;
  actions.exitCleanup = [] { Cai_Shutdown(); };
  actions.writeReport = [](const std::string& sjisText) { con::StdoutWrite(sjisText); };
  // After the key the terminal is handed back before the program ends.
  actions.waitKey = [] {
    con::Getch();
    pf::Stop();
  };
  Cai_InstallDbErrorHandler(std::move(actions));
  ProgramState& s = State();
  s.grades = Grade_OpenTable(GradeFilePath("SEITODB.DBF"), GradeFilePath("SEITODB.NDX"));
}

void Cai_CloseGradeDatabase() {
  ProgramState& s = State();
  if (!s.grades) return;
  s.grades = nullptr;
  Db_CloseAll();
}

}  // namespace cai
