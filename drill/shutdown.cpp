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

void Cai_SetGradeDatabaseClose(void (*closeGradeDatabase)()) { g_closeGradeDatabase = closeGradeDatabase; }

void Cai_Shutdown() {
  ProgramState& s = State();
  if (s.graphicsOpen) {
    gfx::Close();
    Graph_Hide();
    s.graphicsOpen = false;
  }
  if (g_closeGradeDatabase) g_closeGradeDatabase();
  if (s.breakHooked) Break_Unhook(s.breakVectors);
  if (s.fkeysInstalled) Fkey_Restore(s.fkeyDefs);
  if (s.crtReady) s.crt.Crt_Free();
  Cursor_On();
  s.breakHooked = s.fkeysInstalled = s.crtReady = false;
}

void Cai_Exit() {
  Cai_Shutdown();
  con::ClearWindow();
}

}  // namespace cai
