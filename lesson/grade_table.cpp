#include "lesson/grade_table.h"

#include <algorithm>

#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"
#include "lesson/trailing_spaces.h"

namespace cai {
namespace {

constexpr const char* kKeyExpression = "name+id+date+stime";

const uint8_t* KeyBytes(const std::string& key) {
  return reinterpret_cast<const uint8_t*>(key.data());
}

std::optional<GradeLayout> LayoutOf(DbArea* area) { return GradeLayout::Of(Db_Table(area)); }

GradeRecord CurrentRecord(DbArea* area, const GradeLayout& layout) {
  std::vector<uint8_t> data(layout.DataBytes());
  Db_Get(area, data.data());
  return layout.Read(data.data());
}

// Walks the student's records in index order until `stop` says so (true: the walk stopped on
// that record, which is then the current one). Every key of the student begins with the name as
// the table holds it, so the walk begins at the first such key and ends where they no longer
// do; a record whose name is longer and only begins the same is passed over. The names compare
// with their padding trimmed: records padded with spaces, with zero bytes or in this system's
// form are all the student's.
bool WalkStudent(DbArea* area, const GradeLayout& layout, std::string_view name,
                 const std::function<bool(const GradeRecord&)>& stop) {
  std::string start = layout.NameAsRead(name);
  if (start.empty())
    Db_GoTop(area);
  else
    Db_Seek(area, KeyBytes(start), start.size());
  for (; !Db_Eof(area) && !Db_Bof(area); Db_Skip(area, 1)) {
    GradeRecord record = CurrentRecord(area, layout);
    std::string recordName = WithoutPadding(record.Name());
    if (recordName.compare(0, start.size(), start) != 0) return false;
    if (recordName == start && stop(record)) return true;
  }
  return false;
}

// The records of the student and course, oldest first, each with its record number.
struct CourseRecord {
  GradeRecord record;
  uint32_t recno;
};
std::vector<CourseRecord> CourseRecords(DbArea* area, const GradeLayout& layout,
                                        std::string_view name, std::string_view id) {
  std::vector<CourseRecord> records;
  std::string course = WithoutPadding(id);
  WalkStudent(area, layout, name, [&](const GradeRecord& r) {
    if (WithoutPadding(r.Id()) == course) records.push_back({r, Db_RecNo(area)});
    return false;
  });
  // Records of one student padded in different ways lie apart in the index: order by time.
  std::stable_sort(records.begin(), records.end(), [](const CourseRecord& a, const CourseRecord& b) {
    return std::make_pair(a.record.Date(), a.record.StartTime()) <
           std::make_pair(b.record.Date(), b.record.StartTime());
  });
  return records;
}

}  // namespace

bool Grade_HasLayout(DbArea* area) { return LayoutOf(area).has_value(); }

DbArea* Grade_OpenTable(const std::string& tablePath, const std::string& indexPath,
                        GradeLayoutProblem* refused) {
  DbArea* area = Db_Use(tablePath);
  if (!area) {
    const auto& fields = GradeTableFields();
    return Db_CreatePair(tablePath, fields.data(), static_cast<int>(fields.size()), indexPath,
                         kKeyExpression, false);
  }
  // A table that cannot hold grade records is closed untouched: no index is built for it.
  if (!GradeLayout::Of(Db_Table(area), refused)) {
    Db_Close(area);
    return nullptr;
  }
  if (Db_UseIndex(area, indexPath, kKeyExpression, false) == 0) {
    Db_Close(area);
    return nullptr;
  }
  return area;
}

std::vector<GradeRecord> Grade_OfCourse(DbArea* area, const std::string& name, const std::string& id) {
  DbLock shared(area, DbLockMode::Shared);
  std::optional<GradeLayout> layout = LayoutOf(area);
  std::vector<GradeRecord> records;
  if (!shared.held() || !layout) return records;
  for (CourseRecord& r : CourseRecords(area, *layout, name, id)) records.push_back(r.record);
  return records;
}

std::vector<GradeRecord> Grade_LatestOfCourse(DbArea* area, const std::string& name,
                                              const std::string& id) {
  std::vector<GradeRecord> records = Grade_OfCourse(area, name, id);
  if (records.size() > kMaxRecordsPerCourse)
    records.erase(records.begin(), records.end() - kMaxRecordsPerCourse);
  return records;
}

void Grade_Append(DbArea* area, const GradeRecord& record) {
  // One write: both changes are on disk when the lock is let go.
  DbLock exclusive(area, DbLockMode::Exclusive);
  std::optional<GradeLayout> layout = LayoutOf(area);
  if (!exclusive.held() || !layout) return;
  std::vector<uint8_t> data(layout->DataBytes());
  layout->Write(record, data.data());
  Db_Append(area, data.data());
  std::vector<CourseRecord> course = CourseRecords(area, *layout, record.Name(), record.Id());
  if (course.size() <= kMaxRecordsPerCourse) return;
  uint32_t oldest = course.front().recno;
  if (WalkStudent(area, *layout, record.Name(), [&](const GradeRecord&) { return Db_RecNo(area) == oldest; }))
    Db_Remove(area);
}

int Grade_RemoveStudent(DbArea* area, const std::string& name) {
  DbLock exclusive(area, DbLockMode::Exclusive);
  std::optional<GradeLayout> layout = LayoutOf(area);
  if (!exclusive.held() || !layout) return 0;
  int count = 0;
  WalkStudent(area, *layout, name, [&](const GradeRecord&) { return ++count, false; });
  // Each removal moves the table's last record into the freed place: walk again every time.
  for (int i = 0; i < count; ++i) {
    if (!WalkStudent(area, *layout, name, [](const GradeRecord&) { return true; })) break;
    Db_Remove(area);
  }
  return count;
}

void Grade_ForEach(DbArea* area, const std::function<void(const GradeRecord&)>& visit) {
  DbLock shared(area, DbLockMode::Shared);
  std::optional<GradeLayout> layout = LayoutOf(area);
  if (!shared.held() || !layout) return;
  std::vector<uint8_t> data(layout->DataBytes());
  for (Db_GoTop(area); !Db_Eof(area) && !Db_Bof(area); Db_Skip(area, 1)) {
    Db_Get(area, data.data());
    visit(layout->Read(data.data()));
  }
}

}  // namespace cai
