// Sharing one table between programs, and keeping it whole through crashes and failed writes.
//
// Locks. Every program that uses a table takes an fcntl byte-range lock on the table file, in
// a region far beyond any data, as dBASE-family programs do on shared drives: one byte at
// offset 1,000,000,000 (kDbLockOffset). Readers take it shared, writers exclusive. Open file
// description locks are used where the system has them (so two work areas of one process
// exclude each other too), else classic POSIX locks. Network file systems that carry fcntl
// locks to the server (NFSv4, SMB) share them between machines. On a file system that cannot
// lock at all the engine goes on without locks.
//
//   - Every writing operation of a work area (append, replace, remove, delete marks, pack,
//     reindex, index creation) takes the exclusive lock itself when the caller holds none.
//     Several operations that belong together (the drill program's append and removal of the
//     oldest record) go under one DbLock(area, DbLockMode::Exclusive).
//   - Reads take no lock of their own: a reader that wants a stable picture (a count, a seek
//     and the walk that follows; a dump) holds DbLock(area, DbLockMode::Shared) around them.
//   - Taking a lock (the outermost one) re-reads the table's header and field descriptors,
//     drops the cached record and every buffered index block, re-reads each index header, and
//     reopens a table or index file that another program has replaced by a rename (pack,
//     reindex). Positions inside the area are stale afterwards: seek or go to the top again.
//   - An exclusive lock inside a shared one lets go of the shared lock first and takes it back
//     (atomically downgraded) at its end, so two readers that both want to write never deadlock.
//
// Waiting. A lock that is held by another program is retried every few milliseconds. Once a
// wait has lasted about a second the lock-wait notice is called with true (the drill program
// shows a message window, a tool writes to standard error), and with false when the wait ends.
// With a wait limit the wait gives up after that many seconds and raises DBE_LOCKED; the
// default is to wait for ever.
//
// Writes. The first write under an exclusive lock starts a write: header byte 14 of the table
// (the incomplete-transaction flag of the dBASE family, zero in a table at rest) is set and put
// on disk before anything else changes. Releasing the exclusive lock, or DbCommit, ends the
// write: the index blocks and headers go to disk, then the table's records, then its header
// with the new record count, the date of the last update and the flag cleared, then that too.
// The engine remembers what each changed record and index block held before, so the first
// failed write (a full disk) puts every file of the area back as it was when the write began
// and then raises DBE_WRITE; the operation stops, and later writes of that write do nothing.
//
// Recovery. A set flag found by an open or a lock means that a program died in a write (locks
// die with their process). Under the exclusive lock the table is then repaired by one rule:
//   - a partial record at the end of the file is cut off;
//   - whole records past the header's count are kept (they belong to a finished record write
//     whose header update was cut short), each one only while its deletion byte is a blank
//     or '*'; the first one that is not ends the records (a batch of appends gives its first
//     record the end marker there until the batch commits, so that a batch cut short leaves
//     none of its records);
//   - except that a single whole record past the count that is byte for byte equal to a record
//     within the count is dropped: it is the last record of an interrupted removal, already
//     moved into the removed record's place;
//   - a header count beyond the whole records in the file is lowered to them.
// Every open index of the area is then rebuilt. The flag is cleared once an index has been
// rebuilt; a program that opens the table without any index leaves it set for the next one.
// The same repair of the table runs when a table from elsewhere has bytes after its records
// that are not the end marker. An index that does not match its table (tree damaged, a
// record's key missing) is rebuilt when it is opened. What was repaired is kept, one English
// sentence each, in DbRepairs(area); a program may show it (dbftool) or not (the drill
// program). A read-only area writes nothing and says so in the same list, but reads the table
// as the repair will leave it: the rule gives its record count in memory (worked out again at
// every lock), and an index that the next writer would rebuild is read through a copy built
// from that view in a private temporary directory. So every reader shows the records, and in
// the order, that the next program that writes will leave.
//
// Files that appear whole: a new table, a packed table and a built index are written under a
// hidden name beside the real one, put on disk and renamed over the real name, so no 0-byte or
// half-written table or index ever stands under a real name. Through a symbolic link the file
// it names is replaced; a file that has other names (hard links) is not replaced: the operation
// fails and the file stays as it was (file_replace.h).
//
// Layer: work areas (the top) (dbengine/dbengine.h). Offers: locks taken for the caller, read-only
// areas, repairs. May use: every layer below.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dbengine/file_lock.h"
#include "dbengine/table_file.h"

enum class DbLockMode { kShared = 1, kExclusive = kDbLockExclusive };

struct DbArea;

enum class DbOpenMode { kReadWrite, kReadOnly };

// How long a lock is waited for: seconds, or a negative number for ever (the default).
void DbSetLockWait(double seconds);
double DbLockWait();
// Called with true once a wait for a lock has lasted about a second, with false when it ends.
void DbSetLockWaitNotice(std::function<void(bool waiting)> notice);

// Holds the area's table lock while it lives; it must end before its area is closed. held() is false when the lock could not be had
// (the wait limit passed: DBE_LOCKED raised; or an exclusive lock on a read-only area:
// DBE_WRITE raised); the caller then must not go on.
class DbLock {
 public:
  DbLock(DbArea* area, DbLockMode mode);
  ~DbLock();
  DbLock(const DbLock&) = delete;
  DbLock& operator=(const DbLock&) = delete;
  bool Held() const { return held_; }

 private:
  DbArea* area_;
  int previous_ = 0;  // the area's lock before this one: 0 none, else a DbLockMode
  bool held_ = false;
};

// A flush point inside a long exclusive lock (a batch of appends): ends the running write as
// releasing the lock would, so that everything so far is on disk and consistent, and keeps
// the lock. The next write starts a new one.
void DbCommit(DbArea* area);

// Opens a table as DbUse does, read-only when asked (then every write raises DBE_WRITE, and
// no repair is made). None after an error, as DbUse.
DbArea* DbOpen(const std::string& path, DbOpenMode mode);

// Opens an index as DbSetIndex does; when it is missing, unreadable or does not belong to the
// table, builds it afresh from the expression instead (noted in the repairs). 0 after an error.
int DbUseIndex(DbArea* area, const std::string& path, const std::string& expression, bool unique);

// Creates a table and its index as one pair: both are written beside their names, and the
// table appears under its name only when it is complete, locked by this program until its
// index is in place. When another program created the table first, that table is opened
// instead (with DbUseIndex). None after an error.
DbArea* DbCreatePair(const std::string& tablePath, const DbFieldSpec* fieldSpecs, int count,
    const std::string& indexPath, const std::string& expression, bool unique);

// What opening and locking this area repaired so far, one sentence each.
const std::vector<std::string>& DbRepairs(const DbArea* area);
