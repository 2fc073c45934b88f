// KLUSEL, the selector: shows prepared drill sets as cascaded cards and runs the chosen entry's
// program as a child process. Usage: klusel [configuration file]   (default KLUSEL.CFG)
#include "platform/platform.h"
#include "selector/sel_menu.h"
#include "selector/sel_program.h"

int main(int argc, char** argv) {
  if (!pf::Start()) return 1;
  static Selector selector;
  // A terminal closed under the program, or the end of a headless key script.
  pf::SetShutdownHook([] { Sel_Restore(selector); });
  try {
    Sel_Init(selector, argc, argv);
    Sel_Menus(selector);
  } catch (const SelFailure& failure) {
    Sel_Fail(selector, failure);
  }
  Sel_Exit(selector);
}
