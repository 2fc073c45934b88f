/*
 * Turns the rows of a CSV sheet into the text of a course source and keeps, for each line written,
 * the row it came from. ImportSheet settles the encoding and hands the parsed table to an
 * Importer, which reads the header into a column map and then writes one record for each later
 * row. Issues gather along the way. A broken table or header ends the run early, while a faulty
 * question row does not, so one import can report the faults of many rows.
 */
#include "tools/pavocourse/sheet_import.h"

#include <algorithm>
#include <optional>

#include "platform/sjis.h"
#include "tools/pavocourse/csv_table.h"

namespace course_tool {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

enum class Column { Question, Answer, Alternative, Hint };

struct ColumnName {
  const char* english;
  const char* japanese;
  Column column;
};

// ColumnNamed lower-cases the sheet's name before it compares, so the English names must stand
// here in lower case.
constexpr ColumnName kColumnNames[] = {
    {"question", "問題", Column::Question},
    {"answer", "解答", Column::Answer},
    {"alternative", "別解", Column::Alternative},
    {"hint", "ヒント", Column::Hint},
};

std::string Lower(std::string text) {
  // tolower accepts only unsigned char values and EOF; the bytes of a Japanese name can be
  // negative as plain char, hence the parameter type.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Trimmed(std::string text) {
  const size_t first = text.find_first_not_of(" \t");
  // A blank name has to return here, since substr throws when its start is npos.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<Column> ColumnNamed(const std::string& utf8Name) {
  const std::string name = Lower(Trimmed(utf8Name));
  for (const ColumnName& c : kColumnNames)
    if (name == c.english || name == c.japanese) return c.column;
  return std::nullopt;
}

// The lines of a cell: its line breaks (LF or CR LF) part them.
std::vector<std::string> CellLines(const std::string& cell) {
  // An empty cell gives one empty line, never an empty list, and AddThreeLineQuestion relies on
  // that. A break at the end counts too: "a" followed by LF gives "a" and "".
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = cell.find('\n', start);
    std::string line = cell.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

class Importer {
 public:
  Importer(cai::QuestionType type, bool utf8) : type_(type), utf8_(utf8) {}

  SheetCourse Run(const CsvTable& table) {
    course_.rowOfLine.push_back(0);  // line numbers start at 1
    AddLine("4.00", 0);
    if (table.errorRow > 0) {
      Error(table.errorRow, "a quoted field is not closed, or a quote stands inside a field that is not quoted");
      return std::move(course_);
    }
    if (table.records.empty()) {
      Error(0, "the sheet has no header row naming its columns");
      return std::move(course_);
    }
    // Without a complete column map the cells cannot be assigned, so no question row is read after
    // a header error.
    if (!ReadHeader(table.records.front())) return std::move(course_);
    for (size_t i = 1; i < table.records.size(); ++i) AddQuestion(table.records[i]);
    if (table.records.size() == 1) Error(0, "the sheet has no question row");
    // A member is not moved by a plain return, hence std::move. It empties course_, so Run serves
    // once per Importer.
    return std::move(course_);
  }

 private:
  // Leaves Issue::warning at its default, false. The issue's line field carries a sheet row here.
  void Error(int row, std::string message) { course_.issues.push_back({row, std::move(message)}); }

  // Takes a single line without its LF: source and rowOfLine stay in step only while each call
  // adds one line and one entry.
  void AddLine(const std::string& line, int row) {
    course_.source += line + "\n";
    course_.rowOfLine.push_back(row);
  }

  bool ReadHeader(const CsvRecord& header) {
    for (const std::string& field : header.fields) {
      // The known names are UTF-8, so header names are converted for the comparison; question
      // cells stay in the sheet's encoding.
      const std::string name = utf8_ ? field : pf::SjisToUtf8(field);
      const std::optional<Column> column = ColumnNamed(name);
      if (!column) {
        if (!Trimmed(name).empty()) Error(header.row, "unknown column \"" + name + "\"");
        // A column without a known name still takes a place, so that columns_[i] goes with field i
        // of a record.
        columns_.push_back(std::nullopt);
        continue;
      }
      // Counted before the push below, or every column would find itself.
      const bool repeats = std::count(columns_.begin(), columns_.end(), column) > 0;
      if (repeats && *column != Column::Alternative) Error(header.row, "the column \"" + name + "\" is named twice");
      columns_.push_back(column);
    }
    for (Column needed : {Column::Question, Column::Answer}) {
      if (std::find(columns_.begin(), columns_.end(), needed) == columns_.end())
        Error(header.row, std::string("the header names no ") +
                              (needed == Column::Question ? "question (問題)" : "answer (解答)") + " column");
    }
    // Only the header has been read so far, so any issue in the list comes from it.
    return course_.issues.empty();
  }

  struct Cells {
    std::string question, answer, hint;
    std::vector<std::string> alternatives;
  };

  Cells CellsOf(const CsvRecord& record) {
    Cells cells;
    for (size_t i = 0; i < record.fields.size(); ++i) {
      // A row may be longer than the header, so the index is tested before columns_[i] is read. A
      // shorter row leaves its missing cells empty.
      if (i >= columns_.size() || !columns_[i]) {
        if (!record.fields[i].empty()) Error(record.row, "a cell stands in a column without a name");
        continue;
      }
      const std::string& value = record.fields[i];
      switch (*columns_[i]) {
        case Column::Question: cells.question = value; break;
        case Column::Answer: cells.answer = value; break;
        case Column::Hint: cells.hint = value; break;
        case Column::Alternative:
          // With several alternative columns, a row may fill only some; an empty cell passed on
          // would write a "^" with an empty answer.
          if (!value.empty()) cells.alternatives.push_back(value);
          break;
      }
    }
    return cells;
  }

  // Lines of a cell for the record; a line that the problem file would read as a marker is
  // refused (the text lines of the question may be picture and music commands).
  std::vector<std::string> Lines(const std::string& cell, const char* what, int row) {
    std::vector<std::string> lines = CellLines(cell);
    for (const std::string& line : lines) {
      // Testing the first byte also suits Shift-JIS, where '@' and '^' can be the second byte of a
      // character but not the first.
      if (!line.empty() && std::string_view("?@^#").find(line[0]) != std::string_view::npos)
        Error(row, std::string("a line of the ") + what + " begins with \"" + line[0] +
                       "\", which the problem file reads as a marker");
    }
    return lines;
  }

  void AddQuestion(const CsvRecord& record) {
    const Cells cells = CellsOf(record);
    if (cells.question.empty()) Error(record.row, "the question is empty");
    if (cells.answer.empty()) Error(record.row, "the answer is empty");
    if (cai::HasThreeLineRecord(type_)) return AddThreeLineQuestion(cells, record.row);
    // Question Q, hint H, answer A and alternative B give the lines Q, ?, H, @, A, ^, B, #, all
    // mapped to the same row. The markers go straight to AddLine, because Lines would refuse them.
    for (const std::string& line : Lines(cells.question, "question", record.row)) AddLine(line, record.row);
    if (!cells.hint.empty()) {
      AddLine("?", record.row);
      for (const std::string& line : Lines(cells.hint, "hint", record.row)) AddLine(line, record.row);
    }
    AddLine("@", record.row);
    for (const std::string& line : Lines(cells.answer, "answer", record.row)) AddLine(line, record.row);
    for (const std::string& alternative : cells.alternatives) {
      AddLine("^", record.row);
      for (const std::string& line : Lines(alternative, "alternative", record.row)) AddLine(line, record.row);
    }
    AddLine("#", record.row);
  }

  void AddThreeLineQuestion(const Cells& cells, int row) {
    const std::string typeName = "a course of type " + std::to_string(type_);
    // Left-out cells are warnings, not errors, so they do not keep the course from being built.
    if (!cells.hint.empty()) course_.issues.push_back(Warning(row, typeName + " never shows hints; the hint is left out"));
    if (!cells.alternatives.empty())
      course_.issues.push_back(Warning(row, typeName + " has one answer; the alternatives are left out"));
    const std::vector<std::string> question = Lines(cells.question, "question", row);
    const std::vector<std::string> answer = Lines(cells.answer, "answer", row);
    if (question.size() > 1 || answer.size() > 1)
      Error(row, typeName + " has a question and an answer of one line each");
    AddLine(question.front(), row);
    AddLine("@", row);
    AddLine(answer.front(), row);
    AddLine("#", row);
  }

  cai::QuestionType type_;
  bool utf8_;
  std::vector<std::optional<Column>> columns_;
  SheetCourse course_;
};

}  // namespace

SheetCourse ImportSheet(std::string_view bytes, cai::QuestionType type) {
  // The mark has to go before parsing, or it would reach ParseCsv in front of the first column
  // name.
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return Importer(type, pf::LooksLikeUtf8(bytes)).Run(ParseCsv(bytes));
}

}  // namespace course_tool
