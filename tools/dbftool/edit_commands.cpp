// dbftool append, remove and pack: changes made through the engine's own work-area
// operations, so that every index named is kept up to date.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <unordered_map>

#include "dbengine/dbengine.h"
#include "text/sjis.h"
#include "text/utf8.h"
#include "textfile/csv_text.h"
#include "tools/dbftool/commands.h"

namespace {

// A value as a message shows it: a long one is cut, on a character boundary, and its length
// given (a whole cell of a spreadsheet may be megabytes long).
std::string shown(const std::string& value)
{
    constexpr size_t kShownBytes = 40;
    if (value.size() <= kShownBytes) return "\"" + value + "\"";
    return "\"" + std::string(text::Utf8Prefix(value, kShownBytes)) + "...\" (" + std::to_string(value.size()) +
           " bytes)";
}

// Numbers as dBASE keeps them: an optional sign, digits and at most one decimal point;
// dates as 8 digits (YYYYMMDD). Blank is empty for both.
bool fitsType(const DbField& field, const std::string& value)
{
    static const std::regex number(R"(^ *[+-]?([0-9]+\.?[0-9]*|\.[0-9]+) *$)");
    static const std::regex date(R"(^[0-9]{8}$)");
    if (value.find_first_not_of(' ') == std::string::npos) return true;
    if (field.type == 'N' || field.type == 'F') return std::regex_match(value, number);
    if (field.type == 'D') return std::regex_match(value, date);
    return true;
}

// Lays one value into its field: text left-aligned and padded with blanks, numbers
// right-aligned. With zeroEnd a character field ends in a zero byte after its blanks, as the
// drill program stores its text. False with the reason when the value does not fit.
bool putValue(const DbField& field, const std::string& utf8, const std::string& value, bool zeroEnd,
              uint8_t* data, std::string& error)
{
    size_t room = field.length;
    if (field.type == 'C' && zeroEnd && room > 0) --room;
    if (value.size() > room) {
        error = "value " + shown(utf8) + " is longer than field " + field.name + " (" +
                std::to_string(room) + " bytes)";
        return false;
    }
    if (!fitsType(field, value)) {
        error = "value " + shown(utf8) + " is not a " + (field.type == 'D' ? "date (YYYYMMDD)" : "number") +
                " for field " + field.name;
        return false;
    }
    uint8_t* at = data + field.offset - 1;
    std::fill(at, at + field.length, ' ');
    size_t start = field.type == 'N' ? field.length - value.size() : 0;
    std::copy(value.begin(), value.end(), at + start);
    if (field.type == 'C' && zeroEnd && field.length > 0) at[field.length - 1] = 0;
    return true;
}

bool buildRecord(const DbTable* table, const std::vector<std::string>& row, bool zeroEnd, std::vector<uint8_t>& data,
                 std::string& error)
{
    if (row.size() != table->fields.size()) {
        error = "has " + std::to_string(row.size()) + (row.size() == 1 ? " value" : " values") + " for " +
                std::to_string(table->fields.size()) + " fields";
        return false;
    }
    data.assign(Dbf_RecordLength(table) - 1u, ' ');
    for (size_t i = 0; i < row.size(); ++i) {
        const DbField& field = table->fields[i];
        // A field is one line on every screen that shows it.
        if (row[i].find_first_of("\r\n") != std::string::npos) {
            error = "value " + shown(row[i]) + " of field " + field.name + " holds a line break";
            return false;
        }
        std::string sjis;
        if (!text::Utf8ToSjis(row[i], sjis)) {
            error = "value " + shown(row[i]) + " has a character without a Shift-JIS form";
            return false;
        }
        if (!putValue(field, row[i], sjis, zeroEnd, data.data(), error)) return false;
    }
    return true;
}

// The keys of the area's unique indexes: each row's must be new to its index and to the rows
// before it, so that the whole batch can go in. A key taken is reported as the engine reports
// it (DBE_DUPKEY), and then with the row.
class UniqueKeyCheck {
public:
    UniqueKeyCheck(DbArea* area, const std::vector<std::string>& names) : area_(area)
    {
        for (int i = 1; i <= kDbMaxIndexes && Db_Index(area, i); ++i)
            if (Ndx_Unique(Db_Index(area, i))) indexes_.push_back({Db_Index(area, i), names[i - 1], {}});
    }

    bool check(const uint8_t* data, size_t row, std::string& error)
    {
        for (Unique& unique : indexes_) {
            uint8_t key[kNdxMaxKeyLength];
            if (!Db_KeyOfImage(area_, unique.index, data, key)) continue;
            std::string text(reinterpret_cast<const char*>(key), Ndx_KeyLength(unique.index));
            auto [earlier, fresh] = unique.seen.emplace(text, row);
            if (!fresh) {
                Db_RaiseError(DbError::DuplicateKey);
                error = "repeats the key of row " + std::to_string(earlier->second) + " in unique index " + unique.name;
                return false;
            }
            uint32_t holder = Ndx_Find(unique.index, key, Ndx_KeyLength(unique.index));
            if (Db_LastError() != DbError::None) {
                error = "cannot be checked against index " + unique.name;
                return false;
            }
            if (holder != 0) {
                Db_RaiseError(DbError::DuplicateKey);
                error = "has a key that record " + std::to_string(holder) + " already holds in unique index " +
                        unique.name;
                return false;
            }
        }
        return true;
    }

private:
    struct Unique {
        DbIndex* index;
        std::string name;
        std::unordered_map<std::string, size_t> seen;  // key -> the row that brought it
    };
    DbArea* area_;
    std::vector<Unique> indexes_;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TempFile = std::unique_ptr<std::FILE, FileCloser>;

// Reads standard input and checks every row (fields, Shift-JIS form, unique keys), keeping the
// record images in the spool; the number of rows, or none after a message naming the row.
std::optional<size_t> checkRows(DbArea* area, const ToolArgs& args, std::FILE* spool)
{
    csv::StreamReader reader(stdin);
    csv::Record row;
    if (args.has("--header")) reader.Next(row);
    UniqueKeyCheck unique(area, args.all("--index"));
    std::vector<uint8_t> data;
    std::string error;
    size_t count = 0;
    auto refuse = [&](size_t line, const std::string& reason) {
        Tool_Fail("row " + std::to_string(count) + " (line " + std::to_string(line) + ") " + reason +
                  "; no row was added");
        return std::nullopt;
    };
    while (reader.Next(row)) {
        ++count;
        if (!buildRecord(Db_Table(area), row.fields, args.has("--zero-end"), data, error) ||
            !unique.check(data.data(), count, error))
            return refuse(row.line, error);
        if (std::fwrite(data.data(), 1, data.size(), spool) != data.size())
            return refuse(row.line, std::string("cannot be kept in a temporary file: ") + std::strerror(errno));
    }
    if (reader.LastError() != csv::Reader::Error::kNone) {
        ++count;
        return refuse(reader.ErrorLine(), reader.LastError() == csv::Reader::Error::kUnclosedQuote
                                              ? "has a quoted value that is not closed"
                                              : "has a quote inside a value that is not quoted");
    }
    return count;
}

// Under one exclusive lock every row is checked before the first is written, and then all go
// in as one batch: a bad row, a full disk or a damaged index leaves the files as they were.
int appendRows(DbArea* area, const ToolArgs& args, std::string& summary)
{
    DbLock batch(area, DbLockMode::Exclusive);
    if (!batch.held()) return 1;
    TempFile spool(std::tmpfile());
    if (!spool) return Tool_Fail(std::string("no temporary file for the rows: ") + std::strerror(errno));
    std::optional<size_t> rows = checkRows(area, args, spool.get());
    if (!rows || std::fflush(spool.get()) != 0) return 1;
    std::rewind(spool.get());
    size_t length = Db_RecLen(area) - 1u;
    size_t appended = Db_AppendBatch(area, [&](uint8_t* data) {
        size_t n = std::fread(data, 1, length, spool.get());
        if (n == length) return DbSourceStep::Record;
        return n == 0 && !std::ferror(spool.get()) ? DbSourceStep::End : DbSourceStep::Failed;
    });
    if (appended != *rows) return 1;
    summary = "appended " + std::to_string(appended) + " records, " + std::to_string(Db_RecCount(area)) +
              " in the table";
    return 0;
}

}  // namespace

int Cmd_Append(const ToolArgs& args)
{
    if (args.positional.size() != 1)
        return Tool_Fail("usage: dbftool append TABLE [--index INDEX]... [--header] [--zero-end] < CSV");
    DbArea* area = Tool_OpenArea(args.positional[0], args.all("--index"));
    if (!area) return 1;
    std::string summary;
    int status = appendRows(area, args, summary);
    return Tool_Finish(area, status, summary);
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

bool isStudent(DbTable* table, const DbField& nameField, const std::string& student, uint32_t recno)
{
    Dbf_Read(table, recno);
    return table->cachedRecord == recno && Tool_FieldText(table, nameField) == student;
}

// An index of the area whose key begins with the name field (the grade table's does): its
// number, or 0.
int indexByName(DbArea* area, const DbField& nameField)
{
    for (int i = 1; i <= kDbMaxIndexes && Db_Index(area, i); ++i) {
        std::vector<std::string> names = Db_ExpressionNames(Ndx_Expression(Db_Index(area, i)));
        if (!names.empty() && strcasecmp(names.front().c_str(), nameField.name) == 0) return i;
    }
    return 0;
}

// The records whose name field holds exactly the student's name, in record order: through an
// index that begins with the name when there is one (the records whose key starts with the
// name), else by reading the table.
std::vector<uint32_t> recordsOfStudent(DbArea* area, const DbField& nameField, const std::string& student)
{
    DbTable* table = Db_Table(area);
    std::vector<uint32_t> candidates;
    int byName = indexByName(area, nameField);
    std::string prefix;
    const bool written = text::Utf8ToSjis(student, prefix);
    if (byName != 0 && written && !prefix.empty() && prefix.size() <= nameField.length) {
        Db_SetOrder(area, byName);
        candidates = recordsWithPrefix(area, prefix);
        std::sort(candidates.begin(), candidates.end());
    } else {
        for (uint32_t r = 1; r <= Db_RecCount(area); ++r) candidates.push_back(r);
    }
    std::vector<uint32_t> found;
    for (uint32_t r : candidates) {
        if (isStudent(table, nameField, student, r)) found.push_back(r);
        if (table->cachedRecord != r) break;  // a read error was reported
    }
    return found;
}

// Chooses the records to remove by the command's arguments; false after a message.
bool chooseRecords(DbArea* area, const ToolArgs& args, std::vector<uint32_t>& chosen)
{
    if (args.positional.size() == 3) {
        std::string prefix;
        const bool written = text::Utf8ToSjis(args.positional[2], prefix);
        const char* problem = !written || prefix.empty() ? "the prefix cannot be written in Shift-JIS"
                              : prefix.size() > Ndx_KeyLength(Db_Index(area, 1)) ? "the prefix is longer than the index key"
                                                                                : nullptr;
        if (problem) {
            Tool_Fail(problem);
            return false;
        }
        chosen = recordsWithPrefix(area, prefix);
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
        if (Db_LastError() != DbError::None) return;
        Db_Remove(area);
    }
}

}  // namespace

namespace {

// The records a removal would take, shown; under the caller's shared lock.
int listRemoval(DbArea* area, const ToolArgs& args, std::string& summary)
{
    std::vector<uint32_t> chosen;
    if (!chooseRecords(area, args, chosen)) return 1;
    for (uint32_t r : chosen) Tool_PrintRecord(Db_Table(area), r, false);
    summary = "would remove " + std::to_string(chosen.size()) + " records, " +
              std::to_string(Db_RecCount(area) - chosen.size()) + " left";
    return 0;
}

// Chooses and removes under one exclusive lock, so that no other program moves a record in
// between.
int removeChosen(DbArea* area, const ToolArgs& args, std::string& summary)
{
    DbLock removal(area, DbLockMode::Exclusive);
    if (!removal.held()) return 1;
    std::vector<uint32_t> chosen;
    if (!chooseRecords(area, args, chosen)) return 1;
    removeRecords(area, chosen);
    summary = "removed " + std::to_string(chosen.size()) + " records, " + std::to_string(Db_RecCount(area)) + " left";
    return 0;
}

// The index beside a table under the table's own name (SEITODB.NDX beside SEITODB.DBF, the
// grade table's), in any case of letters; "" when there is none.
std::string companionIndex(const std::string& table)
{
    namespace fs = std::filesystem;
    fs::path path(table);
    std::string wanted = path.stem().string() + ".ndx";
    std::error_code error;
    fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (const auto& entry : fs::directory_iterator(directory, error))
        if (strcasecmp(entry.path().filename().c_str(), wanted.c_str()) == 0 && entry.is_regular_file(error))
            return (path.has_parent_path() ? directory / entry.path().filename() : entry.path().filename()).string();
    return "";
}

bool named(const std::vector<std::string>& indexes, const std::string& index)
{
    std::error_code error;
    return std::any_of(indexes.begin(), indexes.end(),
                       [&](const std::string& given) { return std::filesystem::equivalent(given, index, error); });
}

// The indexes a removal keeps up to date: those named, and the table's companion index
// whether named or not, so that it is never left behind. None after a message when a removal
// by student would keep no index at all: the table's indexes are not known then.
std::optional<std::vector<std::string>> indexesToKeep(const ToolArgs& args, bool byStudent)
{
    std::vector<std::string> indexes = args.all("--index");
    if (!byStudent) indexes.insert(indexes.begin(), args.positional[1]);
    std::string companion = companionIndex(args.positional[0]);
    if (!companion.empty() && !named(indexes, companion)) indexes.push_back(companion);
    if (indexes.empty()) {
        Tool_Fail("name the table's indexes with --index: none was given and none is beside the table under its "
                  "name, and a removal would leave them out of date");
        return std::nullopt;
    }
    return indexes;
}

}  // namespace

int Cmd_Remove(const ToolArgs& args)
{
    bool byStudent = !args.all("--student").empty();
    if (args.positional.size() != (byStudent ? 1u : 3u))
        return Tool_Fail("usage: dbftool remove TABLE INDEX PREFIX [--index INDEX]... [--dry-run]\n"
                         "       dbftool remove TABLE --student NAME [--index INDEX]... [--dry-run]");
    std::optional<std::vector<std::string>> indexes = indexesToKeep(args, byStudent);
    if (!indexes) return 1;
    // A dry run changes nothing, so it reads as dump does (and works on read-only files).
    bool dryRun = args.has("--dry-run");
    DbArea* area = Tool_OpenArea(args.positional[0], *indexes, dryRun ? ToolAccess::Read : ToolAccess::Write);
    if (!area) return 1;
    std::string summary;
    int status = 1;
    if (dryRun)
        Tool_Reading(area, [&] { status = listRemoval(area, args, summary); });
    else
        status = removeChosen(area, args, summary);
    return Tool_Finish(area, status, summary);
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
