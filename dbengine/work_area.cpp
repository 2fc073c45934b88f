// Opening, closing and the index slots of work areas; the engine-wide list of open areas.
#include "dbengine/work_area.h"

#include "dbengine/index_build.h"
#include "dbengine/key_expression.h"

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
    Db_RaiseError(DBE_KEYEXPR);
    return false;
}

int addIndex(DbArea* area, DbIndex* index)
{
    area->indexes[area->indexCount++] = index;
    if (area->order == 0) {
        area->order = area->indexCount;
        Db_GoTop(area);
    }
    return area->indexCount;
}

}  // namespace

void Db_SetDeleted(bool hide) { g_hideDeleted = hide; }
bool Db_DeletedHidden() { return g_hideDeleted; }

DbArea* Db_Use(const std::string& path)
{
    auto* area = new DbArea;
    area->table = Dbf_Open(path);
    if (!area->table) {
        delete area;
        return nullptr;
    }
    Db_PlaceTop(area, 1);
    area->next = g_openAreas;
    g_openAreas = area;
    return area;
}

DbArea* Db_Create(const std::string& path, const DbFieldSpec* fieldSpecs, int count)
{
    DbTable* table = Dbf_Create(path, fieldSpecs, count);
    if (!table) return nullptr;
    Dbf_Close(table);
    return Db_Use(path);
}

int Db_SetIndex(DbArea* area, const std::string& path)
{
    if (area->indexCount >= kDbMaxIndexes) {
        Db_RaiseError(DBE_TOOMANYINDEX);
        return 0;
    }
    DbIndex* index = Ndx_Open(path);
    if (!index) return 0;
    if (!keyMatchesTable(area->table, index)) {
        Ndx_Close(index);
        return 0;
    }
    return addIndex(area, index);
}

int Db_MakeIndex(DbArea* area, const std::string& path, const std::string& expression,
                 bool unique)
{
    if (area->indexCount >= kDbMaxIndexes) {
        Db_RaiseError(DBE_TOOMANYINDEX);
        return 0;
    }
    DbIndex* index = Ndx_Create(path, expression, unique);
    if (!index) return 0;
    Ndx_Build(area->table, index);
    return addIndex(area, index);
}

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
    for (int i = 0; i < area->indexCount; ++i) Ndx_Build(area->table, area->indexes[i]);
    Db_GoTop(area);
}

void Db_Pack(DbArea* area)
{
    Dbf_Pack(area->table);
    Db_Reindex(area);
}

void Db_CopyRecords(DbArea* source, DbArea* target)
{
    Dbf_Copy(source->table, target->table);
    Db_Reindex(target);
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
    if (area->table) Dbf_Close(area->table);
    for (DbIndex* index : area->indexes)
        if (index) Ndx_Close(index);
    delete area;
}

void Db_CloseAll()
{
    while (g_openAreas) Db_Close(g_openAreas);
}
