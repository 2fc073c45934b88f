#include "tools/dbftool/csv.h"

namespace {

std::string quoted(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string text = "\"";
    for (char c : field) {
        if (c == '"') text += '"';
        text += c;
    }
    return text + "\"";
}

}  // namespace

std::string Csv_FormatRow(const CsvRow& row)
{
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) line += (i ? "," : "") + quoted(row[i]);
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
                field += '"';
                ++i;
            } else {
                inQuotes = false;
            }
            continue;
        }
        rowStarted = true;
        if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\n' || c == '\r') {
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
