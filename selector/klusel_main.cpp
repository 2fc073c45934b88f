// KLUSEL, the selector: shows prepared drill sets as cascaded cards and runs the chosen entry's
// program as a child process. Usage: klusel [configuration file]   (default KLUSEL.CFG)
#include "platform/platform.h"
#include "platform/program_info.h"
#include "selector/sel_menu.h"
#include "selector/sel_program.h"

namespace {

constexpr char kUsage[] =
    "Usage: klusel [CONFIG]\n"
    "The selector: shows the drill sets named by the configuration file CONFIG (KLUSEL.CFG in\n"
    "the current directory when none is given) as cards, and runs the chosen entry's command.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "The display is chosen by PAVO_DISPLAY: tty (the terminal, the default), window or headless.\n";

}  // namespace

int main(int argc, char** argv) {
  pf::AnswerInfoOption(argc, argv, {"klusel", kUsage});
  if (!pf::Start()) return 1;
  static Selector selector;
  // A terminal closed under the program, or the end of a headless key script.
  pf::SetShutdownHook([] { SelRestore(selector); });
  try {
    SelInit(selector, argc, argv);
    SelMenus(selector);
  } catch (const SelFailure& failure) {
    SelFail(selector, failure);
  }
  SelExit(selector);
}
