#include "tools/pavoreport/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/pavoreport/report_error.h"

namespace report {

OutputFile::OutputFile(const std::string& path)
    : path_(path), temporary_(path + ".tmp" + std::to_string(getpid())) {
  stream_ = std::fopen(temporary_.c_str(), "wb");
  if (!stream_) throw ReportError(path + ": cannot be written (" + std::strerror(errno) + ")");
}

OutputFile::~OutputFile() {
  if (!stream_) return;
  std::fclose(stream_);
  std::remove(temporary_.c_str());
}

void OutputFile::Write(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream_);
}

void OutputFile::Commit() {
  bool written = std::ferror(stream_) == 0;
  written = std::fclose(stream_) == 0 && written;
  stream_ = nullptr;
  if (!written || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    int error = errno;
    std::remove(temporary_.c_str());
    throw ReportError(path_ + ": cannot be written (" + std::strerror(error) + ")");
  }
}

}  // namespace report
