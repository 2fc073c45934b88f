// dbftool append, remove and pack: changes made through the engine's own work-area
// operations, so that every index named is kept up to date.
#include <algorithm>
#include <cstdio>

#include "dbengine/batch_append.h"
#include "dbengine/table_sharing.h"
#include "tools/dbftool/commands.h"
#include "tools/dbftool/csv.h"
#include "tools/dbftool/sjis_text.h"

namespace {

std::string readStandardInput()
{
    std::string text;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0;) text.append(chunk, n);
    return text;
}

// Lays one value into its field: text left-aligned and padded with blanks, numbers
// right-aligned. With zeroEnd a character field ends in a zero byte after its blanks, as the
// drill program stores its text. False with a message when the value does not fit.
bool putValue(const DbField& field, const std::string& value, bool zeroEnd, uint8_t* data,
              std::string& error)
{
    size_t room = field.length;
    if (field.type == 'C' && zeroEnd && room > 0) --room;
    if (value.size() > room) {
        error = "value \"" + value + "\" is longer than field " + field.name + " (" +
                std::to_string(room) + " bytes)";
        return false;
    }
    uint8_t* at = data + field.offset - 1;
    std::fill(at, at + field.length, ' ');
    size_t start = field.type == 'N' ? field.length - value.size() : 0;
    std::copy(value.begin(), value.end(), at + start);
    if (field.type == 'C' && zeroEnd && field.length > 0) at[field.length - 1] = 0;
    return true;
}

bool buildRecord(const DbTable* table, const CsvRow& row, bool zeroEnd,
                 std::vector<uint8_t>& data, std::string& error)
{
    if (row.size() != table->fields.size()) {
        error = "has " + std::to_string(row.size()) + " values for " +
                std::to_string(table->fields.size()) + " fields";
        return false;
    }
    data.assign(Dbf_RecordLength(table) - 1u, ' ');
    for (size_t i = 0; i < row.size(); ++i) {
        std::optional<std::string> sjis = Sjis_FromUtf8(row[i]);
        if (!sjis) {
            error = "value \"" + row[i] + "\" has a character without a Shift-JIS form";
            return false;
        }
        if (!putValue(table->fields[i], *sjis, zeroEnd, data.data(), error)) return false;
    }
    return true;
}

// Under one exclusive lock, every row's place in every index is found before the first is
// written: a damaged index tree (11) or a key already in a unique index (7) changes nothing.
// Then the rows go in as one batch.
bool appendAll(DbArea* area, const std::vector<std::vector<uint8_t>>& records)
{
    DbLock batch(area, DbLockMode::Exclusive);
    if (!batch.held()) return false;
    for (const std::vector<uint8_t>& record : records)
        if (!Db_AppendPossible(area, record.data()) || Db_LastError() != 0) return false;
    return Db_AppendBatch(area, records) == records.size();
}

}  // namespace

int Cmd_Append(const ToolArgs& args)
{
    if (args.positional.size() != 1)
        return Tool_Fail("usage: dbftool append TABLE [--index INDEX]... [--header] [--zero-end] < CSV");
    std::string input = readStandardInput();
    std::optional<std::vector<CsvRow>> rows = Csv_Parse(input);
    if (!rows) return Tool_Fail("the CSV input has an unclosed quote");
    if (args.has("--header") && !rows->empty()) rows->erase(rows->begin());
    DbArea* area = Tool_OpenArea(args.positional[0], args.all("--index"));
    if (!area) return 1;
    // Every row is checked before the first is appended, so a bad row changes nothing.
    std::vector<std::vector<uint8_t>> records(rows->size());
    for (size_t i = 0; i < rows->size(); ++i) {
        std::string error;
        if (!buildRecord(Db_Table(area), (*rows)[i], args.has("--zero-end"), records[i], error)) {
            Tool_Fail("row " + std::to_string(i + 1) + " " + error);
            return Tool_Finish(area, 1);
        }
    }
    if (!appendAll(area, records)) return Tool_Finish(area, 1);
    std::string summary = "appended " + std::to_string(records.size()) + " records, " +
                          std::to_string(Db_RecCount(area)) + " in the table";
    return Tool_Finish(area, 0, summary);
}

namespace {

// The records whose controlling key starts with the prefix, in key order.
std::vector<uint32_t> recordsWithPrefix(DbArea* area, const std::string& prefix)
{
    const auto* key = reinterpret_cast<const uint8_t*>(prefix.data());
    uint32_t count = Db_Count(area, key, prefix.size());
    std::vector<uint32_t> found;
    Db_Seek(area, key, prefix.size());
    for (uint32_t i = 0; i < count && !Db_Eof(area); ++i, Db_Skip(area, 1)) found.push_back(Db_RecNo(area));
    return found;
}

// The records whose name field holds exactly the student's name, in record order.
std::vector<uint32_t> recordsOfStudent(DbArea* area, const DbField& nameField, const std::string& student)
{
    DbTable* table = Db_Table(area);
    std::vector<uint32_t> found;
    for (uint32_t r = 1; r <= Db_RecCount(area); ++r) {
        Dbf_Read(table, r);
        if (table->cachedRecord != r) break;  // a read error was reported
        if (Tool_FieldText(table, nameField) == student) found.push_back(r);
    }
    return found;
}

// Chooses the records to remove by the command's arguments; false after a message.
bool chooseRecords(DbArea* area, const ToolArgs& args, std::vector<uint32_t>& chosen)
{
    if (args.positional.size() == 3) {
        std::optional<std::string> prefix = Sjis_FromUtf8(args.positional[2]);
        const char* problem = !prefix || prefix->empty() ? "the prefix cannot be written in Shift-JIS"
                              : prefix->size() > Ndx_KeyLength(Db_Index(area, 1)) ? "the prefix is longer than the index key"
                                                                                 : nullptr;
        if (problem) {
            Tool_Fail(problem);
            return false;
        }
        chosen = recordsWithPrefix(area, *prefix);
        return true;
    }
    const DbField* nameField = Tool_FindField(Db_Table(area), "name");
    if (!nameField) {
        Tool_Fail("the table has no name field");
        return false;
    }
    chosen = recordsOfStudent(area, *nameField, args.value("--student"));
    return true;
}

// Removes the records, the highest number first: a removal moves the last record into the
// removed one's place, and the last record is then never one still to be removed.
void removeRecords(DbArea* area, std::vector<uint32_t> records)
{
    std::sort(records.rbegin(), records.rend());
    Db_SetOrder(area, 0);
    for (uint32_t r : records) {
        Db_GoTop(area);
        Db_Skip(area, static_cast<int32_t>(r - 1));
        if (Db_LastError() != 0) return;
        Db_Remove(area);
    }
}

}  // namespace

int Cmd_Remove(const ToolArgs& args)
{
    bool byStudent = !args.all("--student").empty();
    if (args.positional.size() != (byStudent ? 1u : 3u))
        return Tool_Fail("usage: dbftool remove TABLE INDEX PREFIX [--index INDEX]... [--dry-run]\n"
                         "       dbftool remove TABLE --student NAME [--index INDEX]... [--dry-run]");
    std::vector<std::string> indexes = args.all("--index");
    if (!byStudent) indexes.insert(indexes.begin(), args.positional[1]);
    DbArea* area = Tool_OpenArea(args.positional[0], indexes);
    if (!area) return 1;
    std::vector<uint32_t> chosen;
    if (!chooseRecords(area, args, chosen)) return Tool_Finish(area, 1);
    uint32_t left = Db_RecCount(area) - static_cast<uint32_t>(chosen.size());
    if (args.has("--dry-run")) {
        for (uint32_t r : chosen) Tool_PrintRecord(Db_Table(area), r, false);
        return Tool_Finish(area, 0, "would remove " + std::to_string(chosen.size()) + " records, " +
                                        std::to_string(left) + " left");
    }
    removeRecords(area, chosen);
    return Tool_Finish(area, 0, "removed " + std::to_string(chosen.size()) + " records, " +
                                    std::to_string(Db_RecCount(area)) + " left");
}

int Cmd_Pack(const ToolArgs& args)
{
    if (args.positional.size() != 1) return Tool_Fail("usage: dbftool pack TABLE [--index INDEX]...");
    DbArea* area = Tool_OpenArea(args.positional[0], args.all("--index"));
    if (!area) return 1;
    uint32_t before = Db_RecCount(area);
    Db_Pack(area);
    return Tool_Finish(area, 0, "packed: " + std::to_string(Db_RecCount(area)) + " records kept, " +
                                    std::to_string(before - Db_RecCount(area)) + " removed");
}
