// The class list: who may sign in, with which passcode. A teacher writes it as a spreadsheet
// saved as CSV (UTF-8 with or without a byte order mark, or Shift-JIS): a header row naming the
// two columns in any order, then one row per student:
//
//   氏名 (or 名前, name)          the name as the drill program records it: at most 30 bytes in
//                                Shift-JIS (15 full-width characters), spaces around it dropped
//   パスコード (or passcode)      4 to 64 characters, or a hash string written by the server
//
// Passcodes are never kept as they were typed: each plain one is hashed (secret.h) when the
// list is read, and the list is stored back with the hash strings in place of the passcodes,
// as UTF-8 with a byte order mark, rows ended by CR LF, the header "氏名,パスコード".
//
// Problems are reported with the sheet's row (from 1, empty rows counted), as the course tool
// reports a sheet's; a list with any problem is not used.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavoweb {

struct ClassStudent {
  std::string name;  // UTF-8
  std::string passcodeHash;
};

struct ClassListProblem {
  int row = 0;  // 0: the file as a whole
  std::string message;
};

struct ClassListRead {
  std::vector<ClassStudent> students;
  std::vector<ClassListProblem> problems;
  bool hadPlainPasscodes = false;  // the file should be stored back (with the hashes)
};

// Reads a whole file's bytes; hashes every plain passcode (HashSecret) once the rows are clean.
ClassListRead ReadClassList(std::string_view bytes);

// The problems as "FILE:ROW: message" lines ("FILE: message" for row 0), one per line.
std::string ProblemLines(const std::string& file, const std::vector<ClassListProblem>& problems);

// The stored form of a list (see above).
std::string ClassListCsv(const std::vector<ClassStudent>& students);

// What is wrong with a name (UTF-8) as a student's name, or nothing.
std::optional<std::string> NameProblem(std::string_view name);
// What is wrong with a plain passcode, or nothing.
std::optional<std::string> PasscodeProblem(std::string_view passcode);

// The name as the grade table holds it: Shift-JIS, padded with spaces to 30 bytes (the name
// must have no problem).
std::string GradeTableName(std::string_view name);

// Whether two names are one student in the grade table.
bool SameStudent(std::string_view a, std::string_view b);

// The whole file; false when it cannot be read.
bool ReadFileContents(const std::string& path, std::string& bytes);
// The bytes written beside the path (readable by its owner only) and renamed over it; false
// with the reason in error.
bool ReplaceFileContents(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace pavoweb
