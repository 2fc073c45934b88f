/*
 * Brings the selector up and takes it down again. Sel_Init hooks the break guard and sets up the
 * screen before it checks arguments or reads files, so Sel_Restore has both to undo when a refusal
 * leads through Sel_Fail.
 */
#include "selector/sel_program.h"

#include "platform/console.h"
#include "platform/platform.h"
#include "selector/sel_menu.h"

namespace {

constexpr const char* kHideKeyLine = "\x1b[>1h";
constexpr const char* kShowKeyLine = "\x1b[>1l";

void SetUpScreen(Selector& s) {
  con::TextMode();
  con::Window(1, 1, 80, 24);
  con::Puts(kHideKeyLine);
  Cursor_Off();
  Fkey_Install(s.fkeys);
  s.crt.Crt_Init();
}

}  // namespace

void Sel_Init(Selector& s, int argc, const char* const* argv) {
  Break_Hook(s.breakVectors);
  SetUpScreen(s);
  if (argc > 2) Sel_Refuse(Sel_Text("オプション・パラメーターの数が多すぎます") + "\n");
  if (argc == 2) s.settings.configPath = argv[1];
  s.settings.setPattern = "*.set";
  Sel_ReadConfig(s.settings);
  Sel_LoadGroups(s.groups);
  Sel_PrepareQuitDialog(s);
}

void Sel_Restore(Selector& s) {
  s.crt.Crt_Free();
  Break_Unhook(s.breakVectors);
  Fkey_Restore(s.fkeys);
  con::Puts(kShowKeyLine);
  Cursor_On();
  con::ClearWindow();
}

void Sel_Exit(Selector& s) {
  Sel_Restore(s);
  pf::Exit(0);
}

void Sel_Fail(Selector& s, const SelFailure& failure) {
  if (failure.clearScreen) con::ClearWindow();
  con::StdoutWrite(failure.message);
  // The wait must come before Sel_Exit, whose Sel_Restore clears the window and would wipe the
  // message unread.
  con::Getch();
  Sel_Exit(s);
}
