// A stand-in for a program started by the selector: shows its argument vector, one argument a
// row, as "argv[i]=<text>", waits for one key and ends with exit status 7 (which the selector
// must not look at).
#include <string>

#include "platform/console.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (!pf::Start()) return 1;
  con::TextMode();
  con::Printf("child probe, %d arguments", argc);
  for (int i = 0; i < argc; ++i) {
    con::GotoXY(1, i + 2);
    con::Puts("argv[" + std::to_string(i) + "]=<" + argv[i] + ">");
  }
  con::Getch();
  pf::Exit(7);
}
