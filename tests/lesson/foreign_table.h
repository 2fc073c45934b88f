// Grade tables as other dBASE programs make them, for the tests of foreign layouts: made with
// fields and record bytes of the test's choosing, and read back with python3-dbfread.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "dbengine/table_file.h"

namespace foreign_table {

using Fields = std::vector<DbFieldSpec>;
using Values = std::map<std::string, std::string>;  // field name (lower case) -> bytes or text

// Makes the table with the fields and records (each field's bytes padded with spaces to its
// width, fields the record leaves out blank), without an index.
void MakeTable(const std::string& path, const Fields& fields, const std::vector<Values>& records);

// The table's records as python3-dbfread reads them, in record order: each field's text with
// its trailing blanks and zero bytes dropped.
std::vector<Values> ReadByDbfread(const std::string& table);

}  // namespace foreign_table
