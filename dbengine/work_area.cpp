// Opening, closing and the index slots of work areas; the engine-wide list of open areas.
#include "dbengine/work_area.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dbengine/file_io.h"
#include "dbengine/file_replace.h"
#include "dbengine/index_build.h"
#include "dbengine/key_expression.h"
#include "dbengine/table_recovery.h"
#include "dbengine/write_transaction.h"

namespace {

DbArea* g_openAreas = nullptr;  // newest first
bool g_hideDeleted = false;

void Unlink(DbArea* area) {
  for (DbArea** link = &g_openAreas; *link; link = &(*link)->next) {
    if (*link == area) {
      *link = area->next;
      return;
    }
  }
}

// An existing index is only used when its key is the one its expression makes from this
// table; maintaining an index with another key length would corrupt it.
bool KeyMatchesTable(const DbTable* table, const DbIndex* index) {
  DbKeyExpression expression;
  if (!DbParseKeyExpression(table, NdxExpression(index), expression)) return false;
  if (expression.keyType == NdxKeyType(index) && expression.keyLength == NdxKeyLength(index))
    return true;
  DbRaiseError(DbError::kKeyExpression);
  return false;
}

int AddIndex(DbArea* area, DbIndex* index) {
  area->indexes[area->indexCount++] = index;
  // An index that joins a running write (one built under the caller's lock) is put back as
  // it is now, should the write fail; without its own starting point it would be cut to
  // nothing.
  if (area->table->journal) NdxJoinWrite(index, area->table->journal);
  if (area->order == 0) {
    area->order = area->indexCount;
    DbGoTop(area);
  }
  return area->indexCount;
}

bool RoomForIndex(const DbArea* area) {
  if (area->indexCount < kDbMaxIndexes) return true;
  DbRaiseError(DbError::kTooManyIndexes);
  return false;
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Builds a copy of the index from the table as the area reads it, in a private directory
// under the system's temporary one. The copy's names are gone again once it is built (its
// open stream stays readable), so nothing of it outlives the area, whatever ends the program.
DbIndex* BuildPrivateCopy(DbArea* area, const DbIndex* index) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/pavo-index-XXXXXX";
  if (!mkdtemp(pattern.data())) return nullptr;
  const std::string copyPath = pattern + "/copy.ndx";
  DbIndex* copy = NdxCreate(copyPath, NdxExpression(index), NdxUnique(index));
  bool built = false;
  {
    DbLock shared(area, DbLockMode::kShared);
    built = shared.Held() && NdxBuild(area->table, copy);
  }
  std::remove(copyPath.c_str());
  rmdir(pattern.c_str());
  if (built) return copy;
  NdxClose(copy);
  return nullptr;
}

// A read-only area cannot rebuild an index that does not match its table, as the next
// program that writes will: it reads through a copy built as that one will be.
void ReadThroughPrivateCopy(DbArea* area, int slot) {
  DbIndex* stale = area->indexes[slot];
  DbIndex* copy = BuildPrivateCopy(area, stale);
  if (!copy) {
    area->repairs.push_back(
        FileName(stale->name) + ": does not match its table; not rebuilt (opened read-only)");
    return;
  }
  area->repairs.push_back(FileName(stale->name) +
                          ": does not match its table; read through a copy rebuilt as the "
                          "next program that writes will rebuild it (opened read-only)");
  area->indexes[slot] = copy;
  NdxClose(stale);
}

// An index just opened in the area that does not hold the table's keys is built again.
void RebuildIfStale(DbArea* area, int slot) {
  DbIndex* index = area->indexes[slot];
  DbTable* table = area->table;
  {
    DbLock shared(area, DbLockMode::kShared);
    if (!shared.Held()) return;
    bool due = area->indexesDue || table->header[kDbfWriteFlag] != 0;
    if (!due && DbIndexMatches(area, index)) return;
  }
  if (table->readOnly) return ReadThroughPrivateCopy(area, slot);
  DbWriteScope scope(area);
  if (!scope.Ok()) return;
  if (!area->indexesDue && !DbfFlaggedAtWriteStart(table) && DbIndexMatches(area, index))
    return;  // another program rebuilt it meanwhile
  if (NdxBuild(table, index)) {
    area->repairs.push_back(FileName(index->name) + ": rebuilt, it did not match its table");
    table->keepWriteFlag = false;
  }
}

void RegisterArea(DbArea* area) {
  area->next = g_openAreas;
  g_openAreas = area;
}

// Creates a table beside `path`, complete with its final header; its name, or "" on failure.
std::string CreateBeside(const std::string& path, const DbFieldSpec* fieldSpecs, int count) {
  std::string beside = DbBesideName(path);
  DbTable* table = DbfCreate(beside, fieldSpecs, count);
  if (!table) return "";
  DbfClose(table);
  return beside;
}

}  // namespace

void DbCountOnlyWholeRecords(DbTable* table) {
  uint64_t size = IoFileSize(table->stream);
  uint64_t records = size > DbfHeaderLength(table) ? size - DbfHeaderLength(table) : 0;
  uint64_t whole = records / std::max<uint16_t>(DbfRecordLength(table), 1);
  if (whole < DbfRecCount(table)) DbfSetRecCount(table, static_cast<uint32_t>(whole));
}

void DbSetDeleted(bool hide) { g_hideDeleted = hide; }
bool DbDeletedHidden() { return g_hideDeleted; }

DbArea* DbOpen(const std::string& path, DbOpenMode mode) {
  DbTable* table = DbfOpenForArea(path, mode == DbOpenMode::kReadOnly);
  if (!table) return nullptr;
  auto* area = new DbArea;
  area->table = table;
  RegisterArea(area);
  bool held;
  {
    DbLock lock(area, DbLockMode::kShared);
    held = lock.Held();
    if (held) {
      DbCountOnlyWholeRecords(table);
      DbPlaceTop(area, 1);
    }
  }
  if (held) return area;
  DbClose(area);
  return nullptr;
}

DbArea* DbUse(const std::string& path) { return DbOpen(path, DbOpenMode::kReadWrite); }

DbArea* DbCreate(const std::string& path, const DbFieldSpec* fieldSpecs, int count) {
  std::string beside = CreateBeside(path, fieldSpecs, count);
  if (beside.empty()) return nullptr;
  std::FILE* stream = std::fopen(beside.c_str(), "r+b");
  bool installed = stream && DbInstallFile(stream, beside, path);
  if (stream) std::fclose(stream);
  if (!installed) {
    DbDiscard(beside);
    DbRaiseError(DbError::kCreate);
    return nullptr;
  }
  return DbUse(path);
}

DbArea* DbCreatePair(const std::string& tablePath, const DbFieldSpec* fieldSpecs, int count,
    const std::string& indexPath, const std::string& expression, bool unique) {
  std::string beside = CreateBeside(tablePath, fieldSpecs, count);
  if (beside.empty()) return nullptr;
  DbArea* area = DbUse(beside);
  if (!area) {
    DbDiscard(beside);
    return nullptr;
  }
  DbInstallResult result = DbInstallResult::kFailed;
  {
    // Locked before it has its name, so nobody uses the table before its index is there.
    DbLock lock(area, DbLockMode::kExclusive);
    if (lock.Held()) result = DbInstallNewFile(area->table->stream, beside, tablePath);
    if (result == DbInstallResult::kInstalled) {
      area->table->name = tablePath;
      if (DbMakeIndex(area, indexPath, expression, unique) == 0) result = DbInstallResult::kFailed;
    }
  }
  if (result == DbInstallResult::kInstalled) {
    DbRemoveLeftovers(tablePath);  // of a creation that was killed
    DbRemoveLeftovers(indexPath);
    return area;
  }
  DbClose(area);
  DbDiscard(beside);
  if (result == DbInstallResult::kFailed) {
    DbRaiseError(DbError::kCreate);
    return nullptr;
  }
  // Another program made the table first: that one is used.
  DbArea* theirs = DbUse(tablePath);
  if (theirs && DbUseIndex(theirs, indexPath, expression, unique) == 0) {
    DbClose(theirs);
    return nullptr;
  }
  return theirs;
}

int DbSetIndex(DbArea* area, const std::string& path) {
  if (!RoomForIndex(area)) return 0;
  DbIndex* index = area->table->readOnly ? NdxOpenReadOnly(path) : NdxOpen(path);
  if (!index) return 0;
  if (!KeyMatchesTable(area->table, index)) {
    NdxClose(index);
    return 0;
  }
  int number = AddIndex(area, index);
  RebuildIfStale(area, number - 1);
  DbGoTop(area);
  return number;
}

int DbUseIndex(DbArea* area, const std::string& path, const std::string& expression, bool unique) {
  if (!RoomForIndex(area)) return 0;
  DbIndex* index = nullptr;
  {
    DbQuietErrors quiet;
    index = area->table->readOnly ? NdxOpenReadOnly(path) : NdxOpen(path);
    if (index && !KeyMatchesTable(area->table, index)) {
      NdxClose(index);
      index = nullptr;
    }
  }
  if (index) {
    int number = AddIndex(area, index);
    RebuildIfStale(area, number - 1);
    DbGoTop(area);
    return number;
  }
  int number = DbMakeIndex(area, path, expression, unique);
  if (number != 0)
    area->repairs.push_back(FileName(path) + ": built afresh, it was missing or unreadable");
  return number;
}

int DbMakeIndex(DbArea* area, const std::string& path, const std::string& expression, bool unique) {
  if (!RoomForIndex(area)) return 0;
  DbIndex* index = NdxCreate(path, expression, unique);
  // The write ends with the new index in the area, so that its end stamps it too.
  DbWriteScope scope(area);
  if (!scope.Ok() || !NdxBuild(area->table, index)) {
    NdxClose(index);  // the build left nothing under the index's name
    return 0;
  }
  area->table->keepWriteFlag = false;
  return AddIndex(area, index);
}

const std::vector<std::string>& DbRepairs(const DbArea* area) { return area->repairs; }

void DbCloseIndex(DbArea* area) {
  if (area->indexCount == 0) return;
  --area->indexCount;
  NdxClose(area->indexes[area->indexCount]);
  area->indexes[area->indexCount] = nullptr;
}

void DbSetOrder(DbArea* area, int number) {
  area->order = static_cast<int16_t>(number);
  DbGoTop(area);
}

DbIndex* DbControllingIndex(const DbArea* area) {
  if (area->order < 1 || area->order > kDbMaxIndexes) return nullptr;
  return area->indexes[area->order - 1];
}

void DbReindex(DbArea* area) {
  {
    DbWriteScope scope(area);
    if (!scope.Ok()) return;
    bool built = true;
    for (int i = 0; i < area->indexCount && built; ++i)
      built = NdxBuild(area->table, area->indexes[i]);
    if (built) area->table->keepWriteFlag = false;
  }
  DbGoTop(area);
}

// The packed table has the write flag set until its indexes are rebuilt too.
void DbPack(DbArea* area) {
  DbWriteScope scope(area);
  if (!scope.Ok()) return;
  DbfPack(area->table);
  if (!DbWritesStopped(area->table)) DbReindex(area);
}

void DbCopyRecords(DbArea* source, DbArea* target) {
  DbWriteScope scope(target);
  if (!scope.Ok()) return;
  DbfCopy(source->table, target->table);
  if (!DbWritesStopped(target->table)) DbReindex(target);
}

bool DbBof(const DbArea* area) { return area->bof; }
bool DbEof(const DbArea* area) { return area->eof; }
uint32_t DbRecNo(const DbArea* area) { return area->current; }
uint32_t DbRecCount(const DbArea* area) { return DbfRecCount(area->table); }
uint16_t DbRecLen(const DbArea* area) { return DbfRecordLength(area->table); }
DbTable* DbTableOf(const DbArea* area) { return area->table; }

const DbField* DbFieldOf(const DbTable* table, int n) {
  if (n < 1 || n > table->fieldCount) return nullptr;
  return &table->fields[n - 1];
}

DbIndex* DbIndexOf(const DbArea* area, int n) {
  if (n < 1 || n > area->indexCount) return nullptr;
  return area->indexes[n - 1];
}

void DbFlush(DbArea* area) {
  DbfFlush(area->table);
  for (int i = 0; i < area->indexCount; ++i) NdxFlush(area->indexes[i]);
}

void DbFlushAll() {
  for (DbArea* area = g_openAreas; area; area = area->next) DbFlush(area);
}

void DbClose(DbArea* area) {
  if (!area) return;
  Unlink(area);
  if (area->table) DbReleaseLock(area);
  if (area->table) DbfClose(area->table);
  for (DbIndex* index : area->indexes)
    if (index) NdxClose(index);
  delete area;
}

void DbCloseAll() {
  while (g_openAreas) DbClose(g_openAreas);
  DbDiscardAll();
}
