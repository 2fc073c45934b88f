// The drill program: start-up, the main menu until its end line is chosen, shut-down.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drill/main_menu.h"
#include "drill/startup.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/platform.h"
#include "platform/sjis.h"
#include "textfile/fread.h"

namespace {

// A line of more than 1000 bytes: the message, the system restored, exit status 1. The message
// goes to the screen (and its dumps) and, once the terminal is restored, to standard error.
void OnOverlongLine(const std::string& message) {
  con::StdoutWrite(message);
  cai::Cai_Shutdown();
  pf::Stop();
  std::fputs(pf::SjisToUtf8(message).c_str(), stderr);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (!pf::Start()) {
    // No display at all: nothing to wait for a key on.
    std::fprintf(stderr, "Graphics error: %s\n", gfx::ErrorMessage(-2));
    return 1;
  }
  pf::SetShutdownHook(cai::Cai_Shutdown);
  cai::Fread::SetFatalHandler(OnOverlongLine);
  cai::Cai_Init(argc, argv);
  cai::Cai_MainMenu();
  cai::Cai_Exit();
  pf::Stop();
  return 0;
}
