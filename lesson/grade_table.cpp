#include "lesson/grade_table.h"

#include <algorithm>

#include "dbengine/dbengine.h"
#include "lesson/trailing_spaces.h"

namespace cai {
namespace {

constexpr const char* kKeyExpression = "name+id+date+stime";

const uint8_t* KeyBytes(const std::string& key) {
  return reinterpret_cast<const uint8_t*>(key.data());
}

std::optional<GradeLayout> LayoutOf(DbArea* area) { return GradeLayout::Of(Db_Table(area)); }

// The engine failures of one operation: after each engine step, the first failure recorded
// but a missing file ends the operation.
class EngineSteps {
 public:
  void Check() {
    for (const DbFailure& failure : failures_.take())
      if (failure.code != DbError::NoFile) throw GradeDatabaseError(failure.code);
  }
  // The lock an operation holds; a lock not had ends the operation.
  void CheckHeld(const DbLock& lock) {
    Check();
    if (!lock.held()) throw GradeDatabaseError(Db_LastError());
  }

 private:
  DbErrorScope failures_;
};

GradeRecord CurrentRecord(DbArea* area, const GradeLayout& layout, EngineSteps& steps) {
  std::vector<uint8_t> data(layout.DataBytes());
  Db_Get(area, data.data());
  steps.Check();
  return layout.Read(data.data());
}


// Walks the student's records in index order until `stop` says so (true: the walk stopped on
// that record, which is then the current one). Every key of the student begins with the name as
// the table holds it, so the walk begins at the first such key and ends where they no longer
// do; a record whose name is longer and only begins the same is passed over. The names compare
// with their padding trimmed: records padded with spaces, with zero bytes or in this system's
// form are all the student's.
bool WalkStudent(DbArea* area, const GradeLayout& layout, std::string_view name, EngineSteps& steps,
                 const std::function<bool(const GradeRecord&)>& stop) {
  std::string start = layout.NameAsRead(name);
  if (start.empty())
    Db_GoTop(area);
  else
    Db_Seek(area, KeyBytes(start), start.size());
  for (steps.Check(); !Db_Eof(area) && !Db_Bof(area); Db_Skip(area, 1), steps.Check()) {
    GradeRecord record = CurrentRecord(area, layout, steps);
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
std::vector<CourseRecord> CourseRecords(DbArea* area, const GradeLayout& layout, std::string_view name,
                                        std::string_view id, EngineSteps& steps) {
  std::vector<CourseRecord> records;
  std::string course = WithoutPadding(id);
  WalkStudent(area, layout, name, steps, [&](const GradeRecord& r) {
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

GradeDatabaseError::GradeDatabaseError(DbError code)
    : std::runtime_error(std::string("grade database: engine error ") + Db_ErrorName(code)), code_(code) {}

bool Grade_HasLayout(DbArea* area) { return LayoutOf(area).has_value(); }

DbArea* Grade_OpenTable(const std::string& tablePath, const std::string& indexPath,
                        GradeLayoutProblem* refused) {
  EngineSteps steps;
  DbArea* area = Db_Use(tablePath);
  steps.Check();  // a table that is there but cannot be read is never made anew
  if (!area) {
    const auto& fields = GradeTableFields();
    area = Db_CreatePair(tablePath, fields.data(), static_cast<int>(fields.size()), indexPath,
                         kKeyExpression, false);
    steps.Check();
    return area;
  }
  // A table that cannot hold grade records is closed untouched: no index is built for it.
  if (!GradeLayout::Of(Db_Table(area), refused)) {
    Db_Close(area);
    return nullptr;
  }
  if (Db_UseIndex(area, indexPath, kKeyExpression, false) == 0) {
    Db_Close(area);
    steps.Check();
    return nullptr;
  }
  steps.Check();
  return area;
}

std::vector<GradeRecord> Grade_OfCourse(DbArea* area, const std::string& name, const std::string& id) {
  EngineSteps steps;
  DbLock shared(area, DbLockMode::Shared);
  steps.CheckHeld(shared);
  std::optional<GradeLayout> layout = LayoutOf(area);
  std::vector<GradeRecord> records;
  if (!layout) return records;
  for (CourseRecord& r : CourseRecords(area, *layout, name, id, steps)) records.push_back(r.record);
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
  EngineSteps steps;
  DbLock exclusive(area, DbLockMode::Exclusive);
  steps.CheckHeld(exclusive);
  std::optional<GradeLayout> layout = LayoutOf(area);
  if (!layout) return;
  std::vector<uint8_t> data(layout->DataBytes());
  layout->Write(record, data.data());
  Db_Append(area, data.data());
  steps.Check();
  std::vector<CourseRecord> course = CourseRecords(area, *layout, record.Name(), record.Id(), steps);
  if (course.size() <= kMaxRecordsPerCourse) return;
  uint32_t oldest = course.front().recno;
  if (WalkStudent(area, *layout, record.Name(), steps, [&](const GradeRecord&) { return Db_RecNo(area) == oldest; }))
    Db_Remove(area);
  steps.Check();
}

int Grade_RemoveStudent(DbArea* area, const std::string& name) {
  EngineSteps steps;
  DbLock exclusive(area, DbLockMode::Exclusive);
  steps.CheckHeld(exclusive);
  std::optional<GradeLayout> layout = LayoutOf(area);
  if (!layout) return 0;
  int count = 0;
  WalkStudent(area, *layout, name, steps, [&](const GradeRecord&) { return ++count, false; });
  // Each removal moves the table's last record into the freed place: walk again every time.
  for (int i = 0; i < count; ++i) {
    if (!WalkStudent(area, *layout, name, steps, [](const GradeRecord&) { return true; })) break;
    Db_Remove(area);
    steps.Check();
  }
  return count;
}

void Grade_ForEach(DbArea* area, const std::function<void(const GradeRecord&)>& visit) {
  EngineSteps steps;
  DbLock shared(area, DbLockMode::Shared);
  steps.CheckHeld(shared);
  std::optional<GradeLayout> layout = LayoutOf(area);
  if (!layout) return;
  std::vector<uint8_t> data(layout->DataBytes());
  for (Db_GoTop(area), steps.Check(); !Db_Eof(area) && !Db_Bof(area); Db_Skip(area, 1), steps.Check()) {
    Db_Get(area, data.data());
    steps.Check();
    visit(layout->Read(data.data()));
  }
}

}  // namespace cai
