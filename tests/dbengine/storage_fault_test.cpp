// Storage faults on every path that writes the grade pair: the first start (table and index
// created), the drill program's record that removes the oldest of five, and dbftool's append,
// remove, pack and reindex. Each runs as a program of its own under the fault library
// (faults/fault_shim.cpp), which makes its N-th write, fsync, rename, ftruncate or open fail
// with ENOSPC or EIO, or kills it there, for N = 1, 2, ... until the operation gets through
// without meeting the fault. After each: the readers (a read-only area, dbftool dump) show
// what the next start leaves; the next start works; every record that the operation keeps is
// there, nothing else but the operation's own records, and the index is consistent with them.
// Each operation prints its row of the table of failure points met and recovered.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "db_test_support.h"
#include "dbengine/index_check.h"
#include "dbengine/table_sharing.h"

namespace {

namespace fs = std::filesystem;

const char* const kCalls[] = {"write", "fsync", "rename", "truncate", "open"};
const char* const kActions[] = {"ENOSPC", "EIO", "kill"};

struct Operation {
  const char* name;
  std::function<void()> prepare;  // the files before the operation, written without faults
  std::string command;            // the operation, a shell command
  bool allOrNothing = false;      // killed too, it leaves everything or nothing of it done
};

// A directory in memory where the system has one: the runs put every write on disk.
class WorkDirectory {
 public:
  WorkDirectory() {
    std::string pattern =
        std::string(fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().c_str()) +
        "/pavo-faults-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~WorkDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class StorageFaultTest : public DbTest, public ::testing::WithParamInterface<int> {
 protected:
  std::string At(const std::string& name) const { return work_.Path() + "/" + name; }
  std::string Table() const { return At("SEITODB.DBF"); }
  std::string Index() const { return At("SEITODB.NDX"); }
  std::string Tool() const { return std::string(DBFTOOL_PATH) + " "; }

  // A pair with a student of five records in course 1, another of two and one more.
  void WriteGradePair(const std::function<void(DbArea*)>& more = nullptr) {
    DbArea* area = CreateGradeDatabase(Table(), Index());
    ASSERT_NE(area, nullptr);
    {
      DbLock batch(area, DbLockMode::kExclusive);
      for (int day = 1; day <= 5; ++day)
        DbAppend(
            area, GradeRecord("FIVE", 1, "2026.01.0" + std::to_string(day), "10:00:00").data());
      DbAppend(area, GradeRecord("OTHER", 2, "2026.01.01", "11:00:00").data());
      DbAppend(area, GradeRecord("OTHER", 3, "2026.01.02", "11:00:00").data());
      DbAppend(area, GradeRecord("LAST", 4, "2026.01.03", "12:00:00").data());
      if (more) more(area);
    }
    DbClose(area);
  }

  WorkDirectory work_;

  std::vector<Operation> Operations() {
    const std::string pair = Table() + " --index " + Index();
    WriteFileBytes(At("rows.csv"), Bytes("NEW1,01,2026.02.01,09:00:00,09:10:00,oo\n"
                                         "NEW2,02,2026.02.02,09:00:00,09:10:00,ox\n"
                                         "NEW3,03,2026.02.03,09:00:00,09:10:00,xx\n"));
    // Enough rows for the append to build the index afresh rather than put each key in, and
    // to reach the table in more than one write.
    std::string many;
    for (int i = 0; i < 2000; ++i)
      many += "MANY" + std::to_string(i * 7 % 2000) + ",05,2026.02.01,09:00:00,09:10:00,o\n";
    WriteFileBytes(At("many.csv"), Bytes(many));
    return {
        {"first start", [] {}, GRADE_WRITER_PATH " first-start " + work_.Path()},
        {"record removing the oldest of five", [this] { WriteGradePair(); },
            GRADE_WRITER_PATH " record " + work_.Path() + " FIVE 01 2026.03.01 12:00:00"},
        {"dbftool append", [this] { WriteGradePair(); },
            Tool() + "append " + pair + " --zero-end < " + At("rows.csv"), true},
        {"dbftool append, index built afresh", [this] { WriteGradePair(); },
            Tool() + "append " + pair + " --zero-end < " + At("many.csv"), true},
        {"dbftool remove", [this] { WriteGradePair(); },
            Tool() + "remove " + Table() + " --student OTHER --index " + Index()},
        {"dbftool pack",
            [this] {
              WriteGradePair([](DbArea* area) {
                DbGoTop(area);
                DbDelete(area);
                DbSkip(area, 3);
                DbDelete(area);
              });
            },
            Tool() + "pack " + pair},
        {"dbftool reindex", [this] { WriteGradePair(); },
            Tool() + "reindex " + Table() + " " + Index()},
    };
  }

  static std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

  // Only the pair, and the rows of the appends, stay in the directory between runs.
  void StartOver(const Operation& operation) {
    for (const auto& entry : fs::directory_iterator(work_.Path()))
      if (entry.path().extension() != ".csv") fs::remove_all(entry.path());
    operation.prepare();
  }

  // Runs the operation with the fault at the n-th call of `call`; whether it met the fault.
  bool RunWithFault(const Operation& operation, const char* call, const char* action, int n) {
    const std::string mark = work_.Path() + ".fault-mark";
    fs::remove(mark);
    std::string environment = "PAVO_FAULT_DIR=" + work_.Path() + " PAVO_FAULT_CALL=" + call +
                              " PAVO_FAULT_AT=" + std::to_string(n) +
                              " PAVO_FAULT_ACTION=" + action + " PAVO_FAULT_MARK=" + mark +
                              " LD_PRELOAD=" FAULT_SHIM_PATH
                              " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";
    // The outer braces keep the shell's word of a killed program out of the test's output.
    RunCommand("{ (" + environment + " " + operation.command + ") >/dev/null 2>&1; } 2>/dev/null");
    bool met = fs::exists(mark);
    fs::remove(mark);
    return met;
  }

  // The records as the readers show them before any program writes again.
  struct Views {
    std::vector<std::string> readOnly;
    std::string dump;  // in index order, when the index is there
  };
  Views ReadersView() {
    Views views;
    if (!fs::exists(Table())) return views;
    DbArea* area = DbOpen(Table(), DbOpenMode::kReadOnly);
    EXPECT_NE(area, nullptr);
    if (!area) return views;
    if (fs::exists(Index())) DbSetIndex(area, Index());
    views.readOnly = EveryRecord(area);
    DbClose(area);
    if (fs::exists(Index()))
      RunCommand(
          Tool() + "dump " + Table() + " --index " + Index() + " --csv 2>/dev/null", &views.dump);
    return views;
  }

  // The next start, and the records it leaves (in index order) with the pair checked.
  std::vector<std::string> NextStart(const std::string& what) {
    EXPECT_EQ(RunCommand(GRADE_WRITER_PATH " first-start " + work_.Path() + " 2>&1"), 0)
        << what << ": the next start";
    DbArea* area = DbUse(Table());
    EXPECT_NE(area, nullptr) << what;
    if (!area) return {};
    EXPECT_EQ(DbSetIndex(area, Index()), 1) << what;
    EXPECT_TRUE(DbRepairs(area).empty()) << what << ": " << DbRepairs(area)[0];
    std::vector<std::string> records = EveryRecord(area);
    if (DbIndexOf(area, 1)) {
      EXPECT_TRUE(DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1)).problems.empty()) << what;
    }
    DbClose(area);
    return records;
  }
};

// The records that a fault may leave: every record that the operation keeps is there, and
// nothing is there that neither the operation nor the table before it had. Of those, the
// records before or after the whole operation are the all-or-nothing outcomes.
bool Recovered(const std::vector<std::string>& left, const std::vector<std::string>& before,
    const std::vector<std::string>& after) {
  auto has = [](const std::vector<std::string>& records, const std::string& record) {
    return std::find(records.begin(), records.end(), record) != records.end();
  };
  for (const std::string& record : before)
    if (has(after, record) && !has(left, record)) return false;
  for (const std::string& record : left)
    if (!has(before, record) && !has(after, record)) return false;
  // In the order of the keys (after the deletion mark): the index is sound.
  return std::is_sorted(left.begin(), left.end(), [](const std::string& a, const std::string& b) {
    return a.compare(1, std::string::npos, b, 1, std::string::npos) < 0;
  });
}

std::string Differences(const std::vector<std::string>& left,
    const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::string text;
  for (const std::string& r : left)
    if (std::find(before.begin(), before.end(), r) == before.end() &&
        std::find(after.begin(), after.end(), r) == after.end())
      text += "\n  neither before nor after: " + r.substr(0, 60);
  for (const std::string& r : before)
    if (std::find(after.begin(), after.end(), r) != after.end() &&
        std::find(left.begin(), left.end(), r) == left.end())
      text += "\n  lost: " + r.substr(0, 60);
  return text;
}

TEST_P(StorageFaultTest, EveryFailedOrKilledStorageCallLeavesThePairWhole) {
  ASSERT_FALSE(work_.Path().empty());
  ASSERT_TRUE(fs::exists(FAULT_SHIM_PATH));
  const Operation operation = Operations()[static_cast<size_t>(GetParam())];
  StartOver(operation);
  const std::vector<std::string> before = NextStart(std::string(operation.name) + ", before");
  StartOver(operation);
  ASSERT_EQ(RunCommand("(" + operation.command + ") >/dev/null 2>&1"), 0) << operation.name;
  const std::vector<std::string> after = NextStart(std::string(operation.name) + ", after");
  std::string row;
  int partial = 0, met = 0;
  for (const char* call : kCalls) {
    for (const char* action : kActions) {
      int points = 0, recovered = 0;
      for (int n = 1;; ++n) {
        StartOver(operation);
        if (!RunWithFault(operation, call, action, n)) break;
        std::string what =
            std::string(operation.name) + ", " + call + " " + std::to_string(n) + " " + action;
        ++points;
        bool tableThere = fs::exists(Table()), indexThere = fs::exists(Index());
        Views seen = ReadersView();
        std::vector<std::string> left = NextStart(what);
        bool whole = Recovered(left, before, after);
        bool agreed = !tableThere || seen.readOnly == left;
        agreed = agreed && (!indexThere || seen.dump == ReadersView().dump);
        EXPECT_TRUE(whole) << what << ": " << left.size() << " records"
                           << Differences(left, before, after);
        EXPECT_TRUE(agreed) << what << ": the readers showed " << seen.readOnly.size()
                            << " records, the next start left " << left.size();
        recovered += whole && agreed ? 1 : 0;
        partial += left != before && left != after ? 1 : 0;
        ASSERT_LT(n, 500) << what << ": the operation never got through";
      }
      met += points;
      char cell[32];
      std::snprintf(cell, sizeof cell, " %3d/%-3d", recovered, points);
      row += cell;
    }
  }
  EXPECT_GT(met, 0) << "no fault was met: the fault library was not loaded";
  if (operation.allOrNothing) {
    EXPECT_EQ(partial, 0) << "fault points that left a part done";
  }
  std::printf(
      "failure points recovered / met, by call (write fsync rename truncate open), each\n"
      "ENOSPC EIO kill; then how many left a part of the operation done:\n%-36s%s  %d\n",
      operation.name, row.c_str(), partial);
}

std::string OperationName(const ::testing::TestParamInfo<int>& info) {
  const char* const names[] = {"FirstStart", "RecordRemovingTheOldestOfFive", "DbftoolAppend",
      "DbftoolAppendBuildingTheIndex", "DbftoolRemove", "DbftoolPack", "DbftoolReindex"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Operations, StorageFaultTest, ::testing::Range(0, 7), OperationName);

}  // namespace
