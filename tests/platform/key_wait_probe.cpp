// A program for the tests of scripted and terminal runs: shows "waiting" and waits for keys.
// Return starts the program given by the arguments (when there are any) and waits for it to
// end; ESC ends the probe with status 0. Its shut-down hook writes "shut down" on row 2, so the
// final screen shows whether the shut-down ran.
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (!pf::Start()) return 1;
  pf::SetShutdownHook([] {
    con::GotoXY(1, 2);
    con::Puts("shut down");
  });
  con::TextMode();
  con::Puts("waiting");
  const std::vector<std::string> child(argv + 1, argv + argc);
  for (;;) {
    const int key = con::Getch();
    if (key == 0x1B) break;
    if (key == '\r' && !child.empty()) {
      int error = 0;
      dos::Spawn(child, error);
      con::GotoXY(1, 3);
      con::Puts("child ended");
    }
  }
  pf::Exit(0);
}
