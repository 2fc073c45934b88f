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
bool putEntry(DbIndex* index, DbNode* node, const PendingEntry& entry)
{
    int k = Ndx_EntryCount(node);
    int i = node->current < 0 ? 0 : (node->current > k ? k : node->current);
    int entrySize = Ndx_EntrySize(index);
    uint8_t* from = Ndx_Entry(index, node, i) + 4;
    std::memmove(from + entrySize, from, static_cast<size_t>(k - i) * entrySize);
    Ndx_SetRecNo(index, node, i, entry.recno);
    Ndx_SetKeyBytes(index, node, i, entry.key);
    Ndx_SetChild(index, node, i + 1, entry.right);
    Ndx_SetEntryCount(node, static_cast<uint16_t>(k + 1));
    return i == k;
}

// Whether the path from the root to the node always takes the last child: the node is the
// rightmost of its level.
bool onRightEdge(const DbNode* node)
{
    for (const DbNode* up = node->upper; up; up = up->upper)
        if (up->current < Ndx_EntryCount(up)) return false;
    return true;
}

// Splits an overfull node: the left part keeps its block number, the right part gets a new
// block, and the entry that must go up to the parent is left in `entry`. Keys that arrive in
// ascending order (an entry put last into the rightmost block) leave the left part full and
// start the right one with the new key alone, so that an index filled in key order has full
// blocks, as a rebuild gives; otherwise the node is cut in half.
void split(DbIndex* index, DbNode* node, PendingEntry& entry, bool ascending)
{
    int n = Ndx_EntryCount(node);
    int m = ascending ? n - 1 : (n + 1) / 2;
    bool interior = entry.recno == 0;
    std::memcpy(entry.key, Ndx_Key(index, node, m - 1), Ndx_KeyLength(index));
    // In an interior block entry m-1's key goes up and its child stays as the left block's
    // trailing pointer; in a leaf it stays as the left block's largest key.
    Ndx_SetEntryCount(node, static_cast<uint16_t>(interior ? m - 1 : m));
    Ndx_WriteNode(index, node);

    uint32_t rightBlock = Ndx_TakeBlock(index);
    int entrySize = Ndx_EntrySize(index);
    std::memmove(Ndx_Entry(index, node, 0), Ndx_Entry(index, node, m),
                 static_cast<size_t>(n - m) * entrySize + 4);
    Ndx_SetEntryCount(node, static_cast<uint16_t>(n - m));
    node->block = rightBlock;
    Ndx_WriteNode(index, node);

    entry.recno = 0;
    entry.right = rightBlock;
}

// A new root above the old one, whose only child so far is the old root.
DbNode* growRoot(DbIndex* index)
{
    uint32_t oldRoot = Ndx_Root(index);
    index->current = nullptr;
    DbNode* node = Ndx_NewNode(index, Ndx_TakeBlock(index));
    if (!node) return nullptr;
    std::memset(node->image, 0, sizeof node->image);
    Ndx_SetChild(index, node, 0, oldRoot);
    Ndx_SetRoot(index, node->block);
    node->current = 0;
    return node;
}

}  // namespace

NdxInsertPlace Ndx_PrepareInsert(DbIndex* index, const uint8_t* key)
{
    bool equalKeyThere = Ndx_InsertPoint(index, key, Ndx_KeyLength(index)) != 0;
    if (!index->current) return NdxInsertPlace::Unreadable;  // the error has been reported
    if (equalKeyThere && Ndx_Unique(index)) {
        Db_RaiseError(DbError::DuplicateKey);
        return NdxInsertPlace::Duplicate;
    }
    return NdxInsertPlace::Ready;
}

void Ndx_Insert(DbIndex* index, const uint8_t* key, uint32_t recno)
{
    if (Ndx_PrepareInsert(index, key) == NdxInsertPlace::Ready) Ndx_InsertPrepared(index, key, recno);
}

void Ndx_InsertPrepared(DbIndex* index, const uint8_t* key, uint32_t recno)
{
    DbNode* node = index->current;
    PendingEntry entry{};
    std::memcpy(entry.key, key, Ndx_KeyLength(index));
    entry.recno = recno;
    for (;;) {
        if (!node && !(node = growRoot(index))) return;
        bool last = putEntry(index, node, entry);
        if (Ndx_EntryCount(node) <= Ndx_KeysPerBlock(index)) {
            Ndx_WriteNode(index, node);
            return;
        }
        split(index, node, entry, last && onRightEdge(node));
        node = node->upper;
    }
}
