#include "tools/pavoreport/output_file.h"

#include <cstring>

#include "tools/pavoreport/report_error.h"

namespace report {

OutputFile::OutputFile(const std::string& path) : path_(path) {
  if (!file_.Open(path)) Fail();
}

void OutputFile::Write(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), file_.Stream());
}

void OutputFile::Commit() {
  if (!file_.Commit()) Fail();
}

void OutputFile::Fail() const {
  throw ReportError(path_ + ": cannot be written (" + std::strerror(file_.Error()) + ")");
}

}  // namespace report
