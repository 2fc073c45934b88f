#include "tools/pavocourse/csv_table.h"

#include <csv.h>

#include <algorithm>

namespace course_tool {
namespace {

// Collects the fields and records that libcsv reports. Every unquoted line end is reported (so
// that empty rows are counted); the LF of a CR LF pair is not a row of its own.
struct Collector {
  CsvTable table;
  CsvRecord current;
  int row = 1;
  int lastEnd = 0;  // the character that ended the last record, 0 before any

  static void Field(void* text, size_t length, void* self) {
    auto& c = *static_cast<Collector*>(self);
    c.current.fields.emplace_back(static_cast<const char*>(text), length);
    c.lastEnd = 0;
  }

  static void Record(int end, void* self) {
    auto& c = *static_cast<Collector*>(self);
    const bool secondHalfOfCrLf = end == '\n' && c.lastEnd == '\r' && c.current.fields.empty();
    c.lastEnd = end;
    if (secondHalfOfCrLf) return;
    const bool empty = std::all_of(c.current.fields.begin(), c.current.fields.end(),
                                   [](const std::string& f) { return f.empty(); });
    c.current.row = c.row++;
    if (!empty) c.table.records.push_back(std::move(c.current));
    c.current = CsvRecord{};
  }
};

int NoSpace(unsigned char) { return 0; }

}  // namespace

char FieldSeparatorOf(std::string_view bytes) {
  const std::string_view firstRow = bytes.substr(0, bytes.find('\n'));
  const bool tabs = firstRow.find('\t') != std::string_view::npos && firstRow.find(',') == std::string_view::npos;
  return tabs ? '\t' : ',';
}

CsvTable ParseCsv(std::string_view bytes, char separator) {
  Collector collector;
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
    collector.table.errorRow = 1;
    return collector.table;
  }
  csv_set_space_func(&parser, NoSpace);
  csv_set_delim(&parser, static_cast<unsigned char>(separator));
  const size_t parsed = csv_parse(&parser, bytes.data(), bytes.size(), Collector::Field,
                                  Collector::Record, &collector);
  const bool finished = parsed == bytes.size() &&
                        csv_fini(&parser, Collector::Field, Collector::Record, &collector) == 0;
  csv_free(&parser);
  if (!finished) collector.table.errorRow = collector.row;
  return collector.table;
}

}  // namespace course_tool
