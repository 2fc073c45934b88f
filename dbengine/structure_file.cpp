#include "dbengine/structure_file.h"

#include <cstring>
#include <vector>

#include "dbengine/decimal_text.h"
#include "dbengine/error_codes.h"
#include "dbengine/table_file.h"
#include "dbengine/work_area.h"

namespace {

struct StructureFields {
  const DbField* name;
  const DbField* type;
  const DbField* length;
  const DbField* decimals;
};

bool FindStructureFields(const DbTable* structure, StructureFields& out) {
  out.name = DbfField(structure, "FIELD_NAME");
  out.type = DbfField(structure, "FIELD_TYPE");
  out.length = DbfField(structure, "FIELD_LEN");
  out.decimals = DbfField(structure, "FIELD_DEC");
  return out.name && out.type && out.length && out.decimals;
}

// Reads the structure record in the buffer into a field description. A length outside 1-255
// or an empty name cannot make a usable table, so such a record is refused.
bool ReadFieldSpec(const DbTable* structure, const StructureFields& f, DbFieldSpec& fieldSpec) {
  const uint8_t* rec = structure->record.data();
  fieldSpec = DbFieldSpec{};
  for (size_t i = 0; i < 10 && i < f.name->length; ++i) {
    char c = static_cast<char>(rec[f.name->offset + i]);
    if (c == ' ' || c == '\0') break;
    fieldSpec.name[i] = c;
  }
  fieldSpec.type = f.type->length > 0 ? static_cast<char>(rec[f.type->offset]) : ' ';
  long length = DbDecimalInteger(rec + f.length->offset, f.length->length);
  long decimals = DbDecimalInteger(rec + f.decimals->offset, f.decimals->length);
  fieldSpec.length = static_cast<uint8_t>(length);
  fieldSpec.decimals = static_cast<uint8_t>(decimals);
  return fieldSpec.name[0] != '\0' && length >= 1 && length <= 255 && decimals >= 0 &&
         decimals <= 255;
}

bool ReadSpecs(DbTable* structure, std::vector<DbFieldSpec>& fieldSpecs) {
  StructureFields fields{};
  if (!FindStructureFields(structure, fields)) return false;
  uint32_t count = DbfRecCount(structure);
  for (uint32_t r = 1; r <= count; ++r) {
    DbfRead(structure, r);
    DbFieldSpec fieldSpec{};
    if (structure->cachedRecord != r || !ReadFieldSpec(structure, fields, fieldSpec)) return false;
    fieldSpecs.push_back(fieldSpec);
  }
  return true;
}

}  // namespace

DbArea* DbCreateFrom(const std::string& path, const std::string& structurePath) {
  DbTable* structure = DbfOpen(structurePath);
  if (!structure) return nullptr;
  std::vector<DbFieldSpec> fieldSpecs;
  bool usable = ReadSpecs(structure, fieldSpecs);
  DbfClose(structure);
  if (!usable) {
    DbRaiseError(DbError::kStructure);
    return nullptr;
  }
  return DbCreate(path, fieldSpecs.data(), static_cast<int>(fieldSpecs.size()));
}
