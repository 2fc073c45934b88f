/*
 * Compares a sole argument with two option names, prints the answer and exits, with status 1 when
 * standard output cannot be flushed.
 */
#include "platform/program_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pf {

void AnswerInfoOption(int argc, char** argv, const ProgramInfo& info) {
  if (argc != 2) return;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(info.usage, stdout);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", info.name, PAVO_VERSION);
  } else {
    return;
  }
  std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

}  // namespace pf
