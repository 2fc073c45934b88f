// The drill program: start-up, the main menu until its end line is chosen, shut-down.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drill/grade_database.h"
#include "drill/main_menu.h"
#include "drill/shutdown.h"
#include "drill/startup.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/program_info.h"
#include "platform/sjis.h"
#include "textfile/fread.h"

namespace {

constexpr char kUsage[] =
    "Usage: pavocai [-cN] [DIRECTORY]\n"
    "The drill program: students choose their name and work through the courses of DIRECTORY\n"
    "(the current directory when none is given).\n"
    "\n"
    "  -cN        read the configuration file PAVOCAIN.CFG instead of PAVOCAI1.CFG (N is one\n"
    "             character; the file is read from the current directory)\n"
    "  DIRECTORY  the problem directory: PAVO.TIT, pavo.dat, the courses, SEITODB.DBF/.NDX\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "The display is chosen by PAVO_DISPLAY: tty (the terminal, the default), window or headless.\n";

// A line of more than 1000 bytes: the message, the system restored, exit status 1. The message
// goes to the screen (and its dumps) and, once the terminal is restored, to standard error.
void OnOverlongLine(const std::string& message) {
  con::StdoutWrite(message);
  cai::CaiShutdown();
  pf::Stop();
  std::fputs(pf::SjisToUtf8(message).c_str(), stderr);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  pf::AnswerInfoOption(argc, argv, {"pavocai", kUsage});
  // No display at all (no terminal, one too small or without cursor addressing, no window):
  // the platform has said why, and there is nothing to wait for a key on.
  if (!pf::Start()) return 1;
  pf::SetShutdownHook(cai::CaiShutdown);
  cai::Fread::SetFatalHandler(OnOverlongLine);
  try {
    cai::CaiInit(argc, argv);
    cai::CaiMainMenu();
    cai::CloseGradeDatabaseChecked();
  } catch (const cai::GradeDatabaseError& failure) {
    cai::ReportGradeDatabaseError(failure);
  }
  cai::CaiExit();
  pf::Stop();
  return 0;
}
