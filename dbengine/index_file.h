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

#include <array>
#include <cstdint>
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
  uint32_t block = 0;   // the block the image holds; 0 = none
  int16_t current = 0;  // -1 before the first entry, k for the trailing slot
  int level = 0;        // 0 for the root level
  DbNode* lower = nullptr;
  DbNode* upper = nullptr;
};

class DbJournal;  // the journal of the write in progress (write_journal.h)

struct DbIndex {
  std::string name;             // the path as given
  std::FILE* stream = nullptr;  // open for update
  uint8_t header[kNdxBlockSize] = {};
  DbNode* current = nullptr;            // the deepest buffer of the current path
  DbNode* root = nullptr;               // the level-0 buffer
  DbNode* last = nullptr;               // the most recently allocated buffer
  const uint8_t* currentKey = nullptr;  // key of the current entry
  bool headerDirty = false;
  uint32_t descents = 0;  // block loads left for the running walk
  bool readOnly = false;
  DbJournal* journal = nullptr;  // the running write's, of its work area
  NdxBlockCache blocks;          // blocks read, and changed ones not written yet
};

// Header fields.
uint32_t NdxRoot(const DbIndex* index);
uint32_t NdxNextFree(const DbIndex* index);
uint16_t NdxKeyLength(const DbIndex* index);
uint16_t NdxKeysPerBlock(const DbIndex* index);
uint16_t NdxKeyType(const DbIndex* index);
uint16_t NdxEntrySize(const DbIndex* index);
bool NdxUnique(const DbIndex* index);
std::string NdxExpression(const DbIndex* index);  // without the trailing blank
void NdxSetRoot(DbIndex* index, uint32_t block);
void NdxSetNextFree(DbIndex* index, uint32_t block);
// Hands out the next free block number and marks the header dirty.
uint32_t NdxTakeBlock(DbIndex* index);

// Entries of a block image.
uint16_t NdxEntryCount(const DbNode* node);
void NdxSetEntryCount(DbNode* node, uint16_t k);
uint8_t* NdxEntry(const DbIndex* index, DbNode* node, int i);
const uint8_t* NdxEntry(const DbIndex* index, const DbNode* node, int i);
uint32_t NdxChild(const DbIndex* index, const DbNode* node, int i);
uint32_t NdxRecNo(const DbIndex* index, const DbNode* node, int i);
const uint8_t* NdxKey(const DbIndex* index, const DbNode* node, int i);
void NdxSetChild(const DbIndex* index, DbNode* node, int i, uint32_t child);
void NdxSetRecNo(const DbIndex* index, DbNode* node, int i, uint32_t recno);
void NdxSetKeyBytes(const DbIndex* index, DbNode* node, int i, const uint8_t* key);

DbIndex* NdxOpen(const std::string& path);
DbIndex* NdxOpenReadOnly(const std::string& path);
// Reads the header block again and forgets every buffered block.
bool NdxReload(DbIndex* index);
DbIndex* NdxCreate(const std::string& path, const std::string& expression, bool unique);
void NdxSetKey(DbIndex* index, uint16_t keyType, uint16_t keyLength);
DbNode* NdxLoad(DbIndex* index, uint32_t block);
DbNode* NdxNewNode(DbIndex* index, uint32_t block);
// Keeps the changed image of the node's block; the file gets it at the next flush point.
void NdxWriteNode(DbIndex* index, DbNode* node);
// Writes every changed block to the file; false after a failed write (the caller reports it).
bool NdxWriteChanges(DbIndex* index);
void NdxFlush(DbIndex* index);
void NdxClose(DbIndex* index);
// Forgets every buffered and cached block, changes included (after the file has been
// rewritten or put back, or when another program may have written it).
void NdxForgetBlocks(DbIndex* index);
// The index in a running write (write_journal.h). Joining keeps its header and the file's
// size; every block is kept before its first overwrite. An index joined again (its file was
// replaced by a rename, or it was built under the caller's lock) starts from the file as it is
// now. After a put-back its header is the one the write began with, and no block is buffered.
void NdxJoinWrite(DbIndex* index, DbJournal* journal);
// Whether the index is in a write that has stopped after a failure: writes do nothing then.
bool DbWritesStopped(const DbIndex* index);
// Starts a walk: at most as many block loads as the file can hold blocks, so that a damaged
// file with shared or cyclic children cannot keep a walk going for ever.
void NdxStartWalk(DbIndex* index);
// Reads one block image without touching the buffers (the cache first, then the file).
bool NdxReadBlock(DbIndex* index, uint32_t block, uint8_t* image);

// Tree operations. Record number 0 means "no such entry".
uint32_t NdxFind(DbIndex* index, const uint8_t* key, size_t length);
int NdxCompare(const DbIndex* index, const uint8_t* key, size_t length);
uint32_t NdxNext(DbIndex* index);
uint32_t NdxPrev(DbIndex* index);
uint32_t NdxFirst(DbIndex* index);
uint32_t NdxLast(DbIndex* index);
uint32_t NdxInsertPoint(DbIndex* index, const uint8_t* key, size_t length);
void NdxInsert(DbIndex* index, const uint8_t* key, uint32_t recno);
// Insertion in two steps, so that a caller can find every index's place before it changes
// anything: the path to where the key goes, then the insertion there (nothing may move the
// index in between).
enum class NdxInsertPlace {
  kReady,       // the path ends where the key goes
  kDuplicate,   // a unique index has the key already (DBE_DUPKEY raised)
  kUnreadable,  // the tree turned out damaged on the way (DBE_READ raised)
};
NdxInsertPlace NdxPrepareInsert(DbIndex* index, const uint8_t* key);
void NdxInsertPrepared(DbIndex* index, const uint8_t* key, uint32_t recno);
void NdxDeleteCurrent(DbIndex* index);
// Goes to the entry of record recno whose key is key; false when the index has none.
bool DbFindEntry(DbIndex* index, const uint8_t* key, uint32_t recno);
// Compares two whole keys of this index (bytes, or doubles for a numeric index).
int NdxCompareKeys(const DbIndex* index, const uint8_t* a, const uint8_t* b, size_t length);
