// Moving in a work area: placement, seek, count, go top and bottom, skip.
#include <cstring>

#include "dbengine/decimal_text.h"
#include "dbengine/work_area.h"

namespace {

bool isDeleted(DbArea* area, uint32_t recno) { return Dbf_Deleted(area->table, recno); }

// The key as the index compares it: raw bytes, or for a numeric index the text converted to
// a double (then the whole 8-byte key is compared).
struct SearchKey {
    uint8_t bytes[kNdxMaxKeyLength] = {};
    size_t length = 0;
};

SearchKey searchKey(const DbIndex* index, const uint8_t* key, size_t length)
{
    SearchKey search;
    if (Ndx_KeyType(index) == kNdxNumericKey) {
        double value = Db_DecimalValue(key, length);
        std::memcpy(search.bytes, &value, sizeof value);
        search.length = sizeof value;
    } else {
        search.length = std::min<size_t>(length, Ndx_KeyLength(index));
        std::memcpy(search.bytes, key, search.length);
    }
    return search;
}

// The next entry that still starts with the search key, or 0.
uint32_t nextMatch(DbIndex* index, const SearchKey& search)
{
    uint32_t r = Ndx_Next(index);
    return r != 0 && Ndx_Compare(index, search.bytes, search.length) == 0 ? r : 0;
}

// The most entries a sound index file can hold; a walk longer than that is going round.
uint64_t entryLimit(const DbIndex* index)
{
    return uint64_t{Ndx_NextFree(index)} * Ndx_KeysPerBlock(index) + 1;
}

// Moves n records in the controlling order (n != 0) from a position on a record.
uint32_t moveInIndex(DbArea* area, DbIndex* index, int32_t n)
{
    uint32_t r = area->current;
    if (n > 0) {
        if (area->bof) r = Ndx_First(index);
        for (int32_t i = 0; i < n && r != 0; ++i) r = Ndx_Next(index);
        return r;
    }
    int32_t steps = -n;
    if (area->eof) {
        r = Ndx_Last(index);
        --steps;
    }
    for (int32_t i = 0; i < steps && r != 0; ++i) r = Ndx_Prev(index);
    return r;
}

// One move of n records, by the positioning rules.
void move(DbArea* area, int32_t n)
{
    if (n == 0) return;
    DbIndex* index = Db_ControllingIndex(area);
    if (!index) {
        int64_t target = int64_t{area->current} + n;
        if (target <= 0)
            Db_PlaceTop(area, 0);
        else if (target > Dbf_RecCount(area->table))
            Db_PlaceBottom(area, 0);
        else
            Db_PlaceBottom(area, static_cast<uint32_t>(target));
        return;
    }
    // Beyond an end there is nothing further in that direction; stay there.
    if (n > 0 && area->eof) return Db_PlaceBottom(area, 0);
    if (n < 0 && area->bof && !area->eof) return Db_PlaceTop(area, 0);
    uint32_t r = moveInIndex(area, index, n);
    if (n > 0)
        Db_PlaceBottom(area, r);
    else
        Db_PlaceTop(area, r);
}

void skipDeleted(DbArea* area, int direction)
{
    if (!Db_DeletedHidden() || direction == 0) return;
    uint64_t limit = uint64_t{Dbf_RecCount(area->table)} + 1;
    while (!area->bof && !area->eof && isDeleted(area, area->current) && limit-- > 0)
        move(area, direction);
}

}  // namespace

void Db_PlaceTop(DbArea* area, uint32_t n)
{
    bool empty = Dbf_RecCount(area->table) == 0;
    area->current = empty || n == 0 ? 1 : n;
    area->bof = empty || n == 0;
    area->eof = empty;
}

void Db_PlaceBottom(DbArea* area, uint32_t n)
{
    uint32_t count = Dbf_RecCount(area->table);
    if (count == 0) return Db_PlaceTop(area, 0);
    area->current = n == 0 ? count + 1 : n;
    area->bof = false;
    area->eof = n == 0;
}

void Db_Seek(DbArea* area, const uint8_t* key, size_t length)
{
    DbIndex* index = Db_ControllingIndex(area);
    if (!index) return;
    SearchKey search = searchKey(index, key, length);
    uint32_t r = Ndx_Find(index, search.bytes, search.length);
    if (Db_DeletedHidden()) {
        for (uint64_t limit = entryLimit(index); r != 0 && isDeleted(area, r) && limit > 0; --limit)
            r = nextMatch(index, search);
    }
    Db_PlaceBottom(area, r);
}

uint32_t Db_Count(DbArea* area, const uint8_t* key, size_t length)
{
    DbIndex* index = Db_ControllingIndex(area);
    if (!index) return 0;
    SearchKey search = searchKey(index, key, length);
    uint32_t count = 0;
    uint32_t r = Ndx_Find(index, search.bytes, search.length);
    for (uint64_t limit = entryLimit(index); r != 0 && limit > 0; --limit) {
        if (!Db_DeletedHidden() || !isDeleted(area, r)) ++count;
        r = Ndx_Next(index);
        if (r != 0 && Ndx_Compare(index, search.bytes, search.length) != 0) break;
    }
    Db_PlaceBottom(area, r);
    return count;
}

void Db_GoTop(DbArea* area)
{
    DbIndex* index = Db_ControllingIndex(area);
    Db_PlaceTop(area, index ? Ndx_First(index) : 1);
    skipDeleted(area, 1);
}

void Db_GoBottom(DbArea* area)
{
    DbIndex* index = Db_ControllingIndex(area);
    Db_PlaceBottom(area, index ? Ndx_Last(index) : Dbf_RecCount(area->table));
    skipDeleted(area, -1);
}

void Db_Skip(DbArea* area, int32_t n)
{
    if (!Db_DeletedHidden()) return move(area, n);
    int direction = n > 0 ? 1 : -1;
    for (int64_t i = 0; i < (n > 0 ? int64_t{n} : -int64_t{n}); ++i) {
        move(area, direction);
        skipDeleted(area, direction);
    }
}
