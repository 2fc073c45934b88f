// dbftool append, remove and pack: changes made through the engine's own work-area
// operations, so that every index named is kept up to date.
#include <cstdio>
#include <iostream>
#include <iterator>

#include "tools/dbftool/commands.h"
#include "tools/dbftool/csv.h"
#include "tools/dbftool/sjis_text.h"

namespace {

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

}  // namespace

int Cmd_Append(const ToolArgs& args)
{
    if (args.positional.size() != 1)
        return Tool_Fail("usage: dbftool append TABLE [--index INDEX]... [--header] [--zero-end] < CSV");
    std::string input((std::istreambuf_iterator<char>(std::cin)), {});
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
    for (const std::vector<uint8_t>& record : records) Db_Append(area, record.data());
    std::printf("appended %zu records, %u in the table\n", records.size(), Db_RecCount(area));
    return Tool_Finish(area, 0);
}

int Cmd_Remove(const ToolArgs& args)
{
    if (args.positional.size() != 3) return Tool_Fail("usage: dbftool remove TABLE INDEX PREFIX");
    std::optional<std::string> prefix = Sjis_FromUtf8(args.positional[2]);
    if (!prefix || prefix->empty()) return Tool_Fail("the prefix cannot be written in Shift-JIS");
    DbArea* area = Tool_OpenArea(args.positional[0], {args.positional[1]});
    if (!area) return 1;
    if (prefix->size() > Ndx_KeyLength(Db_Index(area, 1))) {
        Tool_Fail("the prefix is longer than the index key");
        return Tool_Finish(area, 1);
    }
    const auto* key = reinterpret_cast<const uint8_t*>(prefix->data());
    uint32_t removed = 0;
    for (uint32_t limit = Db_RecCount(area); limit > 0; --limit) {
        Db_Seek(area, key, prefix->size());
        if (Db_Eof(area) || Db_LastError() != 0) break;
        Db_Remove(area);
        ++removed;
    }
    std::printf("removed %u records, %u left\n", removed, Db_RecCount(area));
    return Tool_Finish(area, 0);
}

int Cmd_Pack(const ToolArgs& args)
{
    if (args.positional.size() != 1) return Tool_Fail("usage: dbftool pack TABLE [--index INDEX]...");
    DbArea* area = Tool_OpenArea(args.positional[0], args.all("--index"));
    if (!area) return 1;
    uint32_t before = Db_RecCount(area);
    Db_Pack(area);
    std::printf("packed: %u records kept, %u removed\n", Db_RecCount(area), before - Db_RecCount(area));
    return Tool_Finish(area, 0);
}
