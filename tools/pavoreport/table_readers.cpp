#include "tools/pavoreport/table_readers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/atomic_file.h"
#include "tools/pavoreport/report_error.h"

namespace report {
namespace {

struct Header {
  int32_t status;
  uint32_t count;
  uint32_t messageLength;
  uint32_t deleted;
};

constexpr int kPipeBytes = 1 << 20;

// Moves all `length` bytes with read or write, going on after partial transfers and
// interruptions; false at an error or the end of the pipe.
template <typename Transfer, typename Bytes>
bool Whole(Transfer transfer, int fd, Bytes* bytes, size_t length) {
  // A length of zero succeeds without touching the descriptor, as for a table without notes.
  while (length > 0) {
    ssize_t n = transfer(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t length) {
  return Whole(write, fd, static_cast<const char*>(data), length);
}

bool ReadAll(int fd, void* data, size_t length) {
  return Whole(read, fd, static_cast<char*>(data), length);
}

bool SendTable(int fd, const std::string& dir) {
  try {
    GradeTableContents contents = ReadGradeTable(dir);
    std::string notes;
    for (const std::string& note : contents.notes) notes += note + "\n";
    Header header{0, static_cast<uint32_t>(contents.records.size()),
        static_cast<uint32_t>(notes.size()), static_cast<uint32_t>(contents.deleted)};
    return WriteAll(fd, &header, sizeof header) &&
           WriteAll(
               fd, contents.records.data(), contents.records.size() * sizeof(cai::GradeRecord)) &&
           WriteAll(fd, notes.data(), notes.size());
  } catch (const ReportError& error) {
    std::string message = error.what();
    Header header{1, 0, static_cast<uint32_t>(message.size()), 0};
    WriteAll(fd, &header, sizeof header);
    WriteAll(fd, message.data(), message.size());
    return false;
  }
}

// A reader's whole life: its tables in turn, until one is refused.
[[noreturn]] void RunReader(
    int fd, const std::vector<std::string>& dirs, size_t first, size_t step) {
  // With five directories and two readers, reader 0 takes 0, 2 and 4, reader 1 takes 1 and 3.
  for (size_t k = first; k < dirs.size(); k += step)
    if (!SendTable(fd, dirs[k])) break;
  _exit(0);  // nothing of the parent's (buffers, files) is flushed or removed here
}

}  // namespace

static_assert(
    sizeof(cai::GradeRecord) == cai::GradeRecord::kImageBytes, "records travel as their images");

TableReaders::TableReaders(const std::vector<std::string>& dirs, size_t workers) : dirs_(dirs) {
  if (dirs.size() < 2 || workers < 2) return;
  const size_t count = std::min(workers, dirs.size());
  for (size_t w = 0; w < count; ++w) {
    int ends[2];
    if (pipe(ends) != 0) break;
    fcntl(
        ends[1], F_SETPIPE_SZ, kPipeBytes);  // a larger pipe lets a reader run ahead (best effort)
    pid_t pid = fork();
    if (pid == 0) {
      pf::ForgetAllInChild();
      close(ends[0]);
      for (int other : pipes_) close(other);
      RunReader(ends[1], dirs, w, count);
    }
    close(ends[1]);
    if (pid < 0) {
      close(ends[0]);
      break;
    }
    pipes_.push_back(ends[0]);
    pids_.push_back(pid);
  }
  if (pipes_.size() != count) Stop();  // fewer processes than planned: read here instead
}

TableReaders::~TableReaders() { Stop(); }

void TableReaders::Stop() {
  // The signal comes before the wait, since a reader may be blocked on a full pipe. The emptied
  // lists make a second call, from the destructor, do nothing.
  for (int pid : pids_) kill(pid, SIGTERM);
  for (int fd : pipes_) close(fd);
  for (int pid : pids_) waitpid(pid, nullptr, 0);
  pipes_.clear();
  pids_.clear();
}

GradeTableContents TableReaders::Next() {
  const size_t k = next_++;
  if (pipes_.empty()) return ReadGradeTable(dirs_[k]);
  int fd = pipes_[k % pipes_.size()];
  Header header{};
  GradeTableContents contents;
  if (!ReadAll(fd, &header, sizeof header))
    throw ReportError(dirs_[k] + ": the process reading the grade table ended unexpectedly");
  if (header.status != 0) {
    std::string message(header.messageLength, '\0');
    ReadAll(fd, message.data(), message.size());
    throw ReportError(message);
  }
  contents.records.resize(header.count);
  contents.deleted = static_cast<int>(header.deleted);
  std::string notes(header.messageLength, '\0');
  if (!ReadAll(fd, contents.records.data(), contents.records.size() * sizeof(cai::GradeRecord)) ||
      !ReadAll(fd, notes.data(), notes.size()))
    throw ReportError(dirs_[k] + ": the process reading the grade table ended unexpectedly");
  for (size_t from = 0, end; (end = notes.find('\n', from)) != std::string::npos; from = end + 1)
    contents.notes.push_back(notes.substr(from, end - from));
  return contents;
}

}  // namespace report
