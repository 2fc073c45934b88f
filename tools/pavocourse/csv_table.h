// Comma-separated values as spreadsheet programs save them (RFC 4180): records ended by CR LF or
// LF, fields parted by commas; a field in double quotes may hold commas, line breaks and quotes
// (doubled). A sheet saved as "text" instead parts its fields by tabs, with the same quoting:
// a first row with a tab and no comma says so. Parsed by libcsv in strict mode, with spaces
// around fields kept. Bytes are taken as they are, so UTF-8 and Shift-JIS alike pass through (no
// Shift-JIS byte is a comma, a tab, a quote or a line end).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace course_tool {

struct CsvRecord {
  int row = 0;  // the sheet's row number, from 1 (empty lines count as rows)
  std::vector<std::string> fields;
};

struct CsvTable {
  std::vector<CsvRecord> records;  // empty rows left out
  int errorRow = 0;                // the row of a malformed quoted field, 0 when there is none
};

// The field separator of the text: a tab when its first row holds a tab and no comma, else a comma.
char FieldSeparatorOf(std::string_view bytes);

// The whole text; a byte order mark must have been taken off.
CsvTable ParseCsv(std::string_view bytes, char separator = ',');

}  // namespace course_tool
