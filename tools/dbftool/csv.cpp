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

int CsvReader::get()
{
    if (used_ == held_) {
        held_ = std::fread(buffer_, 1, sizeof buffer_, input_);
        used_ = 0;
        if (held_ == 0) return EOF;
    }
    return static_cast<unsigned char>(buffer_[used_++]);
}

int CsvReader::peek()
{
    int c = get();
    if (c != EOF) --used_;
    return c;
}

void CsvReader::skipByteOrderMark()
{
    started_ = true;
    if (peek() != 0xEF) return;
    get();
    if (peek() == 0xBB) {
        get();
        if (peek() == 0xBF) return static_cast<void>(get());
        --used_;  // not a mark after all: both bytes are data
    }
    --used_;
}

bool CsvReader::next(CsvRow& row)
{
    if (!started_) skipByteOrderMark();
    row.clear();
    std::string field;
    bool inQuotes = false, any = false;
    rowLine_ = nextLine_;
    for (int c; (c = get()) != EOF;) {
        any = true;
        if (c == '\n') ++nextLine_;
        if (inQuotes) {
            if (c != '"')
                field += static_cast<char>(c);
            else if (peek() == '"')
                field += static_cast<char>(get());
            else
                inQuotes = false;
        } else if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r') {
                if (peek() == '\n') get();
                ++nextLine_;
            }
            row.push_back(std::move(field));
            return true;
        } else {
            field += static_cast<char>(c);
        }
    }
    unclosedQuote_ = inQuotes;
    if (!any || inQuotes) return false;
    row.push_back(std::move(field));
    return true;
}
