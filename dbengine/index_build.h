// Building a whole index: every record's key is sorted through the external sort and the
// sorted items are written bottom-up as a fresh, compact tree.
//
// Layer: sort, build, check, maintenance (dbengine/dbengine.h). Offers: whole index builds. May
// use: key expressions, the external sort, the table and index files and everything below.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dbengine/index_file.h"
#include "dbengine/table_file.h"

// Parses the index's expression against the table, sets its key type and length, sorts the
// keys of all records (deleted ones included; equal keys in record-number order) and loads
// the new tree. The new file is written beside the index's name and renamed over it when it
// is complete; until then (and after any failure) the old file and header stay as they were.
// A bad expression (DBE_KEYEXPR) stops before anything is touched. False after an error was raised.
bool NdxBuild(DbTable* table, DbIndex* index);

// Writes a new tree from `count` sorted items (record number + key) read from `sorted`.
// In a unique index only the first item of each key is kept. The tree goes to a file beside
// the index's name, which then replaces it (the stream is the new file's); false after an
// error, with the old file untouched.
bool NdxBulkload(DbIndex* index, std::FILE* sorted, uint32_t count, size_t itemSize);
