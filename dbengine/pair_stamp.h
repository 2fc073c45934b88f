// The stamp an index carries of its table: what the table file was (record count, size, time
// of its last modification) when a write of ours last ended with both files on disk. While the
// stamp agrees with the table file, nothing but our writes, which keep the index up to date,
// has changed the table since, so the check when the index is opened may be a short one. Any
// other program that writes the table changes its modification time (and mostly its size or
// count too): then the stamp disagrees and the check is a full one, at every size.
//
// The stamp is the last 24 bytes of the index's header block, which dBASE III leaves unused
// (the key expression ends within the block's first 124 bytes). Other dBASE programs neither
// read nor need them; one that writes its own header leaves them zero, which never agrees.
// Layout (integers little-endian):
//   488  4  "TSTM"
//   492  4  the table's record count
//   496  8  the table file's size in bytes
//   504  8  the table file's modification time, nanoseconds since 1970
//
// Layer: sort, build, check, maintenance (dbengine/dbengine.h). Offers: the stamp of a table in
// its indexes. May use: the table and index files and everything below.
#pragma once

struct DbArea;
struct DbIndex;
struct DbTable;

// After a write of the area ended with every file on disk: each open index of the area gets
// the table's stamp, in its header block in memory and in the file. Not put on disk by itself:
// a stamp lost in a power failure only makes the next check a full one.
void DbStampIndexes(DbArea* area);
// Whether the index's stamp agrees with the table file as it is now.
bool DbStampAgrees(DbTable* table, const DbIndex* index);
