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

std::optional<GradeLayout> LayoutOf(DbArea* area) { return GradeLayout::Of(DbTableOf(area)); }

// The engine failures of one operation: after each engine step, the first failure recorded
// but a missing file ends the operation.
class EngineSteps {
 public:
  void Check() {
    for (const DbFailure& failure : failures_.Take())
      if (failure.code != DbError::kNoFile) throw GradeDatabaseError(failure.code);
  }
  // The lock an operation holds; a lock not had ends the operation.
  void CheckHeld(const DbLock& lock) {
    Check();
    if (!lock.Held()) throw GradeDatabaseError(DbLastError());
  }

 private:
  DbErrorScope failures_;
};

GradeRecord CurrentRecord(DbArea* area, const GradeLayout& layout, EngineSteps& steps) {
  std::vector<uint8_t> data(layout.DataBytes());
  DbGet(area, data.data());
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
    DbGoTop(area);
  else
    DbSeek(area, KeyBytes(start), start.size());
  for (steps.Check(); !DbEof(area) && !DbBof(area); DbSkip(area, 1), steps.Check()) {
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
std::vector<CourseRecord> CourseRecords(DbArea* area, const GradeLayout& layout,
    std::string_view name, std::string_view id, EngineSteps& steps) {
  std::vector<CourseRecord> records;
  std::string course = WithoutPadding(id);
  WalkStudent(area, layout, name, steps, [&](const GradeRecord& r) {
    if (WithoutPadding(r.Id()) == course) records.push_back({r, DbRecNo(area)});
    return false;
  });
  // Records of one student padded in different ways lie apart in the index: order by time.
  std::stable_sort(
      records.begin(), records.end(), [](const CourseRecord& a, const CourseRecord& b) {
        return std::make_pair(a.record.Date(), a.record.StartTime()) <
               std::make_pair(b.record.Date(), b.record.StartTime());
      });
  return records;
}

}  // namespace

GradeDatabaseError::GradeDatabaseError(DbError code)
    : std::runtime_error(std::string("grade database: engine error ") + DbErrorName(code)),
      code_(code) {}

bool GradeHasLayout(DbArea* area) { return LayoutOf(area).has_value(); }

DbArea* GradeOpenTable(
    const std::string& tablePath, const std::string& indexPath, GradeLayoutProblem* refused) {
  EngineSteps steps;
  DbArea* area = DbUse(tablePath);
  steps.Check();  // a table that is there but cannot be read is never made anew
  if (!area) {
    const auto& fields = GradeTableFields();
    area = DbCreatePair(tablePath, fields.data(), static_cast<int>(fields.size()), indexPath,
        kKeyExpression, false);
    steps.Check();
    return area;
  }
  // A table that cannot hold grade records is closed untouched: no index is built for it.
  if (!GradeLayout::Of(DbTableOf(area), refused)) {
    DbClose(area);
    return nullptr;
  }
  if (DbUseIndex(area, indexPath, kKeyExpression, false) == 0) {
    DbClose(area);
    steps.Check();
    return nullptr;
  }
  steps.Check();
  return area;
}

std::vector<GradeRecord> GradeOfCourse(
    DbArea* area, const std::string& name, const std::string& id) {
  EngineSteps steps;
  DbLock shared(area, DbLockMode::kShared);
  steps.CheckHeld(shared);
  std::optional<GradeLayout> layout = LayoutOf(area);
  std::vector<GradeRecord> records;
  if (!layout) return records;
  for (CourseRecord& r : CourseRecords(area, *layout, name, id, steps)) records.push_back(r.record);
  return records;
}

std::vector<GradeRecord> GradeLatestOfCourse(
    DbArea* area, const std::string& name, const std::string& id) {
  std::vector<GradeRecord> records = GradeOfCourse(area, name, id);
  if (records.size() > kMaxRecordsPerCourse)
    records.erase(records.begin(), records.end() - kMaxRecordsPerCourse);
  return records;
}

void GradeAppend(DbArea* area, const GradeRecord& record) {
  // One write: both changes are on disk when the lock is let go.
  EngineSteps steps;
  DbLock exclusive(area, DbLockMode::kExclusive);
  steps.CheckHeld(exclusive);
  std::optional<GradeLayout> layout = LayoutOf(area);
  if (!layout) return;
  std::vector<uint8_t> data(layout->DataBytes());
  layout->Write(record, data.data());
  DbAppend(area, data.data());
  steps.Check();
  std::vector<CourseRecord> course =
      CourseRecords(area, *layout, record.Name(), record.Id(), steps);
  if (course.size() <= kMaxRecordsPerCourse) return;
  uint32_t oldest = course.front().recno;
  if (WalkStudent(area, *layout, record.Name(), steps,
          [&](const GradeRecord&) { return DbRecNo(area) == oldest; }))
    DbRemove(area);
  steps.Check();
}

int GradeRemoveStudent(DbArea* area, const std::string& name) {
  EngineSteps steps;
  DbLock exclusive(area, DbLockMode::kExclusive);
  steps.CheckHeld(exclusive);
  std::optional<GradeLayout> layout = LayoutOf(area);
  if (!layout) return 0;
  int count = 0;
  WalkStudent(area, *layout, name, steps, [&](const GradeRecord&) { return ++count, false; });
  // Each removal moves the table's last record into the freed place: walk again every time.
  for (int i = 0; i < count; ++i) {
    if (!WalkStudent(area, *layout, name, steps, [](const GradeRecord&) { return true; })) break;
    DbRemove(area);
    steps.Check();
  }
  return count;
}

void GradeForEach(DbArea* area, const std::function<void(const GradeRecord&)>& visit) {
  EngineSteps steps;
  DbLock shared(area, DbLockMode::kShared);
  steps.CheckHeld(shared);
  std::optional<GradeLayout> layout = LayoutOf(area);
  if (!layout) return;
  std::vector<uint8_t> data(layout->DataBytes());
  for (DbGoTop(area), steps.Check(); !DbEof(area) && !DbBof(area); DbSkip(area, 1), steps.Check()) {
    DbGet(area, data.data());
    steps.Check();
    visit(layout->Read(data.data()));
  }
}

}  // namespace cai
