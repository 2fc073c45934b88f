// One open dBASE III index file (.NDX): the header block, one block buffer per tree level and
// the block-level operations. The tree operations are in btree_search.cpp, btree_insert.cpp
// and btree_delete.cpp; building a whole index is index_build.cpp.
//
// The file is a row of 512-byte blocks; block 0 is the header (integers little-endian):
//   0   4  root block number
//   4   4  next free block number (= blocks in the file, header included)
//   8   4  zero
//   12  2  key length (1-100)
//   14  2  keys per block = 508 / entry size
//   16  2  key type: 0 character, 1 numeric (an 8-byte IEEE double)
//   18  2  entry size = 8 + the key length rounded up to a multiple of 4
//   23  1  unique flag
//   24 488 key expression, a blank, a NUL, zeros
// Tree block:  0 k, the number of keyed entries (2 bytes); 2 zero (2);
//              4 entries 0 .. k-1, then the child field of slot k (the trailing pointer).
// Entry:       0 child block (0 in a leaf); 4 record number (0 in an interior block);
//              8 the key; then padding up to the entry size.
// An interior entry's child leads to the keys <= its key; the trailing pointer to the rest.
//
// Layer: table and index files (dbengine/dbengine.h). Offers: the index file, its blocks and tree
// operations. May use: bytes and file I/O, the journal (write_journal.h), the block cache
// (index_cache.h).
#pragma once

#include <cstdint>
#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "dbengine/index_cache.h"

constexpr size_t kNdxBlockSize = 512;
static_assert(kNdxBlockSize == kNdxCachedBlockSize);
constexpr size_t kNdxMaxKeyLength = 100;
constexpr size_t kNdxMaxExpression = 98;
constexpr int kNdxMaxDepth = 32;  // far more than 65,535 blocks of keys can need
constexpr uint16_t kNdxCharacterKey = 0;
constexpr uint16_t kNdxNumericKey = 1;

// One block buffer. The image has working room for one entry more than a block holds, so an
// insertion can overfill it before it is split.
struct DbNode {
    uint8_t image[kNdxBlockSize + 128] = {};
    uint32_t block = 0;       // the block the image holds; 0 = none
    int16_t current = 0;      // -1 before the first entry, k for the trailing slot
    int level = 0;            // 0 for the root level
    DbNode* lower = nullptr;
    DbNode* upper = nullptr;
};

class DbJournal;  // the journal of the write in progress (write_journal.h)

struct DbIndex {
    std::string name;                       // the path as given
    std::FILE* stream = nullptr;            // open for update
    uint8_t header[kNdxBlockSize] = {};
    DbNode* current = nullptr;              // the deepest buffer of the current path
    DbNode* root = nullptr;                 // the level-0 buffer
    DbNode* last = nullptr;                 // the most recently allocated buffer
    const uint8_t* currentKey = nullptr;    // key of the current entry
    bool headerDirty = false;
    uint32_t descents = 0;                  // block loads left for the running walk
    bool readOnly = false;
    DbJournal* journal = nullptr;           // the running write's, of its work area
    NdxBlockCache blocks;                   // blocks read, and changed ones not written yet
};

// Header fields.
uint32_t Ndx_Root(const DbIndex* index);
uint32_t Ndx_NextFree(const DbIndex* index);
uint16_t Ndx_KeyLength(const DbIndex* index);
uint16_t Ndx_KeysPerBlock(const DbIndex* index);
uint16_t Ndx_KeyType(const DbIndex* index);
uint16_t Ndx_EntrySize(const DbIndex* index);
bool Ndx_Unique(const DbIndex* index);
std::string Ndx_Expression(const DbIndex* index);  // without the trailing blank
void Ndx_SetRoot(DbIndex* index, uint32_t block);
void Ndx_SetNextFree(DbIndex* index, uint32_t block);
// Hands out the next free block number and marks the header dirty.
uint32_t Ndx_TakeBlock(DbIndex* index);

// Entries of a block image.
uint16_t Ndx_EntryCount(const DbNode* node);
void Ndx_SetEntryCount(DbNode* node, uint16_t k);
uint8_t* Ndx_Entry(const DbIndex* index, DbNode* node, int i);
const uint8_t* Ndx_Entry(const DbIndex* index, const DbNode* node, int i);
uint32_t Ndx_Child(const DbIndex* index, const DbNode* node, int i);
uint32_t Ndx_RecNo(const DbIndex* index, const DbNode* node, int i);
const uint8_t* Ndx_Key(const DbIndex* index, const DbNode* node, int i);
void Ndx_SetChild(const DbIndex* index, DbNode* node, int i, uint32_t child);
void Ndx_SetRecNo(const DbIndex* index, DbNode* node, int i, uint32_t recno);
void Ndx_SetKeyBytes(const DbIndex* index, DbNode* node, int i, const uint8_t* key);

DbIndex* Ndx_Open(const std::string& path);
DbIndex* Ndx_OpenReadOnly(const std::string& path);
// Reads the header block again and forgets every buffered block.
bool Ndx_Reload(DbIndex* index);
DbIndex* Ndx_Create(const std::string& path, const std::string& expression, bool unique);
void Ndx_SetKey(DbIndex* index, uint16_t keyType, uint16_t keyLength);
DbNode* Ndx_Load(DbIndex* index, uint32_t block);
DbNode* Ndx_NewNode(DbIndex* index, uint32_t block);
// Keeps the changed image of the node's block; the file gets it at the next flush point.
void Ndx_WriteNode(DbIndex* index, DbNode* node);
// Writes every changed block to the file; false after a failed write (the caller reports it).
bool Ndx_WriteChanges(DbIndex* index);
void Ndx_Flush(DbIndex* index);
void Ndx_Close(DbIndex* index);
// Forgets every buffered and cached block, changes included (after the file has been
// rewritten or put back, or when another program may have written it).
void Ndx_ForgetBlocks(DbIndex* index);
// The index in a running write (write_journal.h). Joining keeps its header and the file's
// size; every block is kept before its first overwrite. An index joined again (its file was
// replaced by a rename, or it was built under the caller's lock) starts from the file as it is
// now. After a put-back its header is the one the write began with, and no block is buffered.
void Ndx_JoinWrite(DbIndex* index, DbJournal* journal);
// Whether the index is in a write that has stopped after a failure: writes do nothing then.
bool Db_WritesStopped(const DbIndex* index);
// Starts a walk: at most as many block loads as the file can hold blocks, so that a damaged
// file with shared or cyclic children cannot keep a walk going for ever.
void Ndx_StartWalk(DbIndex* index);
// Reads one block image without touching the buffers (the cache first, then the file).
bool Ndx_ReadBlock(DbIndex* index, uint32_t block, uint8_t* image);

// Tree operations. Record number 0 means "no such entry".
uint32_t Ndx_Find(DbIndex* index, const uint8_t* key, size_t length);
int Ndx_Compare(const DbIndex* index, const uint8_t* key, size_t length);
uint32_t Ndx_Next(DbIndex* index);
uint32_t Ndx_Prev(DbIndex* index);
uint32_t Ndx_First(DbIndex* index);
uint32_t Ndx_Last(DbIndex* index);
uint32_t Ndx_InsertPoint(DbIndex* index, const uint8_t* key, size_t length);
void Ndx_Insert(DbIndex* index, const uint8_t* key, uint32_t recno);
// Insertion in two steps, so that a caller can find every index's place before it changes
// anything: the path to where the key goes, then the insertion there (nothing may move the
// index in between).
enum class NdxInsertPlace {
    Ready,       // the path ends where the key goes
    Duplicate,   // a unique index has the key already (DBE_DUPKEY raised)
    Unreadable,  // the tree turned out damaged on the way (DBE_READ raised)
};
NdxInsertPlace Ndx_PrepareInsert(DbIndex* index, const uint8_t* key);
void Ndx_InsertPrepared(DbIndex* index, const uint8_t* key, uint32_t recno);
void Ndx_DeleteCurrent(DbIndex* index);
// Goes to the entry of record recno whose key is key; false when the index has none.
bool Db_FindEntry(DbIndex* index, const uint8_t* key, uint32_t recno);
// Compares two whole keys of this index (bytes, or doubles for a numeric index).
int Ndx_CompareKeys(const DbIndex* index, const uint8_t* a, const uint8_t* b, size_t length);
