// Fuzzes the problem-file reader: an index and a problem file of any content, read the way a
// lesson and the course check read them.
//
// Input layout: byte 0 the question type (1-6), bytes 1-2 the index length n (little-endian),
// the next n bytes the index file, the rest the problem file (as stored, scrambled).
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "lesson/problem_file.h"
#include "textfile/fread.h"

namespace {

struct LineTooLong : std::runtime_error {
  LineTooLong() : std::runtime_error("line too long") {}
};

std::FILE* TemporaryFileOf(const uint8_t* data, size_t size) {
  std::FILE* f = std::tmpfile();
  if (f && size) std::fwrite(data, 1, size, f);
  if (f) std::rewind(f);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  cai::Fread::SetFatalHandler([](const std::string&) { throw LineTooLong(); });
  auto type = static_cast<cai::QuestionType>(1 + data[0] % 6);
  size_t indexSize = std::min<size_t>(data[1] | (data[2] << 8), size - 3);
  std::FILE* index = TemporaryFileOf(data + 3, indexSize);
  std::FILE* problem = TemporaryFileOf(data + 3 + indexSize, size - 3 - indexSize);
  if (!index || !problem) {
    if (index) std::fclose(index);
    if (problem) std::fclose(problem);
    return 0;
  }
  cai::Fread reader;
  char line[cai::Fread::kMaxLineBytes + 1] = "";
  int lineNumber = 0, lineLength = 0;
  cai::ProblemFile file(reader, line, lineNumber, lineLength);
  file.Attach(problem, index);
  try {
    if (file.LoadIndex() == cai::ProblemFile::Result::kOk) {
      file.Seek(cai::FilePosition{});
      file.ReadLine();  // the version line
      for (int n = 1; n <= file.QuestionCount(); ++n) {
        if (!cai::HasThreeLineRecord(type) && !file.ReadQuestionStart()) break;
        cai::Question q;
        if (file.ReadQuestion(n, type, q) != cai::ProblemFile::Result::kOk) break;
        std::string option;
        file.ReadRecordLine(1 + (n * 7) % file.QuestionCount(), 3, option);
      }
    }
    std::vector<cai::ProblemError> errors;
    file.ScanQuestions(type, errors);
  } catch (const LineTooLong&) {
  }
  file.Close();
  return 0;
}
