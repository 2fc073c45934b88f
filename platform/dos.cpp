#include "platform/dos.h"

#include <dirent.h>
#include <fnmatch.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/platform.h"
#include "platform/sjis.h"

// Handed to posix_spawn, so the child inherits this process's environment.
extern char** environ;

namespace dos {
namespace {

// The entry of dir whose name equals name without regard to case; empty when none does.
std::string EntryIgnoringCase(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  // The first match in directory order wins when several names differ only in case.
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsExecutableFile(const std::string& path) {
  return IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

// The program a name without a slash runs: the current directory first, then PATH.
std::string ResolveProgram(const std::string& original) {
  const std::string name = HostPath(original);
  // A name with a directory part skips the search and keeps its letter case as given.
  if (name.find('/') != std::string::npos) return name;
  std::string local = FindExisting("./" + name);
  if (!local.empty()) return local;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The "<=" lets an empty last entry through: "/bin:" yields "/bin" and then "", which stands for
  // the current directory.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = JoinPath(dir.empty() ? "." : dir, name);
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace

// Skipping the trail byte matters because 0x5C, the backslash, can be the second half of a
// Shift-JIS character; replacing it would corrupt the name.
std::string HostPath(const std::string& path) {
  std::string host = path;
  for (size_t i = 0; i < host.size(); ++i) {
    if (pf::SjisIsLead(static_cast<uint8_t>(host[i])))
      ++i;  // its second byte may be 0x5C and stays
    else if (host[i] == '\\')
      host[i] = '/';
  }
  return host;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  std::string d = HostPath(dir), n = HostPath(name);
  if (d.empty()) return n;
  if (d.back() == '/') return d + n;
  return d + "/" + n;
}

std::string FindExisting(const std::string& original) {
  const std::string path = HostPath(original);
  // The exact name wins, so the directory scans below run only when it is missing.
  if (::access(path.c_str(), F_OK) == 0) return path;
  // Component by component, each looked up without regard to case where it is not found.
  std::string resolved = path[0] == '/' ? "/" : "";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    // Leading, doubled and trailing slashes give empty parts. An empty path has nothing else, so
    // the result stays empty.
    if (part.empty()) continue;
    std::string candidate = resolved.empty() ? part : JoinPath(resolved, part);
    // With PICT/cat.mag on disk, "pict/CAT.MAG" first resolves to "PICT", then "CAT.MAG" is looked
    // up inside it and gives "PICT/cat.mag".
    if (::access(candidate.c_str(), F_OK) != 0) {
      std::string entry = EntryIgnoringCase(resolved, part);
      if (entry.empty()) return "";
      candidate = resolved.empty() ? entry : JoinPath(resolved, entry);
    }
    resolved = candidate;
  }
  return resolved;
}

std::FILE* Open(const std::string& path, const char* mode) {
  std::string m = mode;
  // "r" becomes "rb" and "r+" becomes "r+b"; a mode that already has the 'b' is unchanged.
  if (m.find('b') == std::string::npos) m += 'b';
  if (m[0] == 'r') {
    std::string existing = FindExisting(path);
    if (existing.empty()) return nullptr;
    return std::fopen(existing.c_str(), m.c_str());
  }
  // No case search here: writing "A.DAT" beside an existing "a.dat" uses the exact name "A.DAT".
  return std::fopen(HostPath(path).c_str(), m.c_str());
}

bool Exists(const std::string& path) { return !FindExisting(path).empty(); }

long long FileSize(const std::string& path) {
  std::string existing = FindExisting(path);
  struct stat st {};
  if (existing.empty() || ::stat(existing.c_str(), &st) != 0) return -1;
  return st.st_size;
}

bool Remove(const std::string& path) { return std::remove(HostPath(path).c_str()) == 0; }
bool Rename(const std::string& from, const std::string& to) {
  return std::rename(HostPath(from).c_str(), HostPath(to).c_str()) == 0;
}

std::vector<std::string> FindFiles(const std::string& dir, const std::string& pattern) {
  std::vector<std::string> names;
  std::string base = dir.empty() ? "." : FindExisting(dir);
  if (base.empty()) return names;
  DIR* d = ::opendir(base.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    if (::fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    if (IsRegularFile(JoinPath(base, e->d_name))) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  // readdir promises no order, so the names are sorted, by byte value.
  std::sort(names.begin(), names.end());
  return names;
}

long long EpochSecondsOf(const DateTime& t) {
  std::tm local{};
  local.tm_year = t.year - 1900;
  local.tm_mon = t.month - 1;
  local.tm_mday = t.day;
  local.tm_hour = t.hour;
  local.tm_min = t.minute;
  local.tm_sec = t.second;
  local.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&local));
}

DateTime Now() {
  auto& m = pf::CurrentMachine();
  uint64_t ms = pf::NowMs();
  std::time_t t = static_cast<std::time_t>(m.wallClockStart + static_cast<long long>(ms / 1000));
  std::tm local{};
  ::localtime_r(&t, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
      local.tm_min, local.tm_sec, static_cast<int>((ms % 1000) / 10)};
}

int Spawn(const std::vector<std::string>& argv, int& errorCode) {
  errorCode = 0;
  if (argv.empty()) {
    errorCode = EINVAL;
    return -1;
  }
  std::string program = ResolveProgram(argv[0]);
  if (program.empty()) {
    errorCode = ENOENT;
    return -1;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pf::Present();
  pf::CurrentFrontend().Suspend(pf::CurrentMachine());
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ);
  int status = 0;
  if (rc == 0) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pf::CurrentFrontend().Resume(pf::CurrentMachine());
  if (rc != 0) {
    errorCode = rc;
    return -1;
  }
  // posix_spawn reports a failed exec as exit status 127 of the child.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && !IsExecutableFile(program)) {
    errorCode = ENOEXEC;
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace dos
