// Deleting the current entry of an index tree. Emptied blocks drop out of their parents, and
// when a leaf loses its largest key the separator above it is repaired. Blocks are never
// merged or reused; the next full build writes a compact tree.
#include <cstring>

#include "dbengine/index_file.h"

namespace {

enum class Step { GoUp, Stop };

// Removes entry e (its child and key) by moving the following entries and the trailing
// child field down over it.
void closeGap(DbIndex* index, DbNode* node, int e, int k)
{
    int entrySize = Ndx_EntrySize(index);
    std::memmove(Ndx_Entry(index, node, e), Ndx_Entry(index, node, e + 1),
                 static_cast<size_t>(k - e - 1) * entrySize + 4);
}

// One level without a pending separator.
Step deleteAtLevel(DbIndex* index, DbNode* node, uint8_t* pending, bool& hasPending)
{
    int k = Ndx_EntryCount(node);
    int e = node->current;
    if (k == 0) {
        // Already empty: its parent will drop it.
        Ndx_SetChild(index, node, e, 0);
        Ndx_WriteNode(index, node);
        return Step::GoUp;
    }
    bool leafEntry = e < k && Ndx_Child(index, node, e) == 0;
    if ((leafEntry && e == k - 1) || e == k) {
        // The last key of a leaf, or the trailing child of a block that has become empty:
        // the block's new largest key must replace the separator above.
        int largest = e == k ? k - 1 : k - 2;
        if (largest >= 0) {
            std::memcpy(pending, Ndx_Key(index, node, largest), Ndx_KeyLength(index));
            hasPending = true;
        }
        Ndx_SetEntryCount(node, static_cast<uint16_t>(k - 1));
        Ndx_WriteNode(index, node);
        return Step::GoUp;
    }
    closeGap(index, node, e, k);
    Ndx_SetEntryCount(node, static_cast<uint16_t>(k - 1));
    Ndx_WriteNode(index, node);
    return Step::Stop;
}

// One level with a pending separator: the first level whose path did not come down through
// the trailing slot holds the separator of the subtree.
Step repairSeparator(DbIndex* index, DbNode* node, const uint8_t* pending)
{
    if (node->current == Ndx_EntryCount(node)) return Step::GoUp;
    Ndx_SetKeyBytes(index, node, node->current, pending);
    Ndx_WriteNode(index, node);
    return Step::Stop;
}

}  // namespace

void Ndx_DeleteCurrent(DbIndex* index)
{
    uint8_t pending[kNdxMaxKeyLength];
    bool hasPending = false;
    for (DbNode* node = index->current; node; node = node->upper) {
        if (node->current < 0 || node->current > Ndx_EntryCount(node)) return;  // no entry
        Step step = hasPending ? repairSeparator(index, node, pending)
                               : deleteAtLevel(index, node, pending, hasPending);
        if (step == Step::Stop) return;
    }
}
