#include "tests/lesson/foreign_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "dbengine/work_area.h"
#include "tests/support/program_output.h"

namespace foreign_table {
namespace {

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One "R value|value|..." line of the reader, by the field names of its "F" lines.
Values RecordValues(const std::string& cellsText, const std::vector<std::string>& names) {
  Values values;
  std::istringstream cells(cellsText);
  std::string cell;
  for (const std::string& name : names) {
    std::getline(cells, cell, '|');
    values[name] = cell;
  }
  return values;
}

}  // namespace

void MakeTable(const std::string& path, const Fields& fields, const std::vector<Values>& records) {
  DbArea* area = DbCreate(path, fields.data(), static_cast<int>(fields.size()));
  ASSERT_NE(area, nullptr) << path;
  for (const Values& values : records) {
    std::string data;
    for (const DbFieldSpec& f : fields) {
      auto given = values.find(LowerCase(f.name));
      std::string bytes = given != values.end() ? given->second : "";
      bytes.resize(f.length, ' ');
      data += bytes;
    }
    DbAppend(area, reinterpret_cast<const uint8_t*>(data.data()));
  }
  DbClose(area);
}

std::vector<Values> ReadByDbfread(const std::string& table) {
  testing_support::ProgramOutput read =
      testing_support::RunProgram({"/usr/bin/python3", PEER_SCRIPT_DIR "/read_dbfread.py", table});
  EXPECT_EQ(read.exitStatus, 0) << read.err;
  std::vector<std::string> names;
  std::vector<Values> records;
  std::istringstream lines(read.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("F ", 0) == 0) names.push_back(LowerCase(line.substr(2, line.find(' ', 2) - 2)));
    if (line.rfind("R ", 0) == 0) records.push_back(RecordValues(line.substr(2), names));
  }
  return records;
}

}  // namespace foreign_table
