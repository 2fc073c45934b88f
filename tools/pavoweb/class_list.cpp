#include "tools/pavoweb/class_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "lesson/grade_record.h"
#include "platform/atomic_file.h"
#include "platform/sjis.h"
#include "text/utf8.h"
#include "textfile/csv_text.h"
#include "tools/pavoweb/secret.h"

namespace pavoweb {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kMinPasscode = 4, kMaxPasscode = 64;

const char* const kNameHeaders[] = {"氏名", "名前", "name"};
const char* const kPasscodeHeaders[] = {"パスコード", "passcode"};

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
      [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

template <size_t N>
bool Names(const char* const (&headers)[N], const std::string& cell) {
  const std::string name = Lower(Trimmed(cell));
  return std::any_of(
      std::begin(headers), std::end(headers), [&](const char* h) { return name == h; });
}

struct Columns {
  size_t name = 0, passcode = 0;
};

class Reader {
 public:
  explicit Reader(bool shiftJis) : shiftJis_(shiftJis) {}

  ClassListRead Run(const csv::Table& table) {
    if (table.errorRow > 0)
      Problem(table.errorRow,
          "a quoted field is not closed, or a quote stands inside a field that is not quoted");
    if (table.records.empty()) {
      Problem(0, "the list has no header row naming the columns 氏名 and パスコード");
      return std::move(read_);
    }
    std::optional<Columns> columns = HeaderColumns(table.records.front());
    if (!columns) return std::move(read_);
    for (size_t k = 1; k < table.records.size(); ++k) AddRow(table.records[k], *columns);
    if (read_.students.empty() && read_.problems.empty()) Problem(0, "the list names no student");
    if (read_.problems.empty()) HashPlainPasscodes();
    return std::move(read_);
  }

 private:
  void Problem(int row, std::string message) {
    read_.problems.push_back({row, std::move(message)});
  }

  std::string Utf8(const std::string& cell) const {
    return shiftJis_ ? pf::SjisToUtf8(cell) : cell;
  }

  std::optional<Columns> HeaderColumns(const csv::Record& header) {
    std::optional<size_t> name, passcode;
    for (size_t i = 0; i < header.fields.size(); ++i) {
      const std::string cell = Utf8(header.fields[i]);
      std::optional<size_t>* column = Names(kNameHeaders, cell)       ? &name
                                      : Names(kPasscodeHeaders, cell) ? &passcode
                                                                      : nullptr;
      if (!column) {
        if (!Trimmed(cell).empty()) Problem(header.row, "unknown column \"" + cell + "\"");
      } else if (*column) {
        Problem(header.row, "the column \"" + cell + "\" is named twice");
      } else {
        *column = i;
      }
    }
    if (!name || !passcode) {
      Problem(header.row, "the header names no 氏名 (name) or no パスコード (passcode) column");
      return std::nullopt;
    }
    return Columns{*name, *passcode};
  }

  void AddRow(const csv::Record& record, const Columns& columns) {
    auto cell = [&](size_t i) {
      return i < record.fields.size() ? Utf8(record.fields[i]) : std::string();
    };
    for (size_t i = 0; i < record.fields.size(); ++i)
      if (i != columns.name && i != columns.passcode && !Trimmed(record.fields[i]).empty())
        Problem(record.row, "a cell stands in a column without a name");
    ClassStudent student{Trimmed(cell(columns.name)), cell(columns.passcode)};
    if (auto problem = NameProblem(student.name)) return Problem(record.row, *problem);
    for (const ClassStudent& other : read_.students)
      if (SameStudent(other.name, student.name))
        return Problem(record.row, "\"" + student.name + "\" is named twice");
    if (!LooksHashed(student.passcodeHash))
      if (auto problem = PasscodeProblem(student.passcodeHash))
        return Problem(record.row, *problem);
    read_.students.push_back(std::move(student));
  }

  void HashPlainPasscodes() {
    for (ClassStudent& s : read_.students) {
      if (LooksHashed(s.passcodeHash)) continue;
      s.passcodeHash = HashSecret(s.passcodeHash);
      read_.hadPlainPasscodes = true;
    }
  }

  bool shiftJis_;
  ClassListRead read_;
};

}  // namespace

ClassListRead ReadClassList(std::string_view bytes) {
  bool utf8 = bytes.starts_with(kByteOrderMark);
  if (utf8) bytes.remove_prefix(kByteOrderMark.size());
  utf8 = utf8 || pf::LooksLikeUtf8(bytes);
  return Reader(!utf8).Run(csv::Parse(bytes));
}

std::string ProblemLines(const std::string& file, const std::vector<ClassListProblem>& problems) {
  std::string lines;
  for (const ClassListProblem& p : problems)
    lines += file + (p.row > 0 ? ":" + std::to_string(p.row) : "") + ": " + p.message + "\n";
  return lines;
}

std::string ClassListCsv(const std::vector<ClassStudent>& students) {
  std::string sheet(kByteOrderMark);
  sheet += csv::Row({kNameHeaders[0], kPasscodeHeaders[0]}, "\r\n");
  for (const ClassStudent& s : students) sheet += csv::Row({s.name, s.passcodeHash}, "\r\n");
  return sheet;
}

std::optional<std::string> NameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
    return "the name holds a control character";
  std::string sjis;
  if (!pf::Utf8ToSjis(name, sjis))
    return "\"" + std::string(name) + "\" has a character the drill program cannot show";
  if (sjis.size() > cai::kStudentNameBytes)
    return "\"" + std::string(name) +
           "\" is longer than 30 bytes in Shift-JIS (15 full-width characters)";
  return std::nullopt;
}

std::optional<std::string> PasscodeProblem(std::string_view passcode) {
  const size_t length = text::Utf8Length(passcode);
  if (length < kMinPasscode || length > kMaxPasscode)
    return "the passcode has " + std::to_string(length) + " characters, not 4 to 64";
  return std::nullopt;
}

std::string GradeTableName(std::string_view name) {
  std::string sjis;
  pf::Utf8ToSjis(name, sjis);
  return pf::SjisFit(sjis, cai::kStudentNameBytes);
}

bool SameStudent(std::string_view a, std::string_view b) {
  return GradeTableName(a) == GradeTableName(b);
}

bool ReadFileContents(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes, std::string& error) {
  pf::AtomicFile out;
  const bool installed = out.Open(path, 0600) &&  // hashes and passwords: the owner's alone
                         std::fwrite(bytes.data(), 1, bytes.size(), out.Stream()) == bytes.size() &&
                         out.Commit();
  if (!installed) error = std::strerror(out.Error());
  return installed;
}

}  // namespace pavoweb
