// Comma-separated values as spreadsheets read and write them: fields holding a comma, a
// quote or a line break are quoted, quotes inside doubled.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

using CsvRow = std::vector<std::string>;

std::string Csv_FormatRow(const CsvRow& row);

// Reads rows one at a time from a stream (CR LF or LF line ends; a last line end is
// optional), so that a long input never has to be held whole. A UTF-8 byte order mark at the
// start (as spreadsheets write "CSV UTF-8") is skipped.
class CsvReader {
public:
    explicit CsvReader(std::FILE* input) : input_(input) {}
    // The next row; false at the end of the input, or when a quoted field is not closed
    // before it (unclosedQuote()).
    bool next(CsvRow& row);
    bool unclosedQuote() const { return unclosedQuote_; }
    // The line of the input on which the row last returned (or the unclosed field) starts.
    size_t line() const { return rowLine_; }

private:
    int get();
    int peek();
    void skipByteOrderMark();

    std::FILE* input_;
    char buffer_[65536];
    size_t held_ = 0, used_ = 0;
    bool started_ = false;
    bool unclosedQuote_ = false;
    size_t nextLine_ = 1, rowLine_ = 0;
};
