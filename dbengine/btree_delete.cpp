// Deleting the current entry of an index tree. Emptied blocks drop out of their parents, and
// when a leaf loses its largest key the separator above it is repaired. Blocks are never
// merged or reused; the next full build writes a compact tree.
#include <cstring>

#include "dbengine/index_file.h"

namespace {

enum class Step { kGoUp, kStop };

// Removes entry e (its child and key) by moving the following entries and the trailing
// child field down over it.
void CloseGap(DbIndex* index, DbNode* node, int e, int k) {
  int entrySize = NdxEntrySize(index);
  std::memmove(NdxEntry(index, node, e), NdxEntry(index, node, e + 1),
      static_cast<size_t>(k - e - 1) * entrySize + 4);
}

// One level without a pending separator.
Step DeleteAtLevel(DbIndex* index, DbNode* node, uint8_t* pending, bool& hasPending) {
  int k = NdxEntryCount(node);
  int e = node->current;
  if (k == 0) {
    // Already empty: its parent will drop it.
    NdxSetChild(index, node, e, 0);
    NdxWriteNode(index, node);
    return Step::kGoUp;
  }
  bool leafEntry = e < k && NdxChild(index, node, e) == 0;
  if ((leafEntry && e == k - 1) || e == k) {
    // The last key of a leaf, or the trailing child of a block that has become empty:
    // the block's new largest key must replace the separator above.
    int largest = e == k ? k - 1 : k - 2;
    if (largest >= 0) {
      std::memcpy(pending, NdxKey(index, node, largest), NdxKeyLength(index));
      hasPending = true;
    }
    NdxSetEntryCount(node, static_cast<uint16_t>(k - 1));
    NdxWriteNode(index, node);
    return Step::kGoUp;
  }
  CloseGap(index, node, e, k);
  NdxSetEntryCount(node, static_cast<uint16_t>(k - 1));
  NdxWriteNode(index, node);
  return Step::kStop;
}

// One level with a pending separator: the first level whose path did not come down through
// the trailing slot holds the separator of the subtree.
Step RepairSeparator(DbIndex* index, DbNode* node, const uint8_t* pending) {
  if (node->current == NdxEntryCount(node)) return Step::kGoUp;
  NdxSetKeyBytes(index, node, node->current, pending);
  NdxWriteNode(index, node);
  return Step::kStop;
}

}  // namespace

void NdxDeleteCurrent(DbIndex* index) {
  uint8_t pending[kNdxMaxKeyLength];
  bool hasPending = false;
  for (DbNode* node = index->current; node; node = node->upper) {
    if (node->current < 0 || node->current > NdxEntryCount(node)) return;  // no entry
    Step step = hasPending ? RepairSeparator(index, node, pending)
                           : DeleteAtLevel(index, node, pending, hasPending);
    if (step == Step::kStop) return;
  }
}
