// Building a whole index: every record's key is sorted through the external sort and the
// sorted items are written bottom-up as a fresh, compact tree.
//
// Layer: sort, build, check, maintenance (dbengine/dbengine.h). Offers: whole index builds. May
// use: key expressions, the external sort, the table and index files and everything below.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "dbengine/index_file.h"
#include "dbengine/table_file.h"

// A new tree written beside the index's name, with the header it is to have, not yet in place.
struct NdxNewTree {
  std::FILE* stream = nullptr;  // none: nothing is beside
  std::string path;
  uint8_t header[kNdxBlockSize] = {};
};

// Parses the index's expression against the table, sets its key type and length, sorts the
// keys of all records (deleted ones included; equal keys in record-number order) and loads
// the new tree. The new file is written beside the index's name and renamed over it when it
// is complete; until then (and after any failure) the old file and header stay as they were.
// A bad expression (DBE_KEYEXPR) stops before anything is touched. False after an error was raised.
bool NdxBuild(DbTable* table, DbIndex* index);

// The two halves of NdxBuild, for several indexes built before any of them replaces its file:
// the new tree of every record's key (in a unique index only the first record of each key)
// written beside the index, which goes on with its old file and header; false after an error,
// with nothing beside. Then the tree installed over the index's file (false after an error,
// the tree discarded and the old file untouched), or discarded.
bool NdxBuildBeside(DbTable* table, DbIndex* index, NdxNewTree& tree);
bool NdxInstallTree(DbIndex* index, NdxNewTree& tree);
void NdxDiscardTree(NdxNewTree& tree);
