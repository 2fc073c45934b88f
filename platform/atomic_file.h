// Files that appear under their name whole or not at all. A new copy is written beside the real
// name (same directory, so a rename can move it) under a private name,
//   "dir/.NAME.<process>.<n>.tmp"   (n counts the copies this process has begun),
// put on disk (fsync), renamed over the real name, and the directory is put on disk after the
// rename. Until then the copy is a file "in the making": it is removed when its writer gives up,
// when the program removes all of them on its way out, and when the program is told to end
// (SIGINT, SIGTERM, SIGHUP) while it has no handler of its own for that signal.
//
// A real name that is a symbolic link is followed: the file it names is replaced (the copy is
// written beside that file) and the link stays. A file with other names (a hard link count
// above one) is never replaced: the rename would leave the other names on the old file, and
// rewriting it in place would give up the guarantee that a crash leaves the old file or the new
// one whole, so the replacement is refused with EMLINK and the file stays as it is.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pf {

// Files in the making (copies beside their real names, scratch files of an operation).
void KeepTrackOf(const std::string& path);
void Forget(const std::string& path);   // the file was renamed into place or kept
void Discard(const std::string& path);  // removes the file and forgets it
void DiscardAll();
bool IsInTheMaking(const std::string& path);
// In a child process after fork: its end removes nothing of the parent's.
void ForgetAllInChild();

// The file a symbolic link names (the path itself when it is no link or names nothing).
std::string FollowLink(const std::string& path);
// A new private name beside target (the file a link names), kept track of.
std::string BesideName(const std::string& target);
bool HasOtherNames(const std::string& path);

// Renames the file in the making `from` over `to`, forgets it and puts the directory on disk.
// False with errno set (the file left in place) when the rename fails.
bool InstallBeside(const std::string& from, const std::string& to);
enum class InstallResult { kInstalled, kTargetExists, kFailed };
// As InstallBeside, but never over an existing file: kTargetExists when `to` is there.
InstallResult InstallBesideAsNew(const std::string& from, const std::string& to);

// Removes the copies beside target (the file a link names) that a killed program left, and the
// files of `alsoNames` in its directory, those older than a minute: a younger one may be
// another program's, in the middle of its work.
void RemoveLeftovers(const std::string& target, const std::vector<std::string>& alsoNames = {});

// An output file written beside its name and renamed over it by Commit. Destroyed without a
// Commit, or when Open or Commit fails, it leaves nothing behind, and an existing file of that
// name stays as it was.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the copy beside target with the permissions of `mode` (less the umask); false when
  // it cannot be made (Error() says why).
  bool Open(const std::string& target, mode_t mode = 0666);
  std::FILE* Stream() const { return stream_; }
  // Puts the data on disk and renames the copy over the target; false when anything could not
  // be written or the target has other names (Error() is the system's errno, EMLINK for those).
  bool Commit();
  int Error() const { return error_; }

 private:
  bool Fail();  // notes errno, closes and removes the copy; false

  std::string target_, beside_;
  std::FILE* stream_ = nullptr;
  int error_ = 0;
};

}  // namespace pf
