#include "tools/pavoreport/grade_source.h"

#include <algorithm>
#include <cstring>

#include "dbengine/dbengine.h"
#include "lesson/grade_layout.h"
#include "lesson/grade_table.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "tools/pavoreport/report_error.h"

namespace report {
namespace {

// The grade file of the directory under the name it has there, else the standard name.
std::string GradeFilePath(const std::string& dir, const std::string& name) {
  std::string path = dos::JoinPath(dir, name);
  std::string existing = dos::FindExisting(path);
  return existing.empty() ? path : existing;
}

// The engine errors of one reading; First() is the first of them (None while there is none).
class EngineErrors {
 public:
  EngineErrors() { DbClearError(); }
  void Note(DbError code) {
    if (first_ == DbError::kNone) first_ = code;
  }
  DbError First() {
    for (const DbFailure& failure : recorded_.Take()) Note(failure.code);
    return first_;
  }

 private:
  DbErrorScope recorded_;
  DbError first_ = DbError::kNone;
};

// Closes the work area when the reading ends, by whatever way.
struct AreaCloser {
  DbArea* area;
  ~AreaCloser() {
    if (area) DbClose(area);
  }
};

std::string EngineError(DbError code) {
  return "engine error " + std::to_string(DbErrorNumber(code)) + " " + DbErrorName(code);
}

bool KeyOrder(const cai::GradeRecord& a, const cai::GradeRecord& b) {
  constexpr size_t kKeyBytes = 54;  // name + id + date + stime
  return std::memcmp(a.Bytes().data(), b.Bytes().data(), kKeyBytes) < 0;
}

}  // namespace

GradeTableContents ReadGradeTable(const std::string& dir) {
  const std::string tablePath = GradeFilePath(dir, "SEITODB.DBF");
  if (!dos::Exists(tablePath))
    throw ReportError(dir + ": no grade table SEITODB.DBF (no lesson has been recorded there)");

  EngineErrors errors;
  AreaCloser closer{DbOpen(tablePath, DbOpenMode::kReadOnly)};
  DbArea* area = closer.area;
  if (!area)
    throw ReportError(
        tablePath + ": the grade table cannot be opened (" + EngineError(errors.First()) + ")");
  cai::GradeLayoutProblem problem;
  if (!cai::GradeLayout::Of(DbTableOf(area), &problem))
    throw ReportError(tablePath + ": " + pf::SjisToUtf8(cai::GradeLayoutMessage(problem)) +
                      " (not a grade table: its " + problem.field + " field is " +
                      (problem.missing ? "missing" : "of another type") + ")");

  GradeTableContents contents;
  {
    DbLock shared(area, DbLockMode::kShared);
    if (!shared.Held())
      throw ReportError(tablePath + ": the grade table cannot be locked for reading (" +
                        EngineError(errors.First()) + ")");
    contents.records.reserve(DbRecCount(area));
    errors.First();  // the errors before the walk come first
    try {
      cai::GradeForEach(area, [&](const cai::GradeRecord& r) {
        if (DbDeleted(area) == 1)
          ++contents.deleted;
        else
          contents.records.push_back(r);
      });
    } catch (const cai::GradeDatabaseError& failure) {
      errors.Note(failure.Code());
    }
  }
  if (errors.First() != DbError::kNone)
    throw ReportError(tablePath + ": the grade table is damaged (" + EngineError(errors.First()) +
                      "); dbftool check tells more");
  std::stable_sort(contents.records.begin(), contents.records.end(), KeyOrder);
  contents.notes = DbRepairs(area);
  return contents;
}

}  // namespace report
