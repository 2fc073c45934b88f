// Work areas: one open table with up to ten open indexes, a current record and dBASE-style
// BOF and EOF flags. This is the engine's face to the programs.
//
// Positioning rules, used by every operation that moves:
//   from the top with n:    empty table: record 1, BOF and EOF;  n = 0: record 1, BOF;
//                           otherwise record n.
//   from the bottom with n: empty table: record 1, BOF and EOF;  n = 0: count + 1, EOF;
//                           otherwise record n.
//
// Layer: work areas (the top) (dbengine/dbengine.h). Offers: the operations of a work area, the
// engine's face to the programs. May use: every layer below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/error_codes.h"
#include "dbengine/index_file.h"
#include "dbengine/table_file.h"
#include "dbengine/work_area_state.h"

// Hides records marked deleted from seek, count, skip, go top and go bottom.
void DbSetDeleted(bool hide);
bool DbDeletedHidden();

// A header count beyond the file that a read-only area cannot repair: the count in memory is
// lowered to the whole records the file holds (a lock taken later reads the header again).
void DbCountOnlyWholeRecords(DbTable* table);

DbArea* DbUse(const std::string& path);
DbArea* DbCreate(const std::string& path, const DbFieldSpec* fieldSpecs, int count);
int DbSetIndex(DbArea* area, const std::string& path);
int DbMakeIndex(DbArea* area, const std::string& path, const std::string& expression, bool unique);
void DbCloseIndex(DbArea* area);
void DbSetOrder(DbArea* area, int number);

void DbSeek(DbArea* area, const uint8_t* key, size_t length);
uint32_t DbCount(DbArea* area, const uint8_t* key, size_t length);
void DbGoTop(DbArea* area);
void DbGoBottom(DbArea* area);
void DbSkip(DbArea* area, int32_t n);

void DbGet(DbArea* area, uint8_t* destination);
// Appends a record. Every index's place for the new key is found first: an index whose tree
// turns out damaged on the way (DBE_READ) stops the append before anything is written.
void DbAppend(DbArea* area, const uint8_t* data);
// Whether DbAppend could take the data: finds every index's place for its keys and writes
// nothing. False (DBE_READ raised) when an index's tree turns out damaged on the way. A duplicate
// in a unique index raises DBE_DUPKEY and still counts as possible, as DbAppend appends it.
bool DbAppendPossible(DbArea* area, const uint8_t* data);
void DbReplace(DbArea* area, const uint8_t* data);
// Removes the current record; the last record takes its place. Every index path the removal
// walks is read first: a tree found damaged on the way (DBE_READ) stops it before anything is written.
void DbRemove(DbArea* area);
void DbDelete(DbArea* area);
void DbRecall(DbArea* area);
int DbDeleted(DbArea* area);

void DbReindex(DbArea* area);
void DbPack(DbArea* area);
void DbCopyRecords(DbArea* source, DbArea* target);

bool DbBof(const DbArea* area);
bool DbEof(const DbArea* area);
uint32_t DbRecNo(const DbArea* area);
uint32_t DbRecCount(const DbArea* area);
uint16_t DbRecLen(const DbArea* area);
DbTable* DbTableOf(const DbArea* area);
const DbField* DbFieldOf(const DbTable* table, int n);
DbIndex* DbIndexOf(const DbArea* area, int n);

void DbFlush(DbArea* area);
void DbFlushAll();
void DbClose(DbArea* area);
void DbCloseAll();

// Internal to the work-area files: placement and the controlling index.
void DbPlaceTop(DbArea* area, uint32_t n);
void DbPlaceBottom(DbArea* area, uint32_t n);
DbIndex* DbControllingIndex(const DbArea* area);
// Puts the controlling index's current entry on the current record again.
void DbRefind(DbArea* area);
