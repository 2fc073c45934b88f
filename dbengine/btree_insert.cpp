// Inserting an entry into an index tree, splitting full blocks on the way up and growing a
// new root at the top. Every changed block goes to the index's cache, and to the file at the
// next flush point.
#include <cstring>

#include "dbengine/error_codes.h"
#include "dbengine/index_file.h"

namespace {

// What goes into a block: a key with its record number (0 above the leaves) and the block
// that follows it on the right (the right half of a split just below; 0 in a leaf).
struct PendingEntry {
  uint8_t key[kNdxMaxKeyLength];
  uint32_t recno;
  uint32_t right;
};

// Opens a gap at the node's current entry and fills it; entry i keeps its old child, which
// is the left half of a split below. Returns whether the entry went in last.
bool PutEntry(DbIndex* index, DbNode* node, const PendingEntry& entry) {
  int k = NdxEntryCount(node);
  int i = node->current < 0 ? 0 : (node->current > k ? k : node->current);
  int entrySize = NdxEntrySize(index);
  uint8_t* from = NdxEntry(index, node, i) + 4;
  std::memmove(from + entrySize, from, static_cast<size_t>(k - i) * entrySize);
  NdxSetRecNo(index, node, i, entry.recno);
  NdxSetKeyBytes(index, node, i, entry.key);
  NdxSetChild(index, node, i + 1, entry.right);
  NdxSetEntryCount(node, static_cast<uint16_t>(k + 1));
  return i == k;
}

// Whether the path from the root to the node always takes the last child: the node is the
// rightmost of its level.
bool OnRightEdge(const DbNode* node) {
  for (const DbNode* up = node->upper; up; up = up->upper)
    if (up->current < NdxEntryCount(up)) return false;
  return true;
}

// Splits an overfull node: the left part keeps its block number, the right part gets a new
// block, and the entry that must go up to the parent is left in `entry`. Keys that arrive in
// ascending order (an entry put last into the rightmost block) leave the left part full and
// start the right one with the new key alone, so that an index filled in key order has full
// blocks, as a rebuild gives; otherwise the node is cut in half.
void Split(DbIndex* index, DbNode* node, PendingEntry& entry, bool ascending) {
  int n = NdxEntryCount(node);
  int m = ascending ? n - 1 : (n + 1) / 2;
  bool interior = entry.recno == 0;
  std::memcpy(entry.key, NdxKey(index, node, m - 1), NdxKeyLength(index));
  // In an interior block entry m-1's key goes up and its child stays as the left block's
  // trailing pointer; in a leaf it stays as the left block's largest key.
  NdxSetEntryCount(node, static_cast<uint16_t>(interior ? m - 1 : m));
  NdxWriteNode(index, node);

  uint32_t rightBlock = NdxTakeBlock(index);
  int entrySize = NdxEntrySize(index);
  std::memmove(NdxEntry(index, node, 0), NdxEntry(index, node, m),
      static_cast<size_t>(n - m) * entrySize + 4);
  NdxSetEntryCount(node, static_cast<uint16_t>(n - m));
  node->block = rightBlock;
  NdxWriteNode(index, node);

  entry.recno = 0;
  entry.right = rightBlock;
}

// A new root above the old one, whose only child so far is the old root.
DbNode* GrowRoot(DbIndex* index) {
  uint32_t oldRoot = NdxRoot(index);
  index->current = nullptr;
  DbNode* node = NdxNewNode(index, NdxTakeBlock(index));
  if (!node) return nullptr;
  std::memset(node->image, 0, sizeof node->image);
  NdxSetChild(index, node, 0, oldRoot);
  NdxSetRoot(index, node->block);
  node->current = 0;
  return node;
}

}  // namespace

NdxInsertPlace NdxPrepareInsert(DbIndex* index, const uint8_t* key) {
  bool equalKeyThere = NdxInsertPoint(index, key, NdxKeyLength(index)) != 0;
  if (!index->current) return NdxInsertPlace::kUnreadable;  // the error has been reported
  if (equalKeyThere && NdxUnique(index)) {
    DbRaiseError(DbError::kDuplicateKey);
    return NdxInsertPlace::kDuplicate;
  }
  return NdxInsertPlace::kReady;
}

void NdxInsert(DbIndex* index, const uint8_t* key, uint32_t recno) {
  if (NdxPrepareInsert(index, key) == NdxInsertPlace::kReady) NdxInsertPrepared(index, key, recno);
}

void NdxInsertPrepared(DbIndex* index, const uint8_t* key, uint32_t recno) {
  DbNode* node = index->current;
  PendingEntry entry{};
  std::memcpy(entry.key, key, NdxKeyLength(index));
  entry.recno = recno;
  for (;;) {
    if (!node && !(node = GrowRoot(index))) return;
    bool last = PutEntry(index, node, entry);
    if (NdxEntryCount(node) <= NdxKeysPerBlock(index)) {
      NdxWriteNode(index, node);
      return;
    }
    Split(index, node, entry, last && OnRightEdge(node));
    node = node->upper;
  }
}
