#include "tools/pavoweb/grade_admin.h"

#include <sys/stat.h>

#include "dbengine/dbengine.h"
#include "lesson/grade_table.h"
#include "lesson/trailing_spaces.h"
#include "platform/dos.h"
#include "platform/sjis.h"
#include "tools/pavoweb/class_list.h"
#include "tools/pavoweb/tar_archive.h"

namespace pavoweb {
namespace {

constexpr double kLockWaitSeconds = 5;

std::string GradeFile(const std::string& dir, const char* name) {
  const std::string path = dos::JoinPath(dir, name);
  const std::string existing = dos::FindExisting(path);
  return existing.empty() ? path : existing;
}

// The grade table open for one operation: errors of the engine become GradeTableError, a lock
// is waited for a few seconds at most. Empty (area() none) when the table does not exist.
class OpenTable {
 public:
  OpenTable(const std::string& dir, bool readOnly) {
    DbSetLockWait(kLockWaitSeconds);
    DbClearError();
    const std::string table = GradeFile(dir, "SEITODB.DBF");
    if (!dos::Exists(table)) return;
    errorsBefore_ = DbErrorCount();
    Guard("opened", [&] {
      area_ = readOnly ? DbOpen(table, DbOpenMode::kReadOnly)
                       : cai::GradeOpenTable(table, GradeFile(dir, "SEITODB.NDX"));
    });
    Check("opened");
    if (!cai::GradeHasLayout(area_)) {
      DbClose(area_);
      area_ = nullptr;
      throw GradeTableError("the grade table SEITODB.DBF is not one of the drill program's");
    }
  }
  ~OpenTable() {
    if (area_) DbClose(area_);
  }
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;

  DbArea* Area() const { return area_; }
  // Runs steps of the grade table's operations; the engine failure that ends one becomes
  // GradeTableError as Check makes it.
  template <typename Steps>
  void Guard(const char* what, Steps steps) {
    try {
      steps();
    } catch (const cai::GradeDatabaseError&) {
      Check(what);
      throw;
    }
  }
  // Throws when the engine reported an error since the table was opened.
  void Check(const char* what) {
    if (DbErrorCount() == errorsBefore_ && (area_ || !what)) return;
    const DbError code = DbLastError();
    if (area_) DbClose(area_);
    area_ = nullptr;
    throw GradeTableError(
        std::string("the grade table could not be ") + what + " (" + DbErrorName(code) +
        (code == DbError::kLocked ? ": a drill program is writing; try again" : "") + ")");
  }

 private:
  DbArea* area_ = nullptr;
  unsigned errorsBefore_ = 0;
};

// The student's records in index order (the caller holds a lock), matched as the grade table
// matches names: with their padding trimmed.
std::vector<cai::GradeRecord> RecordsNamed(DbArea* area, const std::string& name) {
  const std::string wanted = cai::WithoutPadding(GradeTableName(name));
  std::vector<cai::GradeRecord> records;
  cai::GradeForEach(area, [&](const cai::GradeRecord& r) {
    if (cai::WithoutPadding(r.Name()) == wanted) records.push_back(r);
  });
  return records;
}

std::string Utf8Name(const std::string& sjisName) {
  return pf::SjisToUtf8(cai::WithoutPadding(sjisName));
}

std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (!ReadFileContents(path, bytes)) throw GradeTableError("the file " + path + " cannot be read");
  return bytes;
}

std::time_t Modified(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

}  // namespace

std::vector<cai::GradeRecord> StudentRecords(const std::string& dir, const std::string& name) {
  OpenTable table(dir, false);
  if (!table.Area()) return {};
  std::vector<cai::GradeRecord> records;
  table.Guard("read", [&] {
    DbLock shared(table.Area(), DbLockMode::kShared);
    if (shared.Held()) records = RecordsNamed(table.Area(), name);
  });
  table.Check("read");
  return records;
}

std::vector<std::string> GradeTableStudents(const std::string& dir) {
  OpenTable table(dir, true);
  if (!table.Area()) return {};
  std::vector<std::string> names;
  table.Guard("read", [&] {
    DbLock shared(table.Area(), DbLockMode::kShared);
    if (shared.Held())
      cai::GradeForEach(table.Area(), [&](const cai::GradeRecord& r) {
        if (names.empty() || names.back() != Utf8Name(r.Name()))
          names.push_back(Utf8Name(r.Name()));
      });
  });
  table.Check("read");
  return names;
}

int RemoveStudentRecords(const std::string& dir, const std::string& name) {
  OpenTable table(dir, false);
  if (!table.Area()) return 0;
  int removed = 0;
  table.Guard("changed", [&] {
    DbLock exclusive(table.Area(), DbLockMode::kExclusive);
    if (exclusive.Held()) removed = cai::GradeRemoveStudent(table.Area(), GradeTableName(name));
  });
  table.Check("changed");
  return removed;
}

int RenameStudentRecords(const std::string& dir, const std::string& from, const std::string& to) {
  OpenTable table(dir, false);
  if (!table.Area()) return 0;
  std::vector<cai::GradeRecord> records;
  table.Guard("changed", [&] {
    DbLock exclusive(table.Area(), DbLockMode::kExclusive);
    if (exclusive.Held()) {
      if (!RecordsNamed(table.Area(), to).empty())
        throw GradeTableError("the grade table already holds records of \"" + to + "\"");
      records = RecordsNamed(table.Area(), from);
      for (cai::GradeRecord record : records) {
        record.SetName(GradeTableName(to));
        cai::GradeAppend(table.Area(), record);
      }
      DbCommit(table.Area());  // the copies on disk before the originals go
      cai::GradeRemoveStudent(table.Area(), GradeTableName(from));
    }
  });
  table.Check("changed");
  return static_cast<int>(records.size());
}

std::string GradeTableArchive(const std::string& dir) {
  OpenTable table(dir, true);
  if (!table.Area())
    throw GradeTableError("there is no grade table yet (no lesson has been recorded)");
  TarArchive archive;
  bool held = false;
  {
    DbLock shared(table.Area(), DbLockMode::kShared);
    held = shared.Held();
    for (const char* name : {"SEITODB.DBF", "SEITODB.NDX"}) {
      const std::string path = GradeFile(dir, name);
      if (held && dos::Exists(path)) archive.Add(name, FileBytes(path), Modified(path));
    }
  }
  table.Check("locked");
  if (!held) throw GradeTableError("the grade table could not be locked for reading");
  return archive.Finish();
}

}  // namespace pavoweb
