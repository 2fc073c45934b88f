// Creating a table from a structure file: a table whose records describe the new table's
// fields through the character fields FIELD_NAME, FIELD_TYPE, FIELD_LEN and FIELD_DEC.
//
// Layer: work areas (the top) (dbengine/dbengine.h). Offers: tables created from a structure file.
// May use: the work areas and every layer below.
#pragma once

#include <string>

struct DbArea;

// Creates the table at path with the fields listed in the structure file and opens it as a
// work area. None when the structure file is missing or unusable (DBE_STRUCT) or creation fails.
DbArea* DbCreateFrom(const std::string& path, const std::string& structurePath);
