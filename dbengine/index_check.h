// A full consistency check of an index against its table: the tree's shape (block numbers
// inside the file, counts that fit, no block reached twice, all leaves at one depth, keys in
// order, separators bounding their subtrees), every record's key present exactly once with
// its record number, no stray entries, unique keys in a unique index, and every key found
// by a search and every entry reached by a walk.
//
// Layer: sort, build, check, maintenance (dbengine/dbengine.h). Offers: the full check of an index
// against its table. May use: key expressions, the table and index files and everything below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/index_file.h"
#include "dbengine/table_file.h"

struct DbIndexCheck {
  std::vector<std::string> problems;  // empty when the index is consistent
  uint32_t entries = 0;               // leaf entries
  uint32_t blocks = 0;                // tree blocks reached from the root
  int depth = 0;                      // levels, the root's included
};

// Reads the table and the index file; the index's buffers are left without a position.
DbIndexCheck DbCheckIndex(DbTable* table, DbIndex* index);

// The same, after checking that the index's key expression makes its keys (type and length)
// from this table's fields; when it does not, that is the one problem reported.
DbIndexCheck DbCheckIndexOfTable(DbTable* table, DbIndex* index);
