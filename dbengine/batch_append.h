// Appending many records at once (a teacher's import): the records go in through Db_Append
// under one exclusive lock, and every kDbRecordsPerFlush records, and after the last, the
// batch reaches a flush point (Db_Commit, table_sharing.h).
// Between flush points appended records and changed index blocks wait in memory and go to
// disk together; after each flush point the files hold a consistent pair with every record
// appended so far, so a batch that is cut short leaves a prefix of itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct DbArea;

constexpr size_t kDbRecordsPerFlush = 25000;

// Appends the record images (record length - 1 bytes each) in order. Clears the last error
// first and stops after the first record that raised an engine error (a record that only
// missed a unique index is in the table); returns how many records went into the table.
size_t Db_AppendBatch(DbArea* area, const std::vector<std::vector<uint8_t>>& records);
