// Moving in a work area: placement, seek, count, go top and bottom, skip.
#include <cstring>

#include "dbengine/decimal_text.h"
#include "dbengine/work_area.h"

namespace {

bool IsDeleted(DbArea* area, uint32_t recno) { return DbfDeleted(area->table, recno); }

// The key as the index compares it: raw bytes, or for a numeric index the text converted to
// a double (then the whole 8-byte key is compared).
struct SearchKey {
  uint8_t bytes[kNdxMaxKeyLength] = {};
  size_t length = 0;
};

SearchKey MakeSearchKey(const DbIndex* index, const uint8_t* key, size_t length) {
  SearchKey search;
  if (NdxKeyType(index) == kNdxNumericKey) {
    double value = DbDecimalValue(key, length);
    std::memcpy(search.bytes, &value, sizeof value);
    search.length = sizeof value;
  } else {
    search.length = std::min<size_t>(length, NdxKeyLength(index));
    std::memcpy(search.bytes, key, search.length);
  }
  return search;
}

// The next entry that still starts with the search key, or 0.
uint32_t NextMatch(DbIndex* index, const SearchKey& search) {
  uint32_t r = NdxNext(index);
  return r != 0 && NdxCompare(index, search.bytes, search.length) == 0 ? r : 0;
}

// The most entries a sound index file can hold; a walk longer than that is going round.
uint64_t EntryLimit(const DbIndex* index) {
  return uint64_t{NdxNextFree(index)} * NdxKeysPerBlock(index) + 1;
}

// Moves n records in the controlling order (n != 0) from a position on a record.
uint32_t MoveInIndex(DbArea* area, DbIndex* index, int32_t n) {
  uint32_t r = area->current;
  if (n > 0) {
    if (area->bof) r = NdxFirst(index);
    for (int32_t i = 0; i < n && r != 0; ++i) r = NdxNext(index);
    return r;
  }
  int32_t steps = -n;
  if (area->eof) {
    r = NdxLast(index);
    --steps;
  }
  for (int32_t i = 0; i < steps && r != 0; ++i) r = NdxPrev(index);
  return r;
}

// One move of n records, by the positioning rules.
void Move(DbArea* area, int32_t n) {
  if (n == 0) return;
  DbIndex* index = DbControllingIndex(area);
  if (!index) {
    int64_t target = int64_t{area->current} + n;
    if (target <= 0)
      DbPlaceTop(area, 0);
    else if (target > DbfRecCount(area->table))
      DbPlaceBottom(area, 0);
    else
      DbPlaceBottom(area, static_cast<uint32_t>(target));
    return;
  }
  // Beyond an end there is nothing further in that direction; stay there.
  if (n > 0 && area->eof) return DbPlaceBottom(area, 0);
  if (n < 0 && area->bof && !area->eof) return DbPlaceTop(area, 0);
  uint32_t r = MoveInIndex(area, index, n);
  if (n > 0)
    DbPlaceBottom(area, r);
  else
    DbPlaceTop(area, r);
}

void SkipDeleted(DbArea* area, int direction) {
  if (!DbDeletedHidden() || direction == 0) return;
  uint64_t limit = uint64_t{DbfRecCount(area->table)} + 1;
  while (!area->bof && !area->eof && IsDeleted(area, area->current) && limit-- > 0)
    Move(area, direction);
}

}  // namespace

void DbPlaceTop(DbArea* area, uint32_t n) {
  bool empty = DbfRecCount(area->table) == 0;
  area->current = empty || n == 0 ? 1 : n;
  area->bof = empty || n == 0;
  area->eof = empty;
}

void DbPlaceBottom(DbArea* area, uint32_t n) {
  uint32_t count = DbfRecCount(area->table);
  if (count == 0) return DbPlaceTop(area, 0);
  area->current = n == 0 ? count + 1 : n;
  area->bof = false;
  area->eof = n == 0;
}

void DbSeek(DbArea* area, const uint8_t* key, size_t length) {
  DbIndex* index = DbControllingIndex(area);
  if (!index) return;
  SearchKey search = MakeSearchKey(index, key, length);
  uint32_t r = NdxFind(index, search.bytes, search.length);
  if (DbDeletedHidden()) {
    for (uint64_t limit = EntryLimit(index); r != 0 && IsDeleted(area, r) && limit > 0; --limit)
      r = NextMatch(index, search);
  }
  DbPlaceBottom(area, r);
}

uint32_t DbCount(DbArea* area, const uint8_t* key, size_t length) {
  DbIndex* index = DbControllingIndex(area);
  if (!index) return 0;
  SearchKey search = MakeSearchKey(index, key, length);
  uint32_t count = 0;
  uint32_t r = NdxFind(index, search.bytes, search.length);
  for (uint64_t limit = EntryLimit(index); r != 0 && limit > 0; --limit) {
    if (!DbDeletedHidden() || !IsDeleted(area, r)) ++count;
    r = NdxNext(index);
    if (r != 0 && NdxCompare(index, search.bytes, search.length) != 0) break;
  }
  DbPlaceBottom(area, r);
  return count;
}

void DbGoTop(DbArea* area) {
  DbIndex* index = DbControllingIndex(area);
  DbPlaceTop(area, index ? NdxFirst(index) : 1);
  SkipDeleted(area, 1);
}

void DbGoBottom(DbArea* area) {
  DbIndex* index = DbControllingIndex(area);
  DbPlaceBottom(area, index ? NdxLast(index) : DbfRecCount(area->table));
  SkipDeleted(area, -1);
}

void DbSkip(DbArea* area, int32_t n) {
  if (!DbDeletedHidden()) return Move(area, n);
  int direction = n > 0 ? 1 : -1;
  for (int64_t i = 0; i < (n > 0 ? int64_t{n} : -int64_t{n}); ++i) {
    Move(area, direction);
    SkipDeleted(area, direction);
  }
}
