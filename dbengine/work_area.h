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
void Db_SetDeleted(bool hide);
bool Db_DeletedHidden();

// A header count beyond the file that a read-only area cannot repair: the count in memory is
// lowered to the whole records the file holds (a lock taken later reads the header again).
void Db_CountOnlyWholeRecords(DbTable* table);

DbArea* Db_Use(const std::string& path);
DbArea* Db_Create(const std::string& path, const DbFieldSpec* fieldSpecs, int count);
int Db_SetIndex(DbArea* area, const std::string& path);
int Db_MakeIndex(DbArea* area, const std::string& path, const std::string& expression,
                 bool unique);
void Db_CloseIndex(DbArea* area);
void Db_SetOrder(DbArea* area, int number);

void Db_Seek(DbArea* area, const uint8_t* key, size_t length);
uint32_t Db_Count(DbArea* area, const uint8_t* key, size_t length);
void Db_GoTop(DbArea* area);
void Db_GoBottom(DbArea* area);
void Db_Skip(DbArea* area, int32_t n);

void Db_Get(DbArea* area, uint8_t* destination);
// Appends a record. Every index's place for the new key is found first: an index whose tree
// turns out damaged on the way (DBE_READ) stops the append before anything is written.
void Db_Append(DbArea* area, const uint8_t* data);
// Whether Db_Append could take the data: finds every index's place for its keys and writes
// nothing. False (DBE_READ raised) when an index's tree turns out damaged on the way. A duplicate
// in a unique index raises DBE_DUPKEY and still counts as possible, as Db_Append appends it.
bool Db_AppendPossible(DbArea* area, const uint8_t* data);
void Db_Replace(DbArea* area, const uint8_t* data);
// Removes the current record; the last record takes its place. Every index path the removal
// walks is read first: a tree found damaged on the way (DBE_READ) stops it before anything is written.
void Db_Remove(DbArea* area);
void Db_Delete(DbArea* area);
void Db_Recall(DbArea* area);
int Db_Deleted(DbArea* area);

void Db_Reindex(DbArea* area);
void Db_Pack(DbArea* area);
void Db_CopyRecords(DbArea* source, DbArea* target);

bool Db_Bof(const DbArea* area);
bool Db_Eof(const DbArea* area);
uint32_t Db_RecNo(const DbArea* area);
uint32_t Db_RecCount(const DbArea* area);
uint16_t Db_RecLen(const DbArea* area);
DbTable* Db_Table(const DbArea* area);
const DbField* Db_Field(const DbTable* table, int n);
DbIndex* Db_Index(const DbArea* area, int n);

void Db_Flush(DbArea* area);
void Db_FlushAll();
void Db_Close(DbArea* area);
void Db_CloseAll();

// Internal to the work-area files: placement and the controlling index.
void Db_PlaceTop(DbArea* area, uint32_t n);
void Db_PlaceBottom(DbArea* area, uint32_t n);
DbIndex* Db_ControllingIndex(const DbArea* area);
// Puts the controlling index's current entry on the current record again.
void Db_Refind(DbArea* area);

