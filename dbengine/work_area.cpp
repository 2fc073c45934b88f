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

void unlink(DbArea* area)
{
    for (DbArea** link = &g_openAreas; *link; link = &(*link)->next) {
        if (*link == area) {
            *link = area->next;
            return;
        }
    }
}

// An existing index is only used when its key is the one its expression makes from this
// table; maintaining an index with another key length would corrupt it.
bool keyMatchesTable(const DbTable* table, const DbIndex* index)
{
    DbKeyExpression expression;
    if (!Db_ParseKeyExpression(table, Ndx_Expression(index), expression)) return false;
    if (expression.keyType == Ndx_KeyType(index) && expression.keyLength == Ndx_KeyLength(index))
        return true;
    Db_RaiseError(DbError::KeyExpression);
    return false;
}

int addIndex(DbArea* area, DbIndex* index)
{
    area->indexes[area->indexCount++] = index;
    // An index that joins a running write (one built under the caller's lock) is put back as
    // it is now, should the write fail; without its own starting point it would be cut to
    // nothing.
    if (area->table->journal) Ndx_JoinWrite(index, area->table->journal);
    if (area->order == 0) {
        area->order = area->indexCount;
        Db_GoTop(area);
    }
    return area->indexCount;
}

bool roomForIndex(const DbArea* area)
{
    if (area->indexCount < kDbMaxIndexes) return true;
    Db_RaiseError(DbError::TooManyIndexes);
    return false;
}

std::string fileName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Builds a copy of the index from the table as the area reads it, in a private directory
// under the system's temporary one. The copy's names are gone again once it is built (its
// open stream stays readable), so nothing of it outlives the area, whatever ends the program.
DbIndex* buildPrivateCopy(DbArea* area, const DbIndex* index)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pavo-index-XXXXXX";
    if (!mkdtemp(pattern.data())) return nullptr;
    const std::string copyPath = pattern + "/copy.ndx";
    DbIndex* copy = Ndx_Create(copyPath, Ndx_Expression(index), Ndx_Unique(index));
    bool built = false;
    {
        DbLock shared(area, DbLockMode::Shared);
        built = shared.held() && Ndx_Build(area->table, copy);
    }
    std::remove(copyPath.c_str());
    rmdir(pattern.c_str());
    if (built) return copy;
    Ndx_Close(copy);
    return nullptr;
}

// A read-only area cannot rebuild an index that does not match its table, as the next
// program that writes will: it reads through a copy built as that one will be.
void readThroughPrivateCopy(DbArea* area, int slot)
{
    DbIndex* stale = area->indexes[slot];
    DbIndex* copy = buildPrivateCopy(area, stale);
    if (!copy) {
        area->repairs.push_back(fileName(stale->name) +
                                ": does not match its table; not rebuilt (opened read-only)");
        return;
    }
    area->repairs.push_back(fileName(stale->name) +
                            ": does not match its table; read through a copy rebuilt as the "
                            "next program that writes will rebuild it (opened read-only)");
    area->indexes[slot] = copy;
    Ndx_Close(stale);
}

// An index just opened in the area that does not hold the table's keys is built again.
void rebuildIfStale(DbArea* area, int slot)
{
    DbIndex* index = area->indexes[slot];
    DbTable* table = area->table;
    {
        DbLock shared(area, DbLockMode::Shared);
        if (!shared.held()) return;
        bool due = area->indexesDue || table->header[kDbfWriteFlag] != 0;
        if (!due && Db_IndexMatches(area, index)) return;
    }
    if (table->readOnly) return readThroughPrivateCopy(area, slot);
    DbWriteScope scope(area);
    if (!scope.ok()) return;
    if (!area->indexesDue && !Dbf_FlaggedAtWriteStart(table) && Db_IndexMatches(area, index))
        return;  // another program rebuilt it meanwhile
    if (Ndx_Build(table, index)) {
        area->repairs.push_back(fileName(index->name) + ": rebuilt, it did not match its table");
        table->keepWriteFlag = false;
    }
}

void registerArea(DbArea* area)
{
    area->next = g_openAreas;
    g_openAreas = area;
}

// Creates a table beside `path`, complete with its final header; its name, or "" on failure.
std::string createBeside(const std::string& path, const DbFieldSpec* fieldSpecs, int count)
{
    std::string beside = Db_BesideName(path);
    DbTable* table = Dbf_Create(beside, fieldSpecs, count);
    if (!table) return "";
    Dbf_Close(table);
    return beside;
}

}  // namespace

void Db_CountOnlyWholeRecords(DbTable* table)
{
    uint64_t size = Io_FileSize(table->stream);
    uint64_t records = size > Dbf_HeaderLength(table) ? size - Dbf_HeaderLength(table) : 0;
    uint64_t whole = records / std::max<uint16_t>(Dbf_RecordLength(table), 1);
    if (whole < Dbf_RecCount(table)) Dbf_SetRecCount(table, static_cast<uint32_t>(whole));
}

void Db_SetDeleted(bool hide) { g_hideDeleted = hide; }
bool Db_DeletedHidden() { return g_hideDeleted; }

DbArea* Db_Open(const std::string& path, DbOpenMode mode)
{
    DbTable* table = Dbf_OpenForArea(path, mode == DbOpenMode::ReadOnly);
    if (!table) return nullptr;
    auto* area = new DbArea;
    area->table = table;
    registerArea(area);
    bool held;
    {
        DbLock lock(area, DbLockMode::Shared);
        held = lock.held();
        if (held) {
            Db_CountOnlyWholeRecords(table);
            Db_PlaceTop(area, 1);
        }
    }
    if (held) return area;
    Db_Close(area);
    return nullptr;
}

DbArea* Db_Use(const std::string& path) { return Db_Open(path, DbOpenMode::ReadWrite); }

DbArea* Db_Create(const std::string& path, const DbFieldSpec* fieldSpecs, int count)
{
    std::string beside = createBeside(path, fieldSpecs, count);
    if (beside.empty()) return nullptr;
    std::FILE* stream = std::fopen(beside.c_str(), "r+b");
    bool installed = stream && Db_InstallFile(stream, beside, path);
    if (stream) std::fclose(stream);
    if (!installed) {
        Db_Discard(beside);
        Db_RaiseError(DbError::Create);
        return nullptr;
    }
    return Db_Use(path);
}

DbArea* Db_CreatePair(const std::string& tablePath, const DbFieldSpec* fieldSpecs, int count,
                      const std::string& indexPath, const std::string& expression, bool unique)
{
    std::string beside = createBeside(tablePath, fieldSpecs, count);
    if (beside.empty()) return nullptr;
    DbArea* area = Db_Use(beside);
    if (!area) {
        Db_Discard(beside);
        return nullptr;
    }
    DbInstallResult result = DbInstallResult::Failed;
    {
        // Locked before it has its name, so nobody uses the table before its index is there.
        DbLock lock(area, DbLockMode::Exclusive);
        if (lock.held()) result = Db_InstallNewFile(area->table->stream, beside, tablePath);
        if (result == DbInstallResult::Installed) {
            area->table->name = tablePath;
            if (Db_MakeIndex(area, indexPath, expression, unique) == 0) result = DbInstallResult::Failed;
        }
    }
    if (result == DbInstallResult::Installed) {
        Db_RemoveLeftovers(tablePath);  // of a creation that was killed
        Db_RemoveLeftovers(indexPath);
        return area;
    }
    Db_Close(area);
    Db_Discard(beside);
    if (result == DbInstallResult::Failed) {
        Db_RaiseError(DbError::Create);
        return nullptr;
    }
    // Another program made the table first: that one is used.
    DbArea* theirs = Db_Use(tablePath);
    if (theirs && Db_UseIndex(theirs, indexPath, expression, unique) == 0) {
        Db_Close(theirs);
        return nullptr;
    }
    return theirs;
}

int Db_SetIndex(DbArea* area, const std::string& path)
{
    if (!roomForIndex(area)) return 0;
    DbIndex* index = area->table->readOnly ? Ndx_OpenReadOnly(path) : Ndx_Open(path);
    if (!index) return 0;
    if (!keyMatchesTable(area->table, index)) {
        Ndx_Close(index);
        return 0;
    }
    int number = addIndex(area, index);
    rebuildIfStale(area, number - 1);
    Db_GoTop(area);
    return number;
}

int Db_UseIndex(DbArea* area, const std::string& path, const std::string& expression, bool unique)
{
    if (!roomForIndex(area)) return 0;
    DbIndex* index = nullptr;
    {
        DbQuietErrors quiet;
        index = area->table->readOnly ? Ndx_OpenReadOnly(path) : Ndx_Open(path);
        if (index && !keyMatchesTable(area->table, index)) {
            Ndx_Close(index);
            index = nullptr;
        }
    }
    if (index) {
        int number = addIndex(area, index);
        rebuildIfStale(area, number - 1);
        Db_GoTop(area);
        return number;
    }
    int number = Db_MakeIndex(area, path, expression, unique);
    if (number != 0)
        area->repairs.push_back(fileName(path) + ": built afresh, it was missing or unreadable");
    return number;
}

int Db_MakeIndex(DbArea* area, const std::string& path, const std::string& expression,
                 bool unique)
{
    if (!roomForIndex(area)) return 0;
    DbIndex* index = Ndx_Create(path, expression, unique);
    {
        DbWriteScope scope(area);
        if (!scope.ok() || !Ndx_Build(area->table, index)) {
            Ndx_Close(index);  // the build left nothing under the index's name
            return 0;
        }
        area->table->keepWriteFlag = false;
    }
    return addIndex(area, index);
}

const std::vector<std::string>& Db_Repairs(const DbArea* area) { return area->repairs; }

void Db_CloseIndex(DbArea* area)
{
    if (area->indexCount == 0) return;
    --area->indexCount;
    Ndx_Close(area->indexes[area->indexCount]);
    area->indexes[area->indexCount] = nullptr;
}

void Db_SetOrder(DbArea* area, int number)
{
    area->order = static_cast<int16_t>(number);
    Db_GoTop(area);
}

DbIndex* Db_ControllingIndex(const DbArea* area)
{
    if (area->order < 1 || area->order > kDbMaxIndexes) return nullptr;
    return area->indexes[area->order - 1];
}

void Db_Reindex(DbArea* area)
{
    {
        DbWriteScope scope(area);
        if (!scope.ok()) return;
        bool built = true;
        for (int i = 0; i < area->indexCount && built; ++i) built = Ndx_Build(area->table, area->indexes[i]);
        if (built) area->table->keepWriteFlag = false;
    }
    Db_GoTop(area);
}

// The packed table has the write flag set until its indexes are rebuilt too.
void Db_Pack(DbArea* area)
{
    DbWriteScope scope(area);
    if (!scope.ok()) return;
    Dbf_Pack(area->table);
    if (!Db_WritesStopped(area->table)) Db_Reindex(area);
}

void Db_CopyRecords(DbArea* source, DbArea* target)
{
    DbWriteScope scope(target);
    if (!scope.ok()) return;
    Dbf_Copy(source->table, target->table);
    if (!Db_WritesStopped(target->table)) Db_Reindex(target);
}

bool Db_Bof(const DbArea* area) { return area->bof; }
bool Db_Eof(const DbArea* area) { return area->eof; }
uint32_t Db_RecNo(const DbArea* area) { return area->current; }
uint32_t Db_RecCount(const DbArea* area) { return Dbf_RecCount(area->table); }
uint16_t Db_RecLen(const DbArea* area) { return Dbf_RecordLength(area->table); }
DbTable* Db_Table(const DbArea* area) { return area->table; }

const DbField* Db_Field(const DbTable* table, int n)
{
    if (n < 1 || n > table->fieldCount) return nullptr;
    return &table->fields[n - 1];
}

DbIndex* Db_Index(const DbArea* area, int n)
{
    if (n < 1 || n > area->indexCount) return nullptr;
    return area->indexes[n - 1];
}

void Db_Flush(DbArea* area)
{
    Dbf_Flush(area->table);
    for (int i = 0; i < area->indexCount; ++i) Ndx_Flush(area->indexes[i]);
}

void Db_FlushAll()
{
    for (DbArea* area = g_openAreas; area; area = area->next) Db_Flush(area);
}

void Db_Close(DbArea* area)
{
    if (!area) return;
    unlink(area);
    if (area->table) Db_ReleaseLock(area);
    if (area->table) Dbf_Close(area->table);
    for (DbIndex* index : area->indexes)
        if (index) Ndx_Close(index);
    delete area;
}

void Db_CloseAll()
{
    while (g_openAreas) Db_Close(g_openAreas);
    Db_DiscardAll();
}
