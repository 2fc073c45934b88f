#include "drill/shutdown.h"

#include "drill/program_state.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "uilib/function_keys.h"
#include "uilib/screen_primitives.h"

namespace cai {
namespace {

void (*g_closeGradeDatabase)() = nullptr;

}  // namespace

void CaiSetGradeDatabaseClose(void (*closeGradeDatabase)()) {
  g_closeGradeDatabase = closeGradeDatabase;
}

void CaiShutdown() {
  ProgramState& s = State();
  if (s.graphicsOpen) {
    gfx::Close();
    GraphHide();
    s.graphicsOpen = false;
  }
  if (g_closeGradeDatabase) g_closeGradeDatabase();
  if (s.breakHooked) BreakUnhook(s.breakVectors);
  if (s.fkeysInstalled) FkeyRestore(s.fkeyDefs);
  if (s.crtReady) s.crt.CrtFree();
  CursorOn();
  s.breakHooked = s.fkeysInstalled = s.crtReady = false;
}

void CaiExit() {
  CaiShutdown();
  con::ClearWindow();
}

}  // namespace cai
