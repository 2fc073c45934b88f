// Index key expressions: field names joined by '+' (blanks may stand around or instead of
// the '+'). Character (C) and date (D) fields concatenate into a character key; numeric (N)
// fields add up into a numeric key held as an 8-byte IEEE double. The two kinds never mix.
//
// Layer: sort, build, check, maintenance (dbengine/dbengine.h). Offers: key expressions and the
// keys of records. May use: the table and index files and everything below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbengine/index_file.h"
#include "dbengine/table_file.h"

struct DbKeyExpression {
  std::vector<const DbField*> fields;  // in expression order
  uint16_t keyType = kNdxCharacterKey;
  uint16_t keyLength = 0;
};

// Splits an expression into its field names (empty pieces dropped).
std::vector<std::string> DbExpressionNames(const std::string& expression);

// Parses the expression against the table's fields. False (and DBE_KEYEXPR raised) for an
// unknown name, a field type that makes no key, a mix of numeric and character fields, an
// expression without fields, or a key of no bytes or longer than 100 bytes.
bool DbParseKeyExpression(
    const DbTable* table, const std::string& expression, DbKeyExpression& out);

// Evaluates a parsed expression over the table's record buffer into key (100 bytes).
void DbEvaluateKey(const DbTable* table, const DbKeyExpression& expression, uint8_t* key);

// Evaluates the index's own expression over the table's record buffer into key (100 bytes,
// the unused end zeroed). False when a name is not a field of the table, or the key would not
// fit: the caller then leaves this index alone for this record.
bool DbBuildKey(const DbTable* table, const DbIndex* index, uint8_t* key);
