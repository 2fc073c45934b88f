// Fuzzes the reader of the selector's configuration KLUSEL.CFG: the input is the file. Every
// refusal is a SelFailure, which the selector shows and ends on.
#include <cstdint>

#include "selector/sel_failure.h"
#include "selector/sel_settings.h"
#include "tests/fuzz/fuzz_scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SelSettings settings;
  settings.configPath =
      fuzz_support::WriteScratchFile("KLUSEL.CFG", {reinterpret_cast<const char*>(data), size});
  if (settings.configPath.empty()) return 0;
  try {
    SelReadConfig(settings);
  } catch (const SelFailure&) {
  }
  return 0;
}
