// Whole-table operations on the record level: pack and copy between tables.
#include <algorithm>
#include <cstring>

#include "dbengine/error_codes.h"
#include "dbengine/table_file.h"

void Dbf_Pack(DbTable* table)
{
    uint32_t kept = 0;
    uint32_t count = Dbf_RecCount(table);
    for (uint32_t r = 1; r <= count; ++r) {
        Dbf_Read(table, r);
        if (table->cachedRecord != r) break;  // a read error was reported
        if (table->record[0] == kDbfDeleted) continue;
        ++kept;
        if (r != kept) Dbf_Write(table, kept);
    }
    Dbf_SetRecCount(table, kept);
    if (!Dbf_CutAfterLastRecord(table)) Db_RaiseError(DBE_WRITE);
    table->headerDirty = true;
    table->cachedRecord = 0;
}

namespace {

// Copies one field's bytes: numeric fields aligned at the right end, others at the left.
void copyField(const DbTable* source, const DbField& from, DbTable* target, const DbField& to)
{
    size_t length = std::min(from.length, to.length);
    const uint8_t* src = source->record.data() + from.offset;
    uint8_t* dst = target->record.data() + to.offset;
    if (to.type == 'N')
        std::memcpy(dst + to.length - length, src + from.length - length, length);
    else
        std::memcpy(dst, src, length);
}

}  // namespace

void Dbf_Copy(DbTable* source, DbTable* target)
{
    uint32_t count = Dbf_RecCount(source);
    Dbf_SetRecCount(target, count);
    for (uint32_t i = 1; i <= count; ++i) {
        Dbf_Read(source, i);
        if (source->cachedRecord != i) break;
        std::fill(target->record.begin(), target->record.end(), kDbfLive);
        for (const DbField& to : target->fields) {
            const DbField* from = Dbf_Field(source, to.name);
            if (from) copyField(source, *from, target, to);
        }
        Dbf_Write(target, i);
    }
    if (!Dbf_CutAfterLastRecord(target)) Db_RaiseError(DBE_WRITE);
    target->headerDirty = true;
}
