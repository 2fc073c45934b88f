#include "tools/pavocourse/sheet_import.h"

#include <algorithm>
#include <optional>

#include "platform/sjis.h"
#include "textfile/csv_text.h"
#include "textfile/plain_text.h"

namespace course_tool {
namespace {

constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

enum class Column { kQuestion, kAnswer, kAlternative, kHint };

struct ColumnName {
  const char* english;
  const char* japanese;
  Column column;
};

constexpr ColumnName kColumnNames[] = {
    {"question", "問題", Column::kQuestion},
    {"answer", "解答", Column::kAnswer},
    {"alternative", "別解", Column::kAlternative},
    {"hint", "ヒント", Column::kHint},
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
      [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The length of the space (ASCII space, tab or full-width space) at `at`; 0 when none is there.
size_t SpaceAt(const std::string& text, size_t at, bool utf8) {
  if (text[at] == ' ' || text[at] == '\t') return 1;
  const std::string_view fullWidthSpace = utf8 ? "\xE3\x80\x80" : "\x81\x40";
  return std::string_view(text).substr(at).starts_with(fullWidthSpace) ? fullWidthSpace.size() : 0;
}

// The length of the character at `at` (a byte of UTF-8 counts alone: no UTF-8 space begins
// inside another character).
size_t CharacterAt(const std::string& text, size_t at, bool utf8) {
  return !utf8 && pf::SjisIsLead(static_cast<uint8_t>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// The text without the spaces at its start and end, taken character by character, so that a
// Shift-JIS trail byte followed by "@" is never mistaken for a full-width space.
std::string Trimmed(const std::string& text, bool utf8) {
  size_t start = 0;
  while (start < text.size() && SpaceAt(text, start, utf8) > 0) start += SpaceAt(text, start, utf8);
  size_t end = start;
  for (size_t at = start; at < text.size();) {
    const size_t space = SpaceAt(text, at, utf8);
    at += space > 0 ? space : CharacterAt(text, at, utf8);
    if (space == 0) end = at;
  }
  return text.substr(start, end - start);
}

std::optional<Column> ColumnNamed(const std::string& utf8Name) {
  const std::string name = Lower(utf8Name);
  for (const ColumnName& c : kColumnNames)
    if (name == c.english || name == c.japanese) return c.column;
  return std::nullopt;
}

// The lines of a cell: its line breaks (LF or CR LF) part them.
std::vector<std::string> CellLines(const std::string& cell) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = cell.find('\n', start);
    std::string line =
        cell.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// UTF-16 text (after its byte order mark) as UTF-8; nothing when it ends inside a code unit or
// holds a surrogate without its pair.
std::optional<std::string> Utf16ToUtf8(std::string_view bytes, bool littleEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  const auto unitAt = [&](size_t i) {
    const auto first = static_cast<uint8_t>(bytes[i]), second = static_cast<uint8_t>(bytes[i + 1]);
    return static_cast<char32_t>(littleEndian ? first | second << 8 : first << 8 | second);
  };
  std::string utf8;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t unit = unitAt(i);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 2 >= bytes.size()) return std::nullopt;
      const char32_t low = unitAt(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    utf8 += pf::Utf8Of(unit);
  }
  return utf8;
}

SheetCourse Refused(std::string message) {
  SheetCourse course;
  course.rowOfLine.push_back(0);  // line numbers start at 1, also of a source with no line
  course.issues.push_back({0, std::move(message)});
  return course;
}

class Importer {
 public:
  Importer(cai::QuestionType type, bool utf8) : type_(type), utf8_(utf8) {}

  SheetCourse Run(const csv::Table& table) {
    course_.rowOfLine.push_back(0);  // line numbers start at 1
    AddLine("4.00", 0);
    if (table.errorRow > 0) {
      Error(table.errorRow,
          "a quoted field is not closed, or a quote stands inside a field that is not quoted");
      return std::move(course_);
    }
    if (table.records.empty()) {
      Error(0, "the sheet has no header row naming its columns");
      return std::move(course_);
    }
    if (!ReadHeader(table.records.front())) return std::move(course_);
    for (size_t i = 1; i < table.records.size(); ++i) AddQuestion(table.records[i]);
    if (table.records.size() == 1) Error(0, "the sheet has no question row");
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

  // Header cells are trimmed of spaces like every cell; a column of another name is ignored.
  bool ReadHeader(const csv::Record& header) {
    for (const std::string& field : header.fields) {
      const std::string name = Trimmed(utf8_ ? field : pf::SjisToUtf8(field), true);
      const std::optional<Column> column = ColumnNamed(name);
      ignored_.push_back(!column && !name.empty());
      if (!column) {
        if (!name.empty())
          course_.issues.push_back(Warning(
              header.row, "the column \"" + name + "\" is no column of a course; it is ignored"));
        columns_.push_back(std::nullopt);
        continue;
      }
      const bool repeats = std::count(columns_.begin(), columns_.end(), column) > 0;
      if (repeats && *column != Column::kAlternative)
        Error(header.row, "the column \"" + name + "\" is named twice");
      columns_.push_back(column);
    }
    for (Column needed : {Column::kQuestion, Column::kAnswer}) {
      if (std::find(columns_.begin(), columns_.end(), needed) == columns_.end())
        Error(header.row, std::string("the header names no ") +
                              (needed == Column::kQuestion ? "question (問題)" : "answer (解答)") +
                              " column");
    }
    return std::all_of(course_.issues.begin(), course_.issues.end(),
        [](const Issue& issue) { return issue.warning; });
  }

  struct Cells {
    std::string question, answer, hint;
    std::vector<std::string> alternatives;
  };

  Cells CellsOf(const csv::Record& record) {
    Cells cells;
    for (size_t i = 0; i < record.fields.size(); ++i) {
      if (i < ignored_.size() && ignored_[i]) continue;
      const std::string value = TrimmedCell(record.fields[i], record.row);
      if (i >= columns_.size() || !columns_[i]) {
        if (!value.empty()) Error(record.row, "a cell stands in a column without a name");
        continue;
      }
      switch (*columns_[i]) {
        case Column::kQuestion: cells.question = value; break;
        case Column::kAnswer: cells.answer = value; break;
        case Column::kHint: cells.hint = value; break;
        case Column::kAlternative:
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

  // The cell without spaces around it, which no student could see or type; the first trimmed
  // cell is named, once for the sheet.
  std::string TrimmedCell(const std::string& cell, int row) {
    std::string trimmed = Trimmed(cell, utf8_);
    if (trimmed.size() == cell.size()) return trimmed;
    if (!trimmedAny_)
      course_.issues.push_back(Warning(row,
          "spaces (ASCII or full-width) at the start or end of a cell are removed, "
          "here and in every further cell that has them"));
    trimmedAny_ = true;
    return trimmed;
  }

  void AddQuestion(const csv::Record& record) {
    const Cells cells = CellsOf(record);
    if (cells.question.empty()) Error(record.row, "the question is empty");
    if (cells.answer.empty()) Error(record.row, "the answer is empty");
    if (cai::HasThreeLineRecord(type_)) return AddThreeLineQuestion(cells, record.row);
    for (const std::string& line : Lines(cells.question, "question", record.row))
      AddLine(line, record.row);
    if (!cells.hint.empty()) {
      AddLine("?", record.row);
      for (const std::string& line : Lines(cells.hint, "hint", record.row))
        AddLine(line, record.row);
    }
    AddLine("@", record.row);
    for (const std::string& line : Lines(cells.answer, "answer", record.row))
      AddLine(line, record.row);
    for (const std::string& alternative : cells.alternatives) {
      AddLine("^", record.row);
      for (const std::string& line : Lines(alternative, "alternative", record.row))
        AddLine(line, record.row);
    }
    AddLine("#", record.row);
  }

  void AddThreeLineQuestion(const Cells& cells, int row) {
    const std::string typeName = "a course of type " + std::to_string(type_);
    if (!cells.hint.empty())
      course_.issues.push_back(Warning(row, typeName + " never shows hints; the hint is left out"));
    if (!cells.alternatives.empty())
      course_.issues.push_back(
          Warning(row, typeName + " has one answer; the alternatives are left out"));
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
  std::vector<bool> ignored_;  // columns of a name that is no column of a course
  bool trimmedAny_ = false;
  SheetCourse course_;
};

}  // namespace

SheetCourse ImportSheet(std::string_view bytes, cai::QuestionType type) {
  std::string utf16Text;
  for (const auto& [mark, littleEndian] :
      {std::pair{kUtf16LittleEndianMark, true}, std::pair{kUtf16BigEndianMark, false}}) {
    if (!bytes.starts_with(mark)) continue;
    const std::optional<std::string> text = Utf16ToUtf8(bytes.substr(mark.size()), littleEndian);
    if (!text)
      return Refused(
          "the sheet is UTF-16 (it starts with its byte order mark) but is cut short or holds a "
          "broken character");
    utf16Text = *text;
    bytes = utf16Text;
  }
  if (bytes.find('\0') != std::string_view::npos)
    return Refused(
        "the sheet holds zero bytes: it seems to be UTF-16 without a byte order mark; save it as "
        "CSV "
        "(UTF-8 or Shift-JIS)");
  bytes = cai::WithoutByteOrderMark(bytes);
  const bool utf8 = cai::EncodingOf(bytes) != cai::TextEncoding::kShiftJis;
  return Importer(type, utf8).Run(csv::Parse(bytes, csv::FieldSeparatorOf(bytes)));
}

}  // namespace course_tool
