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
  CursorOff();
  FkeyInstall(s.fkeys);
  s.crt.CrtInit();
}

}  // namespace

void SelInit(Selector& s, int argc, const char* const* argv) {
  BreakHook(s.breakVectors);
  SetUpScreen(s);
  if (argc > 2) SelRefuse(SelText("オプション・パラメーターの数が多すぎます") + "\n");
  if (argc == 2) s.settings.configPath = argv[1];
  s.settings.setPattern = "*.set";
  SelReadConfig(s.settings);
  SelLoadGroups(s.groups);
  SelPrepareQuitDialog(s);
}

void SelRestore(Selector& s) {
  s.crt.CrtFree();
  BreakUnhook(s.breakVectors);
  FkeyRestore(s.fkeys);
  con::Puts(kShowKeyLine);
  CursorOn();
  con::ClearWindow();
}

void SelExit(Selector& s) {
  SelRestore(s);
  pf::Exit(0);
}

void SelFail(Selector& s, const SelFailure& failure) {
  if (failure.clearScreen) con::ClearWindow();
  con::StdoutWrite(failure.message);
  con::Getch();
  SelExit(s);
}
