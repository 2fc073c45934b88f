// Fuzzes the reader of the course data file pavo.dat (menu title and course description): the
// input is the file, read into windows set up as start-up sets them up.
#include "drill/course_data.h"
#include "tests/fuzz/fuzz_drill_text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_drill::RunTextFileReader(
      "pavo.dat", data, size, [](cai::ProgramState& s, const cai::CaiRefusal& refuse) {
        s.windows.Configure(s.config);
        cai::CaiReadCourseData(refuse);
      });
  return 0;
}
