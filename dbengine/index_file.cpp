#include "dbengine/index_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dbengine/byte_order.h"
#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"
#include "dbengine/write_journal.h"

uint32_t NdxRoot(const DbIndex* index) { return LeGet32(index->header); }
uint32_t NdxNextFree(const DbIndex* index) { return LeGet32(index->header + 4); }
uint16_t NdxKeyLength(const DbIndex* index) { return LeGet16(index->header + 12); }
uint16_t NdxKeysPerBlock(const DbIndex* index) { return LeGet16(index->header + 14); }
uint16_t NdxKeyType(const DbIndex* index) { return LeGet16(index->header + 16); }
uint16_t NdxEntrySize(const DbIndex* index) { return LeGet16(index->header + 18); }
bool NdxUnique(const DbIndex* index) { return index->header[23] != 0; }
void NdxSetRoot(DbIndex* index, uint32_t block) { LePut32(index->header, block); }
void NdxSetNextFree(DbIndex* index, uint32_t block) { LePut32(index->header + 4, block); }

std::string NdxExpression(const DbIndex* index) {
  const char* text = reinterpret_cast<const char*>(index->header + 24);
  std::string expression(text, strnlen(text, kNdxBlockSize - 24));
  while (!expression.empty() && expression.back() == ' ') expression.pop_back();
  return expression;
}

uint32_t NdxTakeBlock(DbIndex* index) {
  uint32_t block = NdxNextFree(index);
  NdxSetNextFree(index, block + 1);
  index->headerDirty = true;
  return block;
}

uint16_t NdxEntryCount(const DbNode* node) { return LeGet16(node->image); }
void NdxSetEntryCount(DbNode* node, uint16_t k) { LePut16(node->image, k); }

uint8_t* NdxEntry(const DbIndex* index, DbNode* node, int i) {
  return node->image + 4 + i * NdxEntrySize(index);
}

const uint8_t* NdxEntry(const DbIndex* index, const DbNode* node, int i) {
  return node->image + 4 + i * NdxEntrySize(index);
}

uint32_t NdxChild(const DbIndex* index, const DbNode* node, int i) {
  return LeGet32(NdxEntry(index, node, i));
}

uint32_t NdxRecNo(const DbIndex* index, const DbNode* node, int i) {
  return LeGet32(NdxEntry(index, node, i) + 4);
}

const uint8_t* NdxKey(const DbIndex* index, const DbNode* node, int i) {
  return NdxEntry(index, node, i) + 8;
}

void NdxSetChild(const DbIndex* index, DbNode* node, int i, uint32_t child) {
  LePut32(NdxEntry(index, node, i), child);
}

void NdxSetRecNo(const DbIndex* index, DbNode* node, int i, uint32_t recno) {
  LePut32(NdxEntry(index, node, i) + 4, recno);
}

void NdxSetKeyBytes(const DbIndex* index, DbNode* node, int i, const uint8_t* key) {
  std::memcpy(NdxEntry(index, node, i) + 8, key, NdxKeyLength(index));
}

namespace {

uint16_t EntrySizeFor(uint16_t keyLength) {
  return static_cast<uint16_t>(((keyLength - 1) & ~3) + 12);
}

void FreeIndex(DbIndex* index) {
  if (index->stream) std::fclose(index->stream);
  for (DbNode* node = index->root; node;) {
    DbNode* lower = node->lower;
    delete node;
    node = lower;
  }
  delete index;
}

// A header that other software may have written differently in its unused bytes, but whose
// sizes and block numbers must be sound before any block is trusted.
bool HeaderIsSound(const DbIndex* index, uint64_t fileSize) {
  uint16_t keyLength = NdxKeyLength(index);
  if (keyLength < 1 || keyLength > kNdxMaxKeyLength) return false;
  if (NdxKeyType(index) > kNdxNumericKey) return false;
  if (NdxKeyType(index) == kNdxNumericKey && keyLength != 8) return false;
  uint16_t entrySize = EntrySizeFor(keyLength);
  if (NdxEntrySize(index) != entrySize) return false;
  uint16_t keysPerBlock = NdxKeysPerBlock(index);
  if (keysPerBlock < 2 || keysPerBlock > 508 / entrySize) return false;
  uint64_t fileBlocks = (fileSize + kNdxBlockSize - 1) / kNdxBlockSize;
  uint32_t root = NdxRoot(index);
  uint32_t nextFree = NdxNextFree(index);
  return root >= 1 && root < nextFree && nextFree <= fileBlocks;
}

// A block image is usable when its count fits the block.
bool BlockIsSound(const DbIndex* index, const uint8_t* image) {
  return LeGet16(image) <= NdxKeysPerBlock(index);
}

// The buffer of the level below the current one, allocated the first time it is reached.
DbNode* NextLevelBuffer(DbIndex* index) {
  DbNode* parent = index->current;
  DbNode* slot = parent ? parent->lower : index->root;
  if (slot) return slot;
  int level = parent ? parent->level + 1 : 0;
  if (level >= kNdxMaxDepth) {
    DbRaiseError(DbError::kRead);  // deeper than any real tree: the children form a cycle
    return nullptr;
  }
  slot = new DbNode;
  slot->level = level;
  slot->upper = index->last;
  if (parent)
    parent->lower = slot;
  else
    index->root = slot;
  index->last = slot;
  return slot;
}

}  // namespace

bool NdxReadBlock(DbIndex* index, uint32_t block, uint8_t* image) {
  if (block == 0) return false;
  if (const uint8_t* held = index->blocks.Find(block)) {
    std::memcpy(image, held, kNdxBlockSize);
  } else {
    if (!IoReadAt(index->stream, uint64_t{block} * kNdxBlockSize, image, kNdxBlockSize))
      return false;
    index->blocks.Keep(block, image);
  }
  return BlockIsSound(index, image);
}

namespace {

DbIndex* OpenIndex(const std::string& path, bool readOnly) {
  auto* index = new DbIndex;
  index->stream = std::fopen(path.c_str(), readOnly ? "rb" : "r+b");
  if (!index->stream) {
    DbNoteFileFailure(errno, path);
    FreeIndex(index);
    DbRaiseError(DbError::kNoFile);
    return nullptr;
  }
  index->name = path;
  index->readOnly = readOnly;
  if (!NdxReload(index)) {
    FreeIndex(index);
    return nullptr;
  }
  return index;
}

}  // namespace

bool NdxReload(DbIndex* index) {
  NdxForgetBlocks(index);
  if (!IoReadAt(index->stream, 0, index->header, kNdxBlockSize) ||
      !HeaderIsSound(index, IoFileSize(index->stream))) {
    DbRaiseError(DbError::kRead);
    return false;
  }
  index->headerDirty = false;
  return true;
}

DbIndex* NdxOpen(const std::string& path) { return OpenIndex(path, false); }
DbIndex* NdxOpenReadOnly(const std::string& path) { return OpenIndex(path, true); }

// The file itself is made by the build (index_build.h), complete, under the name.
DbIndex* NdxCreate(const std::string& path, const std::string& expression, bool unique) {
  auto* index = new DbIndex;
  index->name = path;
  std::string text = expression.substr(0, kNdxBlockSize - 26) + " ";
  std::memcpy(index->header + 24, text.data(), text.size());
  index->header[23] = unique ? 1 : 0;
  return index;
}

void NdxSetKey(DbIndex* index, uint16_t keyType, uint16_t keyLength) {
  uint16_t entrySize = EntrySizeFor(keyLength);
  LePut16(index->header + 16, keyType);
  LePut16(index->header + 12, keyLength);
  LePut16(index->header + 18, entrySize);
  LePut16(index->header + 14, static_cast<uint16_t>(508 / entrySize));
  index->headerDirty = true;
}

void NdxStartWalk(DbIndex* index) {
  index->descents = std::max<uint32_t>(NdxNextFree(index), 1) + kNdxMaxDepth;
}

DbNode* NdxLoad(DbIndex* index, uint32_t block) {
  if (block != 0) {
    if (index->descents == 0) {
      DbRaiseError(DbError::kRead);  // more loads than blocks: children shared or in a cycle
      return nullptr;
    }
    --index->descents;
  }
  DbNode* node = NextLevelBuffer(index);
  if (!node) return nullptr;
  if (block != 0 && block != node->block) {
    if (!NdxReadBlock(index, block, node->image)) {
      node->block = 0;
      DbRaiseError(DbError::kRead);
      return nullptr;
    }
    node->block = block;
  }
  index->current = node;
  return node;
}

DbNode* NdxNewNode(DbIndex* index, uint32_t block) {
  DbNode* node = NdxLoad(index, 0);
  if (node) node->block = block;
  return node;
}

void NdxWriteNode(DbIndex* index, DbNode* node) {
  if (DbWritesStopped(index)) return;
  index->blocks.Change(node->block, node->image);
}

namespace {

// Keeps what a block held before its first overwrite in the running write (inFile: what the
// file holds there, when the caller knows it). A block at or past the first free block at the
// start of the write needs no copy: the put-back cuts it off.
void KeepBlock(DbIndex* index, uint32_t block, const uint8_t* inFile) {
  const std::vector<uint8_t>* header = index->journal ? index->journal->KeptHeader(index) : nullptr;
  if (!header || block >= LeGet32(header->data() + 4)) return;
  index->journal->Keep(index, uint64_t{block} * kNdxBlockSize, kNdxBlockSize, inFile);
}

}  // namespace

bool DbWritesStopped(const DbIndex* index) { return index->journal && index->journal->Stopped(); }

void NdxJoinWrite(DbIndex* index, DbJournal* journal) {
  index->journal = journal;
  std::array<uint8_t, kNdxBlockSize> header;
  std::memcpy(header.data(), index->header, kNdxBlockSize);
  journal->AddFile(
      index, index->stream, index->stream ? IoFileSize(index->stream) : 0, [index, header] {
        std::memcpy(index->header, header.data(), kNdxBlockSize);
        index->headerDirty = false;
        NdxForgetBlocks(index);
      });
  journal->Keep(index, 0, kNdxBlockSize, index->header);
}

bool NdxWriteChanges(DbIndex* index) {
  return index->blocks.WriteChanges(
      [index](uint32_t block, const uint8_t* inFile) { KeepBlock(index, block, inFile); },
      [index](uint32_t first, const uint8_t* images, size_t count) {
        return IoWriteAt(
            index->stream, uint64_t{first} * kNdxBlockSize, images, count * kNdxBlockSize);
      });
}

void NdxForgetBlocks(DbIndex* index) {
  for (DbNode* node = index->root; node; node = node->lower) node->block = 0;
  index->blocks.Clear();
  index->current = nullptr;
  index->currentKey = nullptr;
}

void NdxFlush(DbIndex* index) {
  if (index->journal) return;  // the running write puts everything on disk when it ends
  if (index->blocks.HasChanges() && !NdxWriteChanges(index)) DbRaiseError(DbError::kWrite);
  if (index->headerDirty) {
    if (!IoWriteAt(index->stream, 0, index->header, kNdxBlockSize)) DbRaiseError(DbError::kWrite);
    index->headerDirty = false;
  }
  // A read-only index has nothing to put on disk.
  if (index->stream && !index->readOnly && !IoCommit(index->stream)) DbRaiseError(DbError::kWrite);
}

void NdxClose(DbIndex* index) {
  if (!index) return;
  if (index->stream) NdxFlush(index);
  FreeIndex(index);
}
