#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

namespace pf {
namespace {

namespace fs = std::filesystem;

const int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The files in the making, and a copy of their names for the signal handler, which may only use
// what a handler can: fixed buffers, each used only while its flag is set. A name that finds no
// free buffer is still removed by DiscardAll, only not on a signal.
struct SignalSlot {
  std::atomic<bool> used{false};
  char path[4096];
};
constexpr int kSignalSlots = 32;
SignalSlot g_signalSlots[kSignalSlots];

std::mutex& TrackingMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<std::string>& Tracked() {
  static std::set<std::string> files;
  return files;
}

extern "C" void DiscardAllAndEnd(int signal) {
  for (SignalSlot& slot : g_signalSlots)
    if (slot.used.load()) unlink(slot.path);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// Ours for each ending signal that still has the default action: a program's own handler (the
// drill program's) or an ignored signal is left as it is.
void HandleEndSignals() {
  for (int signal : kEndSignals) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    ours.sa_handler = DiscardAllAndEnd;
    sigemptyset(&ours.sa_mask);
    sigaction(signal, &ours, nullptr);
  }
}

void TakeSignalSlot(const std::string& path) {
  if (path.size() >= sizeof SignalSlot::path) return;
  for (SignalSlot& slot : g_signalSlots) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true);
    return;
  }
}

void FreeSignalSlot(const std::string& path) {
  for (SignalSlot& slot : g_signalSlots)
    if (slot.used.load() && path == slot.path) slot.used.store(false);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename itself is only on disk once its directory is.
void SyncDirectory(const std::string& path) {
  int fd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

void KeepTrackOf(const std::string& path) {
  std::lock_guard<std::mutex> lock(TrackingMutex());
  if (!Tracked().insert(path).second) return;
  TakeSignalSlot(path);
  HandleEndSignals();
}

void Forget(const std::string& path) {
  std::lock_guard<std::mutex> lock(TrackingMutex());
  if (Tracked().erase(path) > 0) FreeSignalSlot(path);
}

void Discard(const std::string& path) {
  std::remove(path.c_str());
  Forget(path);
}

void DiscardAll() {
  std::lock_guard<std::mutex> lock(TrackingMutex());
  for (const std::string& path : Tracked()) std::remove(path.c_str());
  Tracked().clear();
  for (SignalSlot& slot : g_signalSlots) slot.used.store(false);
}

bool IsInTheMaking(const std::string& path) {
  std::lock_guard<std::mutex> lock(TrackingMutex());
  return Tracked().count(path) > 0;
}

void ForgetAllInChild() {
  for (int signal : kEndSignals) std::signal(signal, SIG_DFL);
  for (SignalSlot& slot : g_signalSlots) slot.used.store(false);
  Tracked().clear();
}

std::string FollowLink(const std::string& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  fs::path target = fs::canonical(path, error);
  return error ? path : target.string();
}

std::string BesideName(const std::string& linkOrTarget) {
  static std::atomic<unsigned> serial{0};
  const std::string target = FollowLink(linkOrTarget);
  size_t slash = target.find_last_of('/');
  std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string beside = directory + "." + name + "." + std::to_string(getpid()) + "." +
                       std::to_string(++serial) + ".tmp";
  KeepTrackOf(beside);
  return beside;
}

bool HasOtherNames(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && info.st_nlink > 1;
}

bool InstallBeside(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  Forget(from);
  SyncDirectory(to);
  return true;
}

InstallResult InstallBesideAsNew(const std::string& from, const std::string& to) {
  int moved = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without an exclusive rename: a hard link fails just as surely when the name
    // is taken; one without links falls back on a look first.
    moved = link(from.c_str(), to.c_str());
    if (moved == 0) {
      unlink(from.c_str());
    } else if (errno == EPERM || errno == ENOTSUP) {
      if (access(to.c_str(), F_OK) == 0) return InstallResult::kTargetExists;
      moved = std::rename(from.c_str(), to.c_str());
    }
  }
  if (moved != 0) return errno == EEXIST ? InstallResult::kTargetExists : InstallResult::kFailed;
  Forget(from);
  SyncDirectory(to);
  return InstallResult::kInstalled;
}

void RemoveLeftovers(const std::string& linkOrTarget, const std::vector<std::string>& alsoNames) {
  const fs::path path(FollowLink(linkOrTarget));
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string prefix = "." + path.filename().string() + ".";
  const std::set<std::string> others(alsoNames.begin(), alsoNames.end());
  std::error_code error;
  auto oldEnough = fs::file_time_type::clock::now() - std::chrono::minutes(1);
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    std::string name = entry.path().filename().string();
    bool beside = name.rfind(prefix, 0) == 0 && name.size() > 4 && name.ends_with(".tmp");
    if (!beside && !others.count(name)) continue;
    if (IsInTheMaking(entry.path().string()) || entry.last_write_time(error) > oldEnough) continue;
    fs::remove(entry.path(), error);
  }
}

AtomicFile::~AtomicFile() {
  if (stream_) std::fclose(stream_);
  if (!beside_.empty()) Discard(beside_);
}

bool AtomicFile::Open(const std::string& target, mode_t mode) {
  target_ = FollowLink(target);
  beside_ = BesideName(target_);
  int fd = open(beside_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  stream_ = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!stream_ && fd >= 0) close(fd);
  return stream_ ? true : Fail();
}

bool AtomicFile::Commit() {
  if (!stream_) return false;
  if (HasOtherNames(target_)) {
    errno = EMLINK;
    return Fail();
  }
  if (std::fflush(stream_) != 0 || std::ferror(stream_) || fsync(fileno(stream_)) != 0)
    return Fail();
  std::FILE* stream = stream_;
  stream_ = nullptr;
  if (std::fclose(stream) != 0 || !InstallBeside(beside_, target_)) return Fail();
  beside_.clear();
  return true;
}

bool AtomicFile::Fail() {
  error_ = errno != 0 ? errno : EIO;
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!beside_.empty()) Discard(beside_);
  beside_.clear();
  return false;
}

}  // namespace pf
