// Finding and walking entries of an index tree. The buffers hold the path from the root to
// the current entry; each buffer's current entry is the one through which the path goes down.
#include <algorithm>
#include <cstring>

#include "dbengine/error_codes.h"
#include "dbengine/index_file.h"

namespace {

double KeyValue(const uint8_t* key) {
  double value;
  std::memcpy(&value, key, sizeof value);
  return value;
}

int Sign(int value) { return (value > 0) - (value < 0); }

void LostPath(DbIndex* index) {
  index->current = nullptr;
  index->currentKey = nullptr;
}

// Returns the record number of the entry the walk stopped on, making it current.
uint32_t TakeEntry(DbIndex* index, DbNode* node) {
  index->currentKey = NdxKey(index, node, node->current);
  return NdxRecNo(index, node, node->current);
}

}  // namespace

int NdxCompareKeys(const DbIndex* index, const uint8_t* a, const uint8_t* b, size_t length) {
  if (NdxKeyType(index) == kNdxNumericKey) {
    double x = KeyValue(a), y = KeyValue(b);
    return (x > y) - (x < y);
  }
  return Sign(std::memcmp(a, b, std::min<size_t>(length, NdxKeyLength(index))));
}

int NdxCompare(const DbIndex* index, const uint8_t* key, size_t length) {
  return NdxCompareKeys(index, key, index->currentKey, length);
}

uint32_t NdxFind(DbIndex* index, const uint8_t* key, size_t length) {
  NdxStartWalk(index);
  index->current = nullptr;
  uint32_t block = NdxRoot(index);
  while (block != 0) {
    DbNode* node = NdxLoad(index, block);
    if (!node) {
      LostPath(index);
      return 0;
    }
    int k = NdxEntryCount(node);
    for (node->current = 0; node->current < k; ++node->current) {
      index->currentKey = NdxKey(index, node, node->current);
      int order = NdxCompare(index, key, length);
      if (order == 0 && NdxRecNo(index, node, node->current) != 0)
        return NdxRecNo(index, node, node->current);
      if (order <= 0) break;
    }
    block = NdxChild(index, node, node->current);
  }
  return 0;
}

namespace {

// One step to the neighbouring leaf entry (direction +1 or -1): along the current block,
// down into a child (entering it from its near end), or up when the block is done.
uint32_t Step(DbIndex* index, int direction) {
  NdxStartWalk(index);
  DbNode* node = index->current;
  while (node) {
    int k = NdxEntryCount(node);
    int e = std::clamp<int>(node->current, -1, k + 1) + direction;
    for (; e >= 0 && e <= k; e += direction) {
      node->current = static_cast<int16_t>(e);
      if (e < k && NdxRecNo(index, node, e) != 0) return TakeEntry(index, node);
      if (NdxChild(index, node, e) != 0) break;
    }
    node->current = static_cast<int16_t>(e);
    uint32_t child = e >= 0 && e <= k ? NdxChild(index, node, e) : 0;
    if (child != 0) {
      node = NdxLoad(index, child);
      if (!node) break;
      node->current = static_cast<int16_t>(direction > 0 ? -1 : NdxEntryCount(node) + 1);
      continue;
    }
    node = node->upper;
    index->current = node;
  }
  LostPath(index);
  return 0;
}

}  // namespace

uint32_t NdxNext(DbIndex* index) { return Step(index, 1); }

uint32_t NdxPrev(DbIndex* index) { return Step(index, -1); }

// First and last go down the left or right edge and then step onto the nearest entry, which
// also passes over a leaf left empty at the edge.
uint32_t NdxFirst(DbIndex* index) {
  NdxStartWalk(index);
  index->current = nullptr;
  DbNode* node = nullptr;
  for (uint32_t block = NdxRoot(index); block != 0; block = NdxChild(index, node, 0)) {
    node = NdxLoad(index, block);
    if (!node) {
      LostPath(index);
      return 0;
    }
    node->current = 0;
  }
  if (!node) return 0;
  node->current = -1;
  return NdxNext(index);
}

uint32_t NdxLast(DbIndex* index) {
  NdxStartWalk(index);
  index->current = nullptr;
  DbNode* node = nullptr;
  uint32_t block = NdxRoot(index);
  while (block != 0) {
    node = NdxLoad(index, block);
    if (!node) {
      LostPath(index);
      return 0;
    }
    node->current = static_cast<int16_t>(NdxEntryCount(node));
    block = NdxChild(index, node, node->current);
  }
  if (!node) return 0;
  node->current = static_cast<int16_t>(NdxEntryCount(node) + 1);
  return NdxPrev(index);
}

uint32_t NdxInsertPoint(DbIndex* index, const uint8_t* key, size_t length) {
  if (NdxFind(index, key, length) == 0) return 0;
  // A sound file cannot hold more entries than its blocks have room for.
  uint64_t limit = uint64_t{NdxNextFree(index)} * NdxKeysPerBlock(index);
  uint32_t count = 0;
  while (count < limit) {
    ++count;
    if (NdxNext(index) == 0) {
      NdxLast(index);
      if (index->current) ++index->current->current;
      return count;
    }
    if (NdxCompare(index, key, length) != 0) return count;
  }
  DbRaiseError(DbError::kRead);
  return count;
}

bool DbFindEntry(DbIndex* index, const uint8_t* key, uint32_t recno) {
  uint16_t keyLength = NdxKeyLength(index);
  uint64_t limit = uint64_t{NdxNextFree(index)} * NdxKeysPerBlock(index);
  uint32_t r = NdxFind(index, key, keyLength);
  while (r != 0 && r != recno && limit-- > 0) {
    r = NdxNext(index);
    if (r != 0 && NdxCompare(index, key, keyLength) != 0) return false;
  }
  return r != 0 && r == recno;
}
