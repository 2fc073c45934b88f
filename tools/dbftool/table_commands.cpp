// dbftool info and dump.
#include <strings.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dbengine/dbengine.h"
#include "text/sjis.h"
#include "textfile/csv_text.h"
#include "tools/dbftool/commands.h"

std::string Tool_FieldText(const DbTable* table, const DbField& field)
{
    const char* data = reinterpret_cast<const char*>(table->record.data() + field.offset);
    std::string sjis(data, field.length);
    sjis = sjis.substr(0, sjis.find('\0'));
    while (!sjis.empty() && sjis.back() == ' ') sjis.pop_back();
    return text::SjisToReversibleUtf8(sjis);
}

void Tool_ReportRepairs(const DbArea* area)
{
    static size_t reported = 0;  // a run of the tool opens one area
    const std::vector<std::string>& repairs = Db_Repairs(area);
    Tool_ReportEngineErrors();
    for (; reported < repairs.size(); ++reported)
        std::fprintf(stderr, "dbftool: repair: %s\n", repairs[reported].c_str());
}

DbArea* Tool_OpenArea(const std::string& table, const std::vector<std::string>& indexes, ToolAccess access)
{
    DbArea* area = Db_Open(table, access == ToolAccess::Read ? DbOpenMode::ReadOnly : DbOpenMode::ReadWrite);
    if (!area) {
        Tool_Fail("cannot open table " + table);
        return nullptr;
    }
    for (const std::string& index : indexes) {
        if (Db_SetIndex(area, index) == 0) {
            Tool_ReportRepairs(area);
            Tool_Fail("cannot use index " + index);
            Db_Close(area);
            return nullptr;
        }
    }
    Tool_ReportRepairs(area);
    return area;
}

namespace {

// A header that counts more records than the file holds (a damaged or hostile file) is read
// for the records that are there, with one warning: a reading command repairs nothing.
void readOnlyWholeRecords(DbArea* area)
{
    static bool warned = false;
    DbTable* table = Db_Table(area);
    uint32_t counted = Dbf_RecCount(table);
    Db_CountOnlyWholeRecords(table);
    if (counted == Dbf_RecCount(table) || warned) return;
    warned = true;
    Tool_ReportEngineErrors();
    std::fprintf(stderr, "dbftool: warning: %s: the header counts %u records, the file holds %u; reading those\n",
                 table->name.c_str(), counted, Dbf_RecCount(table));
}

}  // namespace

bool Tool_Reading(DbArea* area, const std::function<void()>& read)
{
    DbLock lock(area, DbLockMode::Shared);
    if (!lock.held()) return false;
    readOnlyWholeRecords(area);
    read();
    Tool_ReportEngineErrors();
    return true;
}

int Tool_Finish(DbArea* area, int status, const std::string& summary)
{
    if (area) {
        Tool_ReportRepairs(area);
        Db_Close(area);
    }
    Tool_ReportEngineErrors();
    if (Db_LastError() != DbError::None || status != 0) return 1;
    if (!summary.empty()) std::printf("%s\n", summary.c_str());
    return 0;
}

const DbField* Tool_FindField(const DbTable* table, const std::string& name)
{
    for (const DbField& field : table->fields)
        if (strcasecmp(field.name, name.c_str()) == 0) return &field;
    return nullptr;
}

void Tool_PrintRecord(DbTable* table, uint32_t recno, bool csv)
{
    Dbf_Read(table, recno);
    if (table->cachedRecord != recno) return;
    std::vector<std::string> row;
    for (const DbField& field : table->fields) row.push_back(Tool_FieldText(table, field));
    bool deleted = table->record[0] == kDbfDeleted;
    if (csv) {
        row.push_back(deleted ? "*" : "");
        std::fputs(csv::Row(row, "\n").c_str(), stdout);
        return;
    }
    std::printf("%6u %c", recno, deleted ? '*' : ' ');
    for (size_t i = 0; i < row.size(); ++i) std::printf("%s%s", i ? " | " : " ", row[i].c_str());
    std::printf("\n");
}

namespace {

// The last CSV column: "*" for a record marked deleted. The underscore keeps it apart from
// every field, since dBASE field names begin with a letter.
const char kDeletedColumn[] = "_deleted";

void printIndexInfo(const std::string& path)
{
    DbIndex* index = Ndx_OpenReadOnly(path);
    if (!index) return;
    std::printf("index %s\n  expression   %s\n  key          %s, %u bytes%s\n",
                path.c_str(), Ndx_Expression(index).c_str(),
                Ndx_KeyType(index) == kNdxNumericKey ? "numeric" : "character",
                Ndx_KeyLength(index), Ndx_Unique(index) ? ", unique" : "");
    std::printf("  root block   %u\n  next free    %u\n  keys/block   %u\n", Ndx_Root(index),
                Ndx_NextFree(index), Ndx_KeysPerBlock(index));
    Ndx_Close(index);
}

}  // namespace

int Cmd_Info(const ToolArgs& args)
{
    if (args.positional.size() != 1) return Tool_Fail("usage: dbftool info TABLE [--index INDEX]");
    DbArea* area = Tool_OpenArea(args.positional[0], {}, ToolAccess::Read);
    if (!area) return 1;
    bool read = Tool_Reading(area, [&] {
        const DbTable* table = Db_Table(area);
        std::printf("table %s\n  version      %u\n  last update  %04d-%02d-%02d\n",
                    args.positional[0].c_str(), table->header[0], 1900 + table->header[1],
                    table->header[2], table->header[3]);
        std::printf("  records      %u\n  header       %u bytes\n  record       %u bytes\n",
                    Db_RecCount(area), Dbf_HeaderLength(table), Db_RecLen(area));
        std::printf("  fields       %d\n", table->fieldCount);
        for (const DbField& field : table->fields)
            std::printf("    %-10s %c %3u %2u  at %u\n", field.name, field.type, field.length,
                        field.decimals, field.offset);
        for (const std::string& index : args.all("--index")) printIndexInfo(index);
    });
    return Tool_Finish(area, read ? 0 : 1);
}

int Cmd_Dump(const ToolArgs& args)
{
    if (args.positional.size() != 1)
        return Tool_Fail("usage: dbftool dump TABLE [--index INDEX] [--csv]");
    std::vector<std::string> indexes = args.all("--index");
    DbArea* area = Tool_OpenArea(args.positional[0], indexes, ToolAccess::Read);
    if (!area) return 1;
    DbTable* table = Db_Table(area);
    bool csv = args.has("--csv");
    if (csv) {
        std::vector<std::string> names;
        for (const DbField& field : table->fields) names.push_back(field.name);
        names.push_back(kDeletedColumn);
        std::fputs(csv::Row(names, "\n").c_str(), stdout);
    }
    bool read = Tool_Reading(area, [&] {
        // A walk can never meet more records than the table holds, even in a damaged index.
        uint64_t limit = Db_RecCount(area);
        for (Db_GoTop(area); !Db_Eof(area) && limit > 0; Db_Skip(area, 1), --limit)
            Tool_PrintRecord(table, Db_RecNo(area), csv);
    });
    return Tool_Finish(area, read ? 0 : 1);
}
