// Writing a copy of a table sorted on one field.
//
// Layer: sort, build, check, maintenance (dbengine/dbengine.h). Offers: sorted copies of a table.
// May use: the external sort, the table file and everything below.
#pragma once

#include <string>

#include "dbengine/table_file.h"

// Writes the table's records (deleted ones included) ordered by the bytes of one field to
// targetPath, with the table's own header and descriptors. Equal values come out in no
// defined order. A missing field raises DBE_NOKEY and writes nothing.
void DbSort(DbTable* table, const std::string& targetPath, const char* fieldName);
