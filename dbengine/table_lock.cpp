// The table lock of table_sharing.h: taking and letting go of the fcntl lock, waiting for it,
// and bringing the area up to date with the files once it is held.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/file_lock.h"
#include "dbengine/table_recovery.h"
#include "dbengine/work_area.h"
#include "dbengine/write_transaction.h"

namespace {

double g_waitLimit = -1;
std::function<void(bool)> g_waitNotice;

constexpr double kNoticeAfterSeconds = 1.0;
constexpr int kLongestPauseMs = 20;
constexpr int kMostReopens = 10;

// Waits for the lock as table_sharing.h says; false after the wait limit.
bool WaitForLock(int fd, int mode) {
  auto start = std::chrono::steady_clock::now();
  bool noticed = false;
  int pauseMs = 1;
  auto endNotice = [&] {
    if (noticed && g_waitNotice) g_waitNotice(false);
  };
  for (;;) {
    if (TryFileLock(fd, mode) != DbLockAttempt::kBusy) {
      endNotice();
      return true;
    }
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (g_waitLimit >= 0 && waited >= g_waitLimit) {
      endNotice();
      return false;
    }
    if (!noticed && waited >= kNoticeAfterSeconds) {
      noticed = true;
      if (g_waitNotice) g_waitNotice(true);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    pauseMs = std::min(pauseMs * 2, kLongestPauseMs);
  }
}

void UnlockFile(std::FILE* stream) {
  if (stream) TryFileLock(fileno(stream), 0);
}

// Another program renamed a new file over the name (pack, reindex, a new table).
bool ReplacedOnDisk(std::FILE* stream, const std::string& name) {
  struct stat open {
  }, named{};
  if (!stream || fstat(fileno(stream), &open) != 0 || stat(name.c_str(), &named) != 0) return false;
  return open.st_ino != named.st_ino || open.st_dev != named.st_dev;
}

bool Reopen(std::FILE*& stream, const std::string& name, bool readOnly) {
  std::FILE* fresh = std::fopen(name.c_str(), readOnly ? "rb" : "r+b");
  if (!fresh) {
    DbNoteFileFailure(errno, name);
    DbRaiseError(DbError::kNoFile);
    return false;
  }
  IoClose(stream);
  stream = fresh;
  return true;
}

// Brings the area up to date with the files after the lock was taken.
bool Refresh(DbArea* area) {
  if (!DbfReload(area->table)) return false;
  for (int i = 0; i < area->indexCount; ++i) {
    DbIndex* index = area->indexes[i];
    if (ReplacedOnDisk(index->stream, index->name) &&
        !Reopen(index->stream, index->name, index->readOnly))
      return false;
    if (!NdxReload(index)) return false;
  }
  return true;
}

// Takes the lock from none; false (nothing held) after an error was raised.
bool Acquire(DbArea* area, int mode) {
  DbTable* table = area->table;
  for (int reopens = 0;; ++reopens) {
    if (!WaitForLock(fileno(table->stream), mode)) {
      DbRaiseError(DbError::kLocked);
      return false;
    }
    if (reopens == kMostReopens || !ReplacedOnDisk(table->stream, table->name)) break;
    UnlockFile(table->stream);
    if (!Reopen(table->stream, table->name, table->readOnly)) return false;
  }
  table->lockMode = mode;
  if (Refresh(area)) return true;
  UnlockFile(table->stream);
  table->lockMode = 0;
  return false;
}

void Release(DbArea* area) {
  UnlockFile(area->table->stream);
  area->table->lockMode = 0;
}

// A program died in a write: repaired under the exclusive lock, then back to `mode`.
bool RepairIfNeeded(DbArea* area, int mode) {
  DbTable* table = area->table;
  if (!DbTableNeedsRepair(table)) return true;
  if (table->readOnly) {
    DbReadAsRepaired(area);
    return true;
  }
  if (mode == static_cast<int>(DbLockMode::kShared)) {
    Release(area);
    if (!Acquire(area, static_cast<int>(DbLockMode::kExclusive))) return false;
  }
  if (DbTableNeedsRepair(table)) DbRepairTable(area);
  if (mode == static_cast<int>(DbLockMode::kShared)) {
    TryFileLock(fileno(table->stream), mode);  // converting a held lock never waits
    table->lockMode = mode;
  }
  return true;
}

}  // namespace

void DbSetLockWait(double seconds) { g_waitLimit = seconds; }
double DbLockWait() { return g_waitLimit; }
void DbSetLockWaitNotice(std::function<void(bool waiting)> notice) {
  g_waitNotice = std::move(notice);
}

void DbReleaseLock(DbArea* area) {
  if (area->table->lockMode == 0) return;
  DbEndWrite(area);
  Release(area);
}

DbLock::DbLock(DbArea* area, DbLockMode mode) : area_(area) {
  DbTable* table = area->table;
  int wanted = static_cast<int>(mode);
  previous_ = table->lockMode;
  if (previous_ >= wanted) {
    held_ = true;
    return;
  }
  if (wanted == static_cast<int>(DbLockMode::kExclusive) && table->readOnly) {
    DbRaiseError(DbError::kWrite);
    return;
  }
  if (previous_ != 0) Release(area);  // a shared lock is let go before the exclusive one
  held_ = Acquire(area, wanted) && RepairIfNeeded(area, wanted);
  if (!held_ && table->lockMode != 0) Release(area);
  if (!held_ && previous_ != 0) Acquire(area, previous_);
}

DbLock::~DbLock() {
  if (!held_) return;
  DbTable* table = area_->table;
  if (table->lockMode == previous_) return;
  DbEndWrite(area_);
  if (previous_ == 0) {
    Release(area_);
    return;
  }
  TryFileLock(fileno(table->stream), previous_);  // the shared lock back, atomically
  table->lockMode = previous_;
}

void DbCommit(DbArea* area) {
  if (area->table->lockMode == static_cast<int>(DbLockMode::kExclusive)) DbEndWrite(area);
}
