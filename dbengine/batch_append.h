// Appending many records at once (a teacher's import): the records go in under one exclusive
// lock as one write (table_sharing.h), which ends with the batch: the files then hold every
// record of it, or, when any record fails (a full disk, an index found damaged, a key already
// in a unique index), none of it.
// The records reach the table first, through the stream's gathered writes; then their keys go
// into the indexes. A batch at least a twentieth the size of the table before it (of 1,024
// records or more) has every index built afresh instead: each new tree is written beside its
// file, and all are put in place only when every one is whole. Not for a unique index (its
// build would keep a repeated key's first record where the batch must fail), nor for an index
// file with other names (hard links); and when a tree cannot be written (no new file may be
// made beside its index), the keys are put in after all.
// Keys put in one by one wait in the index's cache up to a bound, past which the changed
// blocks go to the file inside the write; the write journal keeps what they overwrote, past its
// own bound in a temporary file. So memory does not grow with the number of records.
//
// Layer: work areas (the top) (dbengine/dbengine.h). Offers: a batch of appends as one write. May
// use: the work areas and every layer below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct DbArea;
struct DbIndex;

// What a record source gives at each step: a record image in the buffer, the end of the
// records, or a failure of its own (then the batch is undone).
enum class DbSourceStep { kRecord, kEnd, kFailed };
using DbRecordSource = std::function<DbSourceStep(uint8_t* data)>;

// Appends the record images (record length - 1 bytes each) in order, ending any write the
// area has running first. Clears the last error first. Returns how many records went into
// the table: all of them, or 0 when any failed (every file is then put back as it was).
// The blocks of one index a batch keeps in memory (256 KiB, and as much again of what the file
// held for the changed ones).
constexpr size_t kDbBatchCachedBlocks = 512;
size_t DbAppendBatch(
    DbArea* area, const DbRecordSource& next, size_t cachedBlocks = kDbBatchCachedBlocks);
size_t DbAppendBatch(DbArea* area, const std::vector<std::vector<uint8_t>>& records);

// The key an index of the area files a record image under, as an append would; false when the
// index's expression makes no key of the table. The table's record buffer is used on the way.
bool DbKeyOfImage(DbArea* area, const DbIndex* index, const uint8_t* data, uint8_t* key);
