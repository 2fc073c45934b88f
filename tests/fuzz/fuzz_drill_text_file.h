// Shared by the fuzzers of the drill program's plain text files (configuration, title file,
// course data): the reader runs on a fresh program state with the problem directory set to the
// scratch directory. Its refusals are ignored, so that it reads on as the course check does; a
// line too long for the line reader is thrown and ends the run.
#pragma once
#include <cstdint>
#include <string>

#include "drill/program_state.h"
#include "drill/refusal.h"
#include "tests/fuzz/fuzz_scratch_file.h"
#include "textfile/fread.h"

namespace fuzz_drill {

struct LineTooLong {};

// Writes the input as the file name and runs the reader on it with a refusal that reads on.
template <typename Reader>
void RunTextFileReader(const char* name, const uint8_t* data, size_t size, Reader reader) {
  cai::Fread::SetFatalHandler([](const std::string&) { throw LineTooLong(); });
  if (fuzz_support::WriteScratchFile(name, {reinterpret_cast<const char*>(data), size}).empty())
    return;
  cai::ProgramState& s = cai::State();
  s.config = cai::CaiConfig{};
  s.courses = cai::CourseTable{};
  s.colourFlag = 1;
  s.descriptionLines = 0;
  s.problemDirectory = fuzz_support::ScratchDir();
  s.problemDirectoryGiven = true;
  s.configFileName = fuzz_support::ScratchDir() + "/PAVOCAI1.CFG";
  const cai::CaiRefusal readOn = [](const std::string&, cai::ErrorMode) {};
  try {
    reader(s, readOn);
  } catch (const LineTooLong&) {
  }
}

}  // namespace fuzz_drill
