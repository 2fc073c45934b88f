// The write in progress of one work area (see table_sharing.h for the whole protocol): a
// journal (write_journal.h) that holds the area's table and indexes. The work-area operations
// start one with DbWriteScope; the table and index layers keep in it what they overwrite, so
// that the first failed write puts the files back.
//
// Offers: DbWriteScope, the start and end of a write, for the work-area layer.
// May use: the table and index files, the journal, the locks (table_sharing.h), the pair stamp.
#pragma once

#include "dbengine/table_sharing.h"

struct DbArea;

// Holds the exclusive lock and a running write for one work-area operation. ok() is false
// when either could not be had, or an earlier write of the same lock failed.
class DbWriteScope {
 public:
  explicit DbWriteScope(DbArea* area);
  bool Ok() const { return ok_; }

 private:
  DbLock lock_;
  bool ok_;
};

// Starts the area's write unless one runs: the table and its indexes join a new journal, and
// the write flag goes on disk. False after raising DBE_WRITE when that fails.
bool DbBeginWrite(DbArea* area);
// Ends the area's running write (table_sharing.h). Nothing when none runs.
void DbEndWrite(DbArea* area);
// Ends the running write and lets go of the area's lock (when the area is closed).
void DbReleaseLock(DbArea* area);
