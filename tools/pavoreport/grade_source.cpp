#include "tools/pavoreport/grade_source.h"

#include <algorithm>
#include <cstring>

#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"
#include "lesson/grade_table.h"
#include "platform/dos.h"
#include "tools/pavoreport/report_error.h"

namespace report {
namespace {

// The grade file of the directory under the name it has there, else the standard name.
std::string GradeFilePath(const std::string& dir, const std::string& name) {
  std::string path = dos::JoinPath(dir, name);
  std::string existing = dos::FindExisting(path);
  return existing.empty() ? path : existing;
}

// While it lives, engine errors are collected instead of reported.
class EngineErrors {
 public:
  EngineErrors() {
    Db_ClearError();
    Db_SetErrorHandler([this](int code) {
      if (first_ == 0) first_ = code;
    });
  }
  ~EngineErrors() { Db_SetErrorHandler({}); }
  EngineErrors(const EngineErrors&) = delete;
  EngineErrors& operator=(const EngineErrors&) = delete;
  int First() const { return first_; }

 private:
  int first_ = 0;
};

// Closes the work area when the reading ends, by whatever way.
struct AreaCloser {
  DbArea* area;
  ~AreaCloser() {
    if (area) Db_Close(area);
  }
};

std::string EngineError(int code) {
  return "engine error " + std::to_string(code) + " " + Db_ErrorName(code);
}

bool KeyOrder(const cai::GradeRecord& a, const cai::GradeRecord& b) {
  constexpr size_t kKeyBytes = 54;  // name + id + date + stime
  return std::memcmp(a.Bytes().data(), b.Bytes().data(), kKeyBytes) < 0;
}

}  // namespace

GradeTableContents ReadGradeTable(const std::string& dir) {
  const std::string tablePath = GradeFilePath(dir, "SEITODB.DBF");
  const std::string indexPath = GradeFilePath(dir, "SEITODB.NDX");
  if (!dos::Exists(tablePath))
    throw ReportError(dir + ": no grade table SEITODB.DBF (no lesson has been recorded there)");

  EngineErrors errors;
  AreaCloser closer{Db_Open(tablePath, DbOpenMode::ReadOnly)};
  DbArea* area = closer.area;
  if (!area) throw ReportError(tablePath + ": the grade table cannot be opened (" +
                               EngineError(errors.First()) + ")");
  if (!cai::Grade_HasLayout(area))
    throw ReportError(tablePath + ": not a grade table (its records are not those of SEITODB.DBF)");

  GradeTableContents contents;
  contents.withoutIndex = !dos::Exists(indexPath);
  if (!contents.withoutIndex && Db_SetIndex(area, indexPath) == 0)
    throw ReportError(indexPath + ": the index cannot be read (" + EngineError(errors.First()) +
                      "); dbftool check tells more");
  DbLock shared(area, DbLockMode::Shared);
  if (!shared.held())
    throw ReportError(tablePath + ": the grade table cannot be locked for reading (" +
                      EngineError(errors.First()) + ")");
  auto readAll = [&] {
    contents.records.clear();
    contents.records.reserve(Db_RecCount(area));
    cai::Grade_ForEach(area, [&](const cai::GradeRecord& r) { contents.records.push_back(r); });
  };
  readAll();
  if (!contents.withoutIndex && contents.records.size() != Db_RecCount(area)) {
    contents.notes.push_back(indexPath + ": does not hold every record of the table once (" +
                             std::to_string(contents.records.size()) + " of " +
                             std::to_string(Db_RecCount(area)) + "); read in table order");
    contents.withoutIndex = true;
    Db_SetOrder(area, 0);
    readAll();
  }
  if (errors.First() != 0)
    throw ReportError(tablePath + ": the grade table is damaged (" + EngineError(errors.First()) +
                      "); dbftool check tells more");
  if (contents.withoutIndex)
    std::stable_sort(contents.records.begin(), contents.records.end(), KeyOrder);
  for (const std::string& repair : Db_Repairs(area)) contents.notes.push_back(repair);
  return contents;
}

}  // namespace report
