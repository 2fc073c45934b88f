// A library preloaded (LD_PRELOAD) into a program under test that makes one storage call fail
// or stops the program there, as a full disk, a failing disk or a kill would. It stands in
// front of the C library's calls that put data on disk; every other call and every call on
// a file outside the directory under test passes straight through.
//
// Environment:
//   PAVO_FAULT_DIR     the directory under test: only calls on files under it count
//   PAVO_FAULT_CALL    write | fsync | rename | truncate | open: the kind of call that counts
//                      (write: pwrite and fwrite; rename: rename, renameat2 and link;
//                      open: fopen and open)
//   PAVO_FAULT_AT      N: the N-th counted call is the one that fails
//   PAVO_FAULT_ACTION  ENOSPC | EIO: the call fails with that error and does nothing;
//                      kill: the process is killed (SIGKILL) before the call is made;
//                      term: the process is told to end (SIGTERM) before the call, and the
//                      call is made if it lives on; stop: the process is stopped (SIGSTOP)
//                      before the call, which it makes when it is continued
//   PAVO_FAULT_MARK    a file created when the N-th call is reached (before it fails or
//                      the kill), so that the test knows the operation met the fault
// Without PAVO_FAULT_CALL the library does nothing but pass every call through.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Plan {
  std::string dir;
  std::string call;
  long at = 0;
  std::string action;
  std::string mark;
  long seen = 0;
};

Plan& CurrentPlan() {
  static Plan p = [] {
    Plan made;
    auto env = [](const char* name) {
      const char* value = std::getenv(name);
      return std::string(value ? value : "");
    };
    made.dir = env("PAVO_FAULT_DIR");
    made.call = env("PAVO_FAULT_CALL");
    made.at = std::atol(env("PAVO_FAULT_AT").c_str());
    made.action = env("PAVO_FAULT_ACTION");
    made.mark = env("PAVO_FAULT_MARK");
    return made;
  }();
  return p;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool UnderTest(const char* path) {
  const std::string& dir = CurrentPlan().dir;
  return path && !dir.empty() && std::strncmp(path, dir.c_str(), dir.size()) == 0;
}

bool FdUnderTest(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return UnderTest(target);
}

// Whether this call is the one that fails (errno set); a kill never returns, a signal that
// lets the process go on lets the call go on.
bool Strikes(const char* kind, bool counted) {
  Plan& p = CurrentPlan();
  if (!counted || p.call != kind || ++p.seen != p.at) return false;
  if (!p.mark.empty()) {
    int fd = Real<int (*)(const char*, int, ...)>("open")(p.mark.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) close(fd);
  }
  if (p.action == "kill") kill(getpid(), SIGKILL);
  if (p.action == "term" || p.action == "stop") {
    raise(p.action == "term" ? SIGTERM : SIGSTOP);
    return false;
  }
  errno = p.action == "EIO" ? EIO : ENOSPC;
  return true;
}

}  // namespace

extern "C" {

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (Strikes("write", FdUnderTest(fd))) return -1;
  return Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, count, offset);
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
  if (Strikes("write", FdUnderTest(fileno(stream)))) return 0;
  return Real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite")(
      buffer, size, count, stream);
}

int fsync(int fd) {
  if (Strikes("fsync", FdUnderTest(fd))) return -1;
  return Real<int (*)(int)>("fsync")(fd);
}

int ftruncate(int fd, off_t length) {
  if (Strikes("truncate", FdUnderTest(fd))) return -1;
  return Real<int (*)(int, off_t)>("ftruncate")(fd, length);
}

int rename(const char* from, const char* to) {
  if (Strikes("rename", UnderTest(to))) return -1;
  return Real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  if (Strikes("rename", UnderTest(to))) return -1;
  return Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
      fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
  if (Strikes("rename", UnderTest(to))) return -1;
  return Real<int (*)(const char*, const char*)>("link")(from, to);
}

FILE* fopen(const char* path, const char* mode) {
  if (Strikes("open", UnderTest(path))) return nullptr;
  return Real<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (Strikes("open", UnderTest(path))) return -1;
  return Real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

// The large-file names of the same calls (some builds call these).
ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  return pwrite(fd, buffer, count, offset);
}
int ftruncate64(int fd, off_t length) { return ftruncate(fd, length); }
FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }

}  // extern "C"
