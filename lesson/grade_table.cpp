#include "lesson/grade_table.h"

#include <algorithm>

#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"

namespace cai {
namespace {

constexpr const char* kKeyExpression = "name+id+date+stime";

// The six character fields of the record image, in order.
constexpr DbFieldSpec kGradeFields[] = {
    {"name", 'C', 31, 0},  {"id", 'C', 3, 0},    {"date", 'C', 11, 0},
    {"stime", 'C', 9, 0},  {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0},
};

const uint8_t* KeyBytes(const std::string& key) {
  return reinterpret_cast<const uint8_t*>(key.data());
}

GradeRecord CurrentRecord(DbArea* area) {
  GradeRecord record;
  Db_Get(area, record.Bytes().data());
  return record;
}

}  // namespace

// A table written by other tools may have a different record length: such a table is not ours
// to read or write through the record image.
bool Grade_HasLayout(DbArea* area) { return Db_RecLen(area) == GradeRecord::kImageBytes + 1; }

DbArea* Grade_OpenTable(const std::string& tablePath, const std::string& indexPath) {
  DbArea* area = Db_Use(tablePath);
  if (!area)
    return Db_CreatePair(tablePath, kGradeFields, static_cast<int>(std::size(kGradeFields)),
                         indexPath, kKeyExpression, false);
  if (!Grade_HasLayout(area)) {
    // Reported as a bad table file; the drill program's handler does not come back.
    Db_RaiseError(DBE_READ);
    Db_Close(area);
    return nullptr;
  }
  if (Db_UseIndex(area, indexPath, kKeyExpression, false) == 0) {
    Db_Close(area);
    return nullptr;
  }
  return area;
}

std::vector<GradeRecord> Grade_Matching(DbArea* area, const std::string& keyPrefix) {
  DbLock shared(area, DbLockMode::Shared);
  std::vector<GradeRecord> records;
  if (!shared.held()) return records;
  uint32_t count = Db_Count(area, KeyBytes(keyPrefix), keyPrefix.size());
  if (count == 0) return records;
  Db_Seek(area, KeyBytes(keyPrefix), keyPrefix.size());
  for (uint32_t i = 0; i < count && !Db_Eof(area); ++i) {
    records.push_back(CurrentRecord(area));
    Db_Skip(area, 1);
  }
  return records;
}

std::vector<GradeRecord> Grade_LatestOfCourse(DbArea* area, const std::string& name,
                                              const std::string& id) {
  std::vector<GradeRecord> records = Grade_Matching(area, GradeRecord::CourseKey(name, id));
  if (records.size() > kMaxRecordsPerCourse)
    records.erase(records.begin(), records.end() - kMaxRecordsPerCourse);
  return records;
}

void Grade_Append(DbArea* area, const GradeRecord& record) {
  // One write: both changes are on disk when the lock is let go.
  DbLock exclusive(area, DbLockMode::Exclusive);
  if (!exclusive.held()) return;
  Db_Append(area, record.Bytes().data());
  std::string key = GradeRecord::CourseKey(record.Name(), record.Id());
  if (Db_Count(area, KeyBytes(key), key.size()) <= kMaxRecordsPerCourse) return;
  Db_Seek(area, KeyBytes(key), key.size());
  CurrentRecord(area);
  Db_Remove(area);
}

int Grade_RemoveStudent(DbArea* area, const std::string& name) {
  DbLock exclusive(area, DbLockMode::Exclusive);
  if (!exclusive.held()) return 0;
  std::string key = GradeRecord::StudentKey(name);
  uint32_t count = Db_Count(area, KeyBytes(key), key.size());
  // Each removal moves the table's last record into the freed place: seek again every time.
  for (uint32_t i = 0; i < count; ++i) {
    Db_Seek(area, KeyBytes(key), key.size());
    if (Db_Eof(area)) break;
    CurrentRecord(area);
    Db_Remove(area);
  }
  return static_cast<int>(count);
}

void Grade_ForEach(DbArea* area, const std::function<void(const GradeRecord&)>& visit) {
  DbLock shared(area, DbLockMode::Shared);
  if (!shared.held()) return;
  for (Db_GoTop(area); !Db_Eof(area) && !Db_Bof(area); Db_Skip(area, 1))
    visit(CurrentRecord(area));
}

}  // namespace cai
