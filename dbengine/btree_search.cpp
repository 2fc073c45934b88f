// Finding and walking entries of an index tree. The buffers hold the path from the root to
// the current entry; each buffer's current entry is the one through which the path goes down.
#include <algorithm>
#include <cstring>

#include "dbengine/error_codes.h"
#include "dbengine/index_file.h"

namespace {

double keyValue(const uint8_t* key)
{
    double value;
    std::memcpy(&value, key, sizeof value);
    return value;
}

int sign(int value) { return (value > 0) - (value < 0); }

void lostPath(DbIndex* index)
{
    index->current = nullptr;
    index->currentKey = nullptr;
}

// Returns the record number of the entry the walk stopped on, making it current.
uint32_t takeEntry(DbIndex* index, DbNode* node)
{
    index->currentKey = Ndx_Key(index, node, node->current);
    return Ndx_RecNo(index, node, node->current);
}

}  // namespace

int Ndx_CompareKeys(const DbIndex* index, const uint8_t* a, const uint8_t* b, size_t length)
{
    if (Ndx_KeyType(index) == kNdxNumericKey) {
        double x = keyValue(a), y = keyValue(b);
        return (x > y) - (x < y);
    }
    return sign(std::memcmp(a, b, std::min<size_t>(length, Ndx_KeyLength(index))));
}

int Ndx_Compare(const DbIndex* index, const uint8_t* key, size_t length)
{
    return Ndx_CompareKeys(index, key, index->currentKey, length);
}

uint32_t Ndx_Find(DbIndex* index, const uint8_t* key, size_t length)
{
    Ndx_StartWalk(index);
    index->current = nullptr;
    uint32_t block = Ndx_Root(index);
    while (block != 0) {
        DbNode* node = Ndx_Load(index, block);
        if (!node) {
            lostPath(index);
            return 0;
        }
        int k = Ndx_EntryCount(node);
        for (node->current = 0; node->current < k; ++node->current) {
            index->currentKey = Ndx_Key(index, node, node->current);
            int order = Ndx_Compare(index, key, length);
            if (order == 0 && Ndx_RecNo(index, node, node->current) != 0)
                return Ndx_RecNo(index, node, node->current);
            if (order <= 0) break;
        }
        block = Ndx_Child(index, node, node->current);
    }
    return 0;
}

namespace {

// One step to the neighbouring leaf entry (direction +1 or -1): along the current block,
// down into a child (entering it from its near end), or up when the block is done.
uint32_t step(DbIndex* index, int direction)
{
    Ndx_StartWalk(index);
    DbNode* node = index->current;
    while (node) {
        int k = Ndx_EntryCount(node);
        int e = std::clamp<int>(node->current, -1, k + 1) + direction;
        for (; e >= 0 && e <= k; e += direction) {
            node->current = static_cast<int16_t>(e);
            if (e < k && Ndx_RecNo(index, node, e) != 0) return takeEntry(index, node);
            if (Ndx_Child(index, node, e) != 0) break;
        }
        node->current = static_cast<int16_t>(e);
        uint32_t child = e >= 0 && e <= k ? Ndx_Child(index, node, e) : 0;
        if (child != 0) {
            node = Ndx_Load(index, child);
            if (!node) break;
            node->current = static_cast<int16_t>(direction > 0 ? -1 : Ndx_EntryCount(node) + 1);
            continue;
        }
        node = node->upper;
        index->current = node;
    }
    lostPath(index);
    return 0;
}

}  // namespace

uint32_t Ndx_Next(DbIndex* index) { return step(index, 1); }

uint32_t Ndx_Prev(DbIndex* index) { return step(index, -1); }

// First and last go down the left or right edge and then step onto the nearest entry, which
// also passes over a leaf left empty at the edge.
uint32_t Ndx_First(DbIndex* index)
{
    Ndx_StartWalk(index);
    index->current = nullptr;
    DbNode* node = nullptr;
    for (uint32_t block = Ndx_Root(index); block != 0; block = Ndx_Child(index, node, 0)) {
        node = Ndx_Load(index, block);
        if (!node) {
            lostPath(index);
            return 0;
        }
        node->current = 0;
    }
    if (!node) return 0;
    node->current = -1;
    return Ndx_Next(index);
}

uint32_t Ndx_Last(DbIndex* index)
{
    Ndx_StartWalk(index);
    index->current = nullptr;
    DbNode* node = nullptr;
    uint32_t block = Ndx_Root(index);
    while (block != 0) {
        node = Ndx_Load(index, block);
        if (!node) {
            lostPath(index);
            return 0;
        }
        node->current = static_cast<int16_t>(Ndx_EntryCount(node));
        block = Ndx_Child(index, node, node->current);
    }
    if (!node) return 0;
    node->current = static_cast<int16_t>(Ndx_EntryCount(node) + 1);
    return Ndx_Prev(index);
}

uint32_t Ndx_InsertPoint(DbIndex* index, const uint8_t* key, size_t length)
{
    if (Ndx_Find(index, key, length) == 0) return 0;
    // A sound file cannot hold more entries than its blocks have room for.
    uint64_t limit = uint64_t{Ndx_NextFree(index)} * Ndx_KeysPerBlock(index);
    uint32_t count = 0;
    while (count < limit) {
        ++count;
        if (Ndx_Next(index) == 0) {
            Ndx_Last(index);
            if (index->current) ++index->current->current;
            return count;
        }
        if (Ndx_Compare(index, key, length) != 0) return count;
    }
    Db_RaiseError(DbError::Read);
    return count;
}

bool Db_FindEntry(DbIndex* index, const uint8_t* key, uint32_t recno)
{
    uint16_t keyLength = Ndx_KeyLength(index);
    uint64_t limit = uint64_t{Ndx_NextFree(index)} * Ndx_KeysPerBlock(index);
    uint32_t r = Ndx_Find(index, key, keyLength);
    while (r != 0 && r != recno && limit-- > 0) {
        r = Ndx_Next(index);
        if (r != 0 && Ndx_Compare(index, key, keyLength) != 0) return false;
    }
    return r != 0 && r == recno;
}
