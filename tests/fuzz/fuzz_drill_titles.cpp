// Fuzzes the reader of the title file PAVO.TIT: the input is the file.
#include "drill/course_titles.h"
#include "tests/fuzz/fuzz_drill_text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_drill::RunTextFileReader("PAVO.TIT", data, size,
      [](cai::ProgramState&, const cai::CaiRefusal& refuse) { cai::CaiReadTitles(refuse); });
  return 0;
}
