/*
 * Writes to a temporary file next to the target and renames it into place once complete. The
 * constructor enters the temporary name in a process-wide table, and Commit or the destructor
 * takes it out again; in between, a signal handler can delete the file by that table. Write
 * reports nothing itself: a failure stays marked on the stream until Commit looks.
 */
#include "tools/pavoreport/output_file.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tools/pavoreport/report_error.h"

namespace report {
namespace {

// The temporary files in the making, removed when the program is told to end (Ctrl-C, a closed
// terminal, kill): the handler may only use what a signal handler can, so the names are kept in
// fixed buffers.
constexpr int kSlots = 4;
char g_temporaries[kSlots][4096];
const int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndEnd(int signal) {
  for (auto& name : g_temporaries)
    if (name[0] != '\0') unlink(name);
  // Raising the signal again under its default action ends the process by that signal, so the
  // caller sees why it ended.
  std::signal(signal, SIG_DFL);
  raise(signal);
}

void Register(const std::string& name) {
  static bool installed = false;
  if (!installed) {
    for (int signal : kEndSignals) std::signal(signal, RemoveTemporariesAndEnd);
    installed = true;
  }
  for (auto& slot : g_temporaries)
    if (slot[0] == '\0' && name.size() < sizeof slot) {
      std::memcpy(slot, name.c_str(), name.size() + 1);
      return;
    }
}

void Unregister(const std::string& name) {
  for (auto& slot : g_temporaries)
    if (name == slot) slot[0] = '\0';
}

}  // namespace

void OutputFile::ForgetAllInChild() {
  for (int signal : kEndSignals) std::signal(signal, SIG_DFL);
  for (auto& slot : g_temporaries) slot[0] = '\0';
}

OutputFile::OutputFile(const std::string& path)
    : path_(path), temporary_(path + ".tmp" + std::to_string(getpid())) {
  // Registered first, so that a signal arriving just after fopen finds the name.
  Register(temporary_);
  stream_ = std::fopen(temporary_.c_str(), "wb");
  if (!stream_) {
    Unregister(temporary_);
    throw ReportError(path + ": cannot be written (" + std::strerror(errno) + ")");
  }
}

OutputFile::~OutputFile() {
  if (!stream_) return;
  std::fclose(stream_);
  std::remove(temporary_.c_str());
  Unregister(temporary_);
}

void OutputFile::Write(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream_);
}

void OutputFile::Commit() {
  bool written = std::ferror(stream_) == 0;
  // fclose stands first so that it runs even after an earlier error; it also flushes, which can
  // fail on a full disk.
  written = std::fclose(stream_) == 0 && written;
  stream_ = nullptr;
  bool renamed = written && std::rename(temporary_.c_str(), path_.c_str()) == 0;
  // Saved because remove may change errno.
  int error = errno;
  if (!renamed) std::remove(temporary_.c_str());
  Unregister(temporary_);
  if (!renamed) throw ReportError(path_ + ": cannot be written (" + std::strerror(error) + ")");
}

}  // namespace report
