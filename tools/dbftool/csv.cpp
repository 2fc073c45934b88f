/*
 * Converts between rows of fields and CSV text. Formatting quotes only the fields that need it;
 * parsing walks the text once, with a flag telling whether separators and line breaks are
 * currently plain data.
 */
#include "tools/dbftool/csv.h"

namespace {

bool needsQuotes(const std::string& field)
{
    for (char c : field)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

void appendQuoted(std::string& line, const std::string& field)
{
    if (!needsQuotes(field)) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace

std::string Csv_FormatRow(const CsvRow& row)
{
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i) line += ',';
        appendQuoted(line, row[i]);
    }
    return line + "\n";
}

std::optional<std::vector<CsvRow>> Csv_Parse(const std::string& text)
{
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool inQuotes = false, rowStarted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inQuotes) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                // A doubled quote stands for one, so "a""b" in quotes yields a"b; the second is
                // skipped lest it close the field.
                field += '"';
                ++i;
            } else {
                inQuotes = false;
            }
            continue;
        }
        // Tells a last row without a line end from the end of the text after a line break, which
        // adds no row. An empty line still gives a row with one empty field.
        rowStarted = true;
        if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // CR LF counts as one line end; a CR alone also ends the row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            rowStarted = false;
        } else {
            field += c;
        }
    }
    if (inQuotes) return std::nullopt;
    if (rowStarted) {
        row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}
