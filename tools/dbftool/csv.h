// Comma-separated values as spreadsheets read and write them: fields holding a comma, a
// quote or a line break are quoted, quotes inside doubled.
#pragma once

#include <optional>
#include <string>
#include <vector>

using CsvRow = std::vector<std::string>;

std::string Csv_FormatRow(const CsvRow& row);
// Parses a whole text into rows (CR LF or LF line ends; a last line end is optional). None
// when a quoted field is not closed.
std::optional<std::vector<CsvRow>> Csv_Parse(const std::string& text);
