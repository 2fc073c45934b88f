#include "dbengine/key_expression.h"

#include <cstring>

#include "dbengine/decimal_text.h"
#include "dbengine/error_codes.h"

std::vector<std::string> DbExpressionNames(const std::string& expression) {
  std::vector<std::string> names;
  std::string piece;
  for (char c : expression) {
    if (c == '+' || c == ' ') {
      if (!piece.empty()) names.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) names.push_back(piece);
  return names;
}

namespace {

// A date field always gives 8 key bytes, whatever length a foreign table gives it.
size_t KeyWidth(const DbField& field) { return field.type == 'D' ? 8 : field.length; }

}  // namespace

namespace {

// Adds one field to the key being parsed; false when the field cannot join this key.
bool AddField(DbKeyExpression& out, const DbField* field) {
  bool numericSoFar = out.keyType == kNdxNumericKey;
  bool first = out.fields.empty();
  switch (field->type) {
    case 'C':
    case 'D':
      if (numericSoFar) return false;
      out.keyLength = static_cast<uint16_t>(out.keyLength + KeyWidth(*field));
      break;
    case 'N':
      if (!first && !numericSoFar) return false;
      out.keyType = kNdxNumericKey;
      out.keyLength = 8;
      break;
    default: return false;
  }
  out.fields.push_back(field);
  return true;
}

// Every term between plus signs names something: "name+", "+name" and "name++id" are not
// expressions.
bool EveryTermNamed(const std::string& expression) {
  for (size_t start = 0;;) {
    size_t plus = expression.find('+', start);
    std::string term = expression.substr(start, plus == std::string::npos ? plus : plus - start);
    if (term.find_first_not_of(' ') == std::string::npos) return false;
    if (plus == std::string::npos) return true;
    start = plus + 1;
  }
}

bool ParseNames(const DbTable* table, const std::string& expression, DbKeyExpression& out) {
  if (expression.size() > kNdxMaxExpression || !EveryTermNamed(expression)) return false;
  for (const std::string& name : DbExpressionNames(expression)) {
    const DbField* field = DbfField(table, name.c_str());
    if (!field || !AddField(out, field)) return false;
  }
  // A key of no bytes (fields of length 0) would order nothing.
  return !out.fields.empty() && out.keyLength > 0 && out.keyLength <= kNdxMaxKeyLength;
}

}  // namespace

bool DbParseKeyExpression(
    const DbTable* table, const std::string& expression, DbKeyExpression& out) {
  out = DbKeyExpression{};
  if (ParseNames(table, expression, out)) return true;
  DbRaiseError(DbError::kKeyExpression);
  return false;
}

namespace {

// Puts a character or date field's part of the key at `at`; returns where the next part goes.
size_t AppendKeyPart(const DbTable* table, const DbField& field, uint8_t* key, size_t at) {
  size_t width = KeyWidth(field);
  std::memcpy(key + at, table->record.data() + field.offset, std::min<size_t>(width, field.length));
  return at + width;
}

}  // namespace

void DbEvaluateKey(const DbTable* table, const DbKeyExpression& expression, uint8_t* key) {
  std::memset(key, 0, kNdxMaxKeyLength);
  if (expression.keyType == kNdxNumericKey) {
    double sum = 0.0;
    for (const DbField* field : expression.fields)
      sum += DbDecimalValue(table->record.data() + field->offset, field->length);
    std::memcpy(key, &sum, sizeof sum);
    return;
  }
  size_t length = 0;
  for (const DbField* field : expression.fields) length = AppendKeyPart(table, *field, key, length);
}

bool DbBuildKey(const DbTable* table, const DbIndex* index, uint8_t* key) {
  std::memset(key, 0, kNdxMaxKeyLength);
  bool numeric = NdxKeyType(index) == kNdxNumericKey;
  double sum = 0.0;
  size_t length = 0;
  bool anyName = false;
  // The stored expression (at most 98 characters) is split in a local copy: this runs for
  // every record an append, replace or removal touches, so it allocates nothing.
  char text[kNdxMaxExpression + 1];
  const char* stored = reinterpret_cast<const char*>(index->header + 24);
  size_t textLength = strnlen(stored, kNdxMaxExpression);
  std::memcpy(text, stored, textLength);
  text[textLength] = '\0';
  char* rest = nullptr;
  for (char* name = strtok_r(text, "+ ", &rest); name; name = strtok_r(nullptr, "+ ", &rest)) {
    const DbField* field = DbfField(table, name);
    if (!field) return false;
    const uint8_t* data = table->record.data() + field->offset;
    if (numeric) {
      sum += DbDecimalValue(data, field->length);
    } else {
      if (length + KeyWidth(*field) > kNdxMaxKeyLength) return false;
      length = AppendKeyPart(table, *field, key, length);
    }
    anyName = true;
  }
  if (numeric) std::memcpy(key, &sum, sizeof sum);
  return anyName;
}
