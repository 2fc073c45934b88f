// Fuzzes the reader of the headless front end's key script: the input is the script, read the
// way a program waiting for keys reads it until it runs out. Its first line also serves as the
// start time of the virtual clock. No dump directory is given, so "dump" lines write nothing.
#include <cstdint>
#include <string>

#include "platform/frontend/headless.h"
#include "platform/machine.h"

namespace {

struct ScriptRanOut {};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pf::Machine machine;
  const std::string script(reinterpret_cast<const char*>(data), size);
  pf::HeadlessOptions options;
  options.clockStart = script.substr(0, script.find('\n'));
  options.onScriptEnd = [] { throw ScriptRanOut(); };
  int badLines = 0;
  options.onBadLine = [&badLines](const std::string&) { ++badLines; };
  auto frontend = pf::MakeHeadless(pf::StringLines(script), options);
  frontend->WallClockStart();
  machine.FlushKeys();
  machine.clockMs = 0;
  try {
    for (;;) {
      frontend->WaitInput(machine, -1);
      while (machine.KeyQueued()) machine.PopKey();
    }
  } catch (const ScriptRanOut&) {
  }
  return 0;
}
