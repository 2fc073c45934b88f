// Fuzzes the reader of the configuration file PAVOCAI1.CFG: the input is the file; the settings
// read are then applied to the window set, as start-up does.
#include "drill/config_reader.h"
#include "tests/fuzz/fuzz_drill_text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_drill::RunTextFileReader(
      "PAVOCAI1.CFG", data, size, [](cai::ProgramState& s, const cai::CaiRefusal& refuse) {
        cai::CaiReadConfig(refuse);
        s.windows.Configure(s.config);
      });
  return 0;
}
