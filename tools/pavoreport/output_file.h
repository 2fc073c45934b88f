// An output file of the report that appears under its name only when it is complete
// (platform/atomic_file.h): destroyed without Commit, or when the program is told to end
// (SIGINT, SIGTERM, SIGHUP), it leaves nothing behind and an existing file of that name stays as
// it was.
#pragma once
#include <cstdio>
#include <string>

#include "platform/atomic_file.h"

namespace report {

class OutputFile {
 public:
  // Throws ReportError when the file cannot be created.
  explicit OutputFile(const std::string& path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* Stream() { return file_.Stream(); }
  void Write(const std::string& bytes);
  // Puts it on disk under its name; throws ReportError when anything could not be written.
  void Commit();

 private:
  [[noreturn]] void Fail() const;

  std::string path_;
  pf::AtomicFile file_;
};

}  // namespace report
