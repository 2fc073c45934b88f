// An output file that appears under its name only when it is complete: written beside it under
// a temporary name and renamed over it by Commit. Destroyed without Commit, or when the program
// is told to end (SIGINT, SIGTERM, SIGHUP), it leaves nothing behind (an existing file of that
// name stays as it was).
#pragma once
#include <cstdio>
#include <string>

namespace report {

class OutputFile {
 public:
  // Throws ReportError when the file cannot be created.
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* Stream() { return stream_; }
  void Write(const std::string& bytes);
  // Closes and renames; throws ReportError when anything could not be written.
  void Commit();

  // In a child process: its end removes nothing of the parent's.
  static void ForgetAllInChild();

 private:
  std::string path_, temporary_;
  std::FILE* stream_ = nullptr;
};

}  // namespace report
