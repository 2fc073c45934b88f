#include "dbengine/file_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace {

bool g_descriptionLocks = true;  // open file description locks, while the system takes them

short LockTypeOf(int mode) {
  if (mode == 0) return F_UNLCK;
  return mode == kDbLockExclusive ? F_WRLCK : F_RDLCK;
}

}  // namespace

DbLockAttempt TryFileLock(int fd, int mode) {
  for (;;) {
    struct flock region {};
    region.l_type = LockTypeOf(mode);
    region.l_whence = SEEK_SET;
    region.l_start = kDbLockOffset;
    region.l_len = 1;
    int command = F_SETLK;
#ifdef F_OFD_SETLK
    if (g_descriptionLocks) command = F_OFD_SETLK;
#endif
    if (fcntl(fd, command, &region) == 0) return DbLockAttempt::kTaken;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return DbLockAttempt::kBusy;
    if (errno == EINVAL && g_descriptionLocks) {
      g_descriptionLocks = false;  // an older system: classic process locks
      continue;
    }
    return DbLockAttempt::kUnsupported;  // a file system without locks: go on without
  }
}

bool LockNewFile(std::FILE* stream, int mode) {
  return TryFileLock(fileno(stream), mode) != DbLockAttempt::kBusy;
}
