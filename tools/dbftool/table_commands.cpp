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

namespace {

// A field's bytes in the record buffer up to its first zero byte, trailing blanks dropped.
std::string_view FieldBytes(const DbTable* table, const DbField& field) {
  std::string_view bytes(
      reinterpret_cast<const char*>(table->record.data() + field.offset), field.length);
  bytes = bytes.substr(0, bytes.find('\0'));
  const size_t last = bytes.find_last_not_of(' ');
  return bytes.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

}  // namespace

std::string ToolFieldText(const DbTable* table, const DbField& field) {
  return text::SjisToReversibleUtf8(FieldBytes(table, field));
}

void ToolReportRepairs(const DbArea* area) {
  static size_t reported = 0;  // a run of the tool opens one area
  const std::vector<std::string>& repairs = DbRepairs(area);
  ToolReportEngineErrors();
  for (; reported < repairs.size(); ++reported)
    std::fprintf(stderr, "dbftool: repair: %s\n", repairs[reported].c_str());
}

DbArea* ToolOpenArea(
    const std::string& table, const std::vector<std::string>& indexes, ToolAccess access) {
  DbArea* area =
      DbOpen(table, access == ToolAccess::kRead ? DbOpenMode::kReadOnly : DbOpenMode::kReadWrite);
  if (!area) {
    ToolFail("cannot open table " + table);
    return nullptr;
  }
  for (const std::string& index : indexes) {
    if (DbSetIndex(area, index) == 0) {
      ToolReportRepairs(area);
      ToolFail("cannot use index " + index);
      DbClose(area);
      return nullptr;
    }
  }
  ToolReportRepairs(area);
  return area;
}

namespace {

// A header that counts more records than the file holds (a damaged or hostile file) is read
// for the records that are there, with one warning: a reading command repairs nothing.
void ReadOnlyWholeRecords(DbArea* area) {
  static bool warned = false;
  DbTable* table = DbTableOf(area);
  uint32_t counted = DbfRecCount(table);
  DbCountOnlyWholeRecords(table);
  if (counted == DbfRecCount(table) || warned) return;
  warned = true;
  ToolReportEngineErrors();
  std::fprintf(stderr,
      "dbftool: warning: %s: the header counts %u records, the file holds %u; reading those\n",
      table->name.c_str(), counted, DbfRecCount(table));
}

}  // namespace

bool ToolReading(DbArea* area, const std::function<void()>& read) {
  DbLock lock(area, DbLockMode::kShared);
  if (!lock.Held()) return false;
  ReadOnlyWholeRecords(area);
  read();
  ToolReportEngineErrors();
  return true;
}

int ToolFinish(DbArea* area, int status, const std::string& summary) {
  if (area) {
    ToolReportRepairs(area);
    DbClose(area);
  }
  ToolReportEngineErrors();
  if (DbLastError() != DbError::kNone || status != 0) return 1;
  if (!summary.empty()) std::printf("%s\n", summary.c_str());
  return 0;
}

const DbField* ToolFindField(const DbTable* table, const std::string& name) {
  for (const DbField& field : table->fields)
    if (strcasecmp(field.name, name.c_str()) == 0) return &field;
  return nullptr;
}

void ToolPrintRecord(DbTable* table, uint32_t recno) {
  DbfRead(table, recno);
  if (table->cachedRecord != recno) return;
  std::printf("%6u %c", recno, table->record[0] == kDbfDeleted ? '*' : ' ');
  for (size_t i = 0; i < table->fields.size(); ++i)
    std::printf("%s%s", i ? " | " : " ", ToolFieldText(table, table->fields[i]).c_str());
  std::printf("\n");
}

namespace {

// One record as a CSV row, the deletion mark column last, added to `rows`; nothing after a
// read error. `field` is room for one field's text, kept from record to record.
void AddCsvRecord(DbTable* table, uint32_t recno, std::string& rows, std::string& field) {
  DbfRead(table, recno);
  if (table->cachedRecord != recno) return;
  for (const DbField& each : table->fields) {
    field.clear();
    text::AppendReversibleUtf8(FieldBytes(table, each), field);
    csv::AppendField(rows, field);
    rows += ',';
  }
  if (table->record[0] == kDbfDeleted) rows += '*';
  rows += '\n';
}

// The records in the controlling order, as text or CSV rows, written a large piece at a time.
void PrintRecords(DbArea* area, bool csv) {
  constexpr size_t kPiece = 65536;
  DbTable* table = DbTableOf(area);
  std::string rows, field;
  rows.reserve(kPiece + 4096);
  // A walk can never meet more records than the table holds, even in a damaged index.
  uint64_t limit = DbRecCount(area);
  for (DbGoTop(area); !DbEof(area) && limit > 0; DbSkip(area, 1), --limit) {
    if (!csv) {
      ToolPrintRecord(table, DbRecNo(area));
      continue;
    }
    AddCsvRecord(table, DbRecNo(area), rows, field);
    if (rows.size() >= kPiece) {
      std::fwrite(rows.data(), 1, rows.size(), stdout);
      rows.clear();
    }
  }
  std::fwrite(rows.data(), 1, rows.size(), stdout);
}

// The last CSV column: "*" for a record marked deleted. The underscore keeps it apart from
// every field, since dBASE field names begin with a letter.
const char kDeletedColumn[] = "_deleted";

void PrintIndexInfo(const std::string& path) {
  DbIndex* index = NdxOpenReadOnly(path);
  if (!index) return;
  std::printf("index %s\n  expression   %s\n  key          %s, %u bytes%s\n", path.c_str(),
      NdxExpression(index).c_str(), NdxKeyType(index) == kNdxNumericKey ? "numeric" : "character",
      NdxKeyLength(index), NdxUnique(index) ? ", unique" : "");
  std::printf("  root block   %u\n  next free    %u\n  keys/block   %u\n", NdxRoot(index),
      NdxNextFree(index), NdxKeysPerBlock(index));
  NdxClose(index);
}

}  // namespace

int CmdInfo(const ToolArgs& args) {
  if (args.positional.size() != 1) return ToolFail("usage: dbftool info TABLE [--index INDEX]");
  DbArea* area = ToolOpenArea(args.positional[0], {}, ToolAccess::kRead);
  if (!area) return 1;
  bool read = ToolReading(area, [&] {
    const DbTable* table = DbTableOf(area);
    std::printf("table %s\n  version      %u\n  last update  %04d-%02d-%02d\n",
        args.positional[0].c_str(), table->header[0], 1900 + table->header[1], table->header[2],
        table->header[3]);
    std::printf("  records      %u\n  header       %u bytes\n  record       %u bytes\n",
        DbRecCount(area), DbfHeaderLength(table), DbRecLen(area));
    std::printf("  fields       %d\n", table->fieldCount);
    for (const DbField& field : table->fields)
      std::printf("    %-10s %c %3u %2u  at %u\n", field.name, field.type, field.length,
          field.decimals, field.offset);
    for (const std::string& index : args.All("--index")) PrintIndexInfo(index);
  });
  return ToolFinish(area, read ? 0 : 1);
}

int CmdDump(const ToolArgs& args) {
  if (args.positional.size() != 1)
    return ToolFail("usage: dbftool dump TABLE [--index INDEX] [--csv]");
  std::vector<std::string> indexes = args.All("--index");
  DbArea* area = ToolOpenArea(args.positional[0], indexes, ToolAccess::kRead);
  if (!area) return 1;
  DbTable* table = DbTableOf(area);
  bool csv = args.Has("--csv");
  if (csv) {
    std::vector<std::string> names;
    for (const DbField& field : table->fields) names.push_back(field.name);
    names.push_back(kDeletedColumn);
    std::fputs(csv::Row(names, "\n").c_str(), stdout);
  }
  bool read = ToolReading(area, [&] { PrintRecords(area, csv); });
  return ToolFinish(area, read ? 0 : 1);
}
