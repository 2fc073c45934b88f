// The write in progress of one work area (see table_sharing.h for the whole protocol). The
// work-area operations start one with DbWriteScope; the table and index layers report every
// overwrite to it first, so that the first failed write can put the files back.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dbengine/table_sharing.h"

struct DbArea;
struct DbIndex;
struct DbTable;

struct DbWrite {
    DbArea* area = nullptr;
    bool failed = false;  // the first failed write happened; later writes do nothing
};

// Holds the exclusive lock and a running write for one work-area operation. ok() is false
// when either could not be had, or an earlier write of the same lock failed.
class DbWriteScope {
public:
    explicit DbWriteScope(DbArea* area);
    bool ok() const { return ok_; }

private:
    DbLock lock_;
    bool ok_;
};

// Starts the area's write unless one runs: the undo baseline of the table and its indexes,
// and the write flag on disk. False after raising 12 when that fails.
bool Db_BeginWrite(DbArea* area);
// Ends the area's running write (table_sharing.h). Nothing when none runs.
void Db_EndWrite(DbArea* area);

// For the table and index layers: whether writes to this file may go on.
bool Db_WritesStopped(const DbTable* table);
bool Db_WritesStopped(const DbIndex* index);
// Records what a record or block held before it is overwritten in the running write.
void Db_BeforeRecordWrite(DbTable* table, uint32_t recno);
// inFile: what the file holds in the block when the caller knows it (else it is read).
void Db_BeforeBlockWrite(DbIndex* index, uint32_t block, const uint8_t* inFile = nullptr);
// A write of the file failed: inside a write, the area's files are put back as they were when
// it began and the write stops; then DBE_WRITE is raised (only for the first failure of a write).
void Db_WriteFailed(DbWrite* write);
// Takes the lock of `mode` (a DbLockMode) on a file that only this program knows yet, before
// it is renamed over a table, so that the lock goes with it.
bool Db_LockNewFile(std::FILE* stream, int mode);
// Ends the running write and lets go of the area's lock (when the area is closed).
void Db_ReleaseLock(DbArea* area);
// A file was replaced by a rename during the write: the new file is its starting point.
void Db_RebaseTable(DbTable* table);
void Db_RebaseIndex(DbIndex* index);
