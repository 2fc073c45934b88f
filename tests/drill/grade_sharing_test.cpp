// One grade folder for several programs, a full disk, and a table from another dBASE program:
// four headless drill programs on one problem directory beside a dbftool dump loop; two
// dbftool appends at once; the first start, a record write, a pack and a reindex on a full
// disk (a small tmpfs, when the test runs as root); a table that python3-dbf wrote with field
// names in capitals and no index.
//
// bench/grades/sharing-runs.sh sets PAVO_SHARING_REPEATS and PAVO_SHARING_APPEND_ROWS for
// the long runs.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <vector>

#include "tests/drill/drill_run.h"
#include "tests/drill/grade_runs.h"

namespace {
namespace fs = std::filesystem;
using grade_runs::RecordKey;

// Reads the whole file as raw bytes, so that two states of a table or index can be compared
// exactly. A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// An unset variable and an empty one both give the fallback. Text that is not a number becomes 0
// through atoi.
int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

class GradeSharing : public ::testing::Test {
 protected:
  void SetUp() override { grade_runs::WriteCourseDirectory(dir_.Path()); }
  std::string Table() const { return dir_ / "SEITODB.DBF"; }
  std::string Index() const { return dir_ / "SEITODB.NDX"; }
  void ExpectConsistent(const std::string& what) {
    std::string output;
    EXPECT_EQ(grade_runs::DbftoolCheck(Table(), Index(), &output), 0) << what << "\n" << output;
  }
  testing_support::TempDir dir_;
};

TEST_F(GradeSharing, FourDrillProgramsBesideADumpLoopKeepEveryRecord) {
  const int repeats = Setting("PAVO_SHARING_REPEATS", 2);
  int whole = 0;
  for (int n = 0; n < repeats; ++n) {
    fs::remove(Table());
    fs::remove(Index());
    std::vector<int> programs;
    for (int p = 0; p < 4; ++p) {
      std::string tag = "p" + std::to_string(p) + "-" + std::to_string(n);
      programs.push_back(drill_test::StartDrill(dir_.Path(), {},
          grade_runs::FinishEveryCourse("P" + std::to_string(p), tag), dir_ / ("dumps-" + tag),
          grade_runs::RunClock(n).c_str()));
    }
    // dbftool dump over and over while they run; each dump must succeed.
    int dumps = 0, failedDumps = 0;
    std::set<int> running(programs.begin(), programs.end());
    while (!running.empty()) {
      if (fs::exists(Table()) && fs::exists(Index())) {
        int pid = grade_runs::StartProgram(
            {DBFTOOL_PATH, "dump", Table(), "--index", Index()}, dir_.Path());
        ++dumps;
        failedDumps += drill_test::WaitForDrill(pid) != 0;
      }
      for (auto it = running.begin(); it != running.end();) {
        int status = 0;
        it = waitpid(*it, &status, WNOHANG) == *it ? running.erase(it) : std::next(it);
      }
    }
    std::string what = "repetition " + std::to_string(n);
    EXPECT_EQ(failedDumps, 0) << what << ": of " << dumps << " dumps";
    std::vector<RecordKey> records = grade_runs::ReadRecords(Table());
    std::set<RecordKey> distinct(records.begin(), records.end());
    EXPECT_EQ(records.size(), 20u) << what;
    EXPECT_EQ(distinct.size(), 20u) << what << ": every student's every course once";
    std::string output;
    bool consistent = grade_runs::DbftoolCheck(Table(), Index(), &output) == 0;
    EXPECT_TRUE(consistent) << what << "\n" << output;
    whole += records.size() == 20 && distinct.size() == 20 && consistent && failedDumps == 0;
  }
  std::cout << "sharing figures drill programs: repetitions " << repeats
            << ", with 20 records and a consistent pair " << whole << "\n";
}

TEST_F(GradeSharing, TwoAppendsAtOnceAddBothBatches) {
  const int rows = Setting("PAVO_SHARING_APPEND_ROWS", 200);
  ASSERT_EQ(drill_test::RunDrill(dir_.Path(), {}, grade_runs::StartOnly()).exitStatus, 3);
  std::vector<int> appends;
  for (const char* who : {"X", "Y"}) {
    std::string csv;
    for (int i = 0; i < rows; ++i)
      csv += std::string(who) + std::to_string(i % 7) + ",0" + std::to_string(1 + i % 5) + "," +
             grade_runs::RunDate(i) + ",10:00:00,10:01:00,o\n";
    drill_test::WriteBytes(dir_ / (std::string(who) + ".csv"), csv);
  }
  for (const char* who : {"X", "Y"})
    appends.push_back(grade_runs::StartProgram(
        {DBFTOOL_PATH, "append", Table(), "--index", Index(), "--zero-end"}, dir_.Path(),
        dir_ / (std::string(who) + ".csv")));
  for (int pid : appends) EXPECT_EQ(drill_test::WaitForDrill(pid), 0);
  std::vector<RecordKey> records = grade_runs::ReadRecords(Table());
  EXPECT_EQ(records.size(), 2u * rows);
  EXPECT_EQ(std::set<RecordKey>(records.begin(), records.end()).size(), 2u * rows);
  ExpectConsistent("after both appends");
  std::cout << "sharing figures two appends: " << rows << " rows each, " << records.size()
            << " new records\n";
}

TEST_F(GradeSharing, ATableWrittenByAnotherProgramInCapitalsGetsItsIndexAndARecord) {
  const std::string writer =
      "import dbf, sys\n"
      "t = dbf.Table(sys.argv[1], 'NAME C(31); ID C(3); DATE C(11); STIME C(9); ETIME C(9); KEKKA "
      "C(101)',"
      " codepage='cp932', dbf_type='db3')\n"
      "t.open(dbf.READ_WRITE)\n"
      "t.append(('Hanako', '01', '2025.12.01', '09:00:00', '09:10:00', 'ox'))\n"
      "t.append(('Ken', '02', '2025.12.02', '09:00:00', '09:10:00', 'oo'))\n"
      "t.close()\n";
  drill_test::WriteBytes(dir_ / "write.py", writer);
  ASSERT_EQ(std::system(("/usr/bin/python3 " + (dir_ / "write.py") + " " + Table()).c_str()), 0)
      << "python3-dbf is needed (scripts/deps.sh)";
  ASSERT_FALSE(fs::exists(Index()));
  auto run = drill_test::RunDrill(
      dir_.Path(), {}, grade_runs::FinishEveryCourse("Ken", "k") + "dump menu\n");
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(grade_runs::FinishedCourses(run.dumpDir, "k").size(), 5u);
  std::vector<RecordKey> records = grade_runs::ReadRecords(Table());
  EXPECT_EQ(records.size(), 7u);
  EXPECT_EQ(records.front(), (RecordKey{"Hanako", "01", "2025.12.01"}));
  ExpectConsistent("the table of another program");
  EXPECT_EQ(grade_runs::PythonDbfRecords(Table()), 7);
}

// A tmpfs of its own, filled up to the last byte by a filler file that can be removed again.
class FullDisk {
 public:
  explicit FullDisk(const std::string& at) : at_(at) {
    fs::create_directories(at);
    mounted_ = mount("tmpfs", at.c_str(), "tmpfs", 0, "size=512k") == 0;
  }
  ~FullDisk() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  void Fill() {
    std::ofstream filler(at_ + "/filler", std::ios::binary | std::ios::app);
    std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    filler.close();
    std::ofstream small(at_ + "/filler2", std::ios::binary | std::ios::app);
    while (small.put('f')) small.flush();
  }
  void Free() {
    fs::remove(at_ + "/filler");
    fs::remove(at_ + "/filler2");
  }

 private:
  std::string at_;
  bool mounted_ = false;
};

TEST_F(GradeSharing, AFullDiskStopsTheWriteAndLosesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "the full-disk test mounts a tmpfs and needs root";
  std::string mnt = dir_ / "disk";
  FullDisk disk(mnt);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted here";
  grade_runs::WriteCourseDirectory(mnt);
  std::string table = mnt + "/SEITODB.DBF", index = mnt + "/SEITODB.NDX";
  int day = 0;
  auto run = [&](const std::string& script, const std::string& dumps) {
    std::string clock = grade_runs::RunClock(++day);
    return drill_test::WaitForDrill(
        drill_test::StartDrill(mnt, {}, script, dir_ / dumps, clock.c_str()));
  };
  auto dbftool = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv{DBFTOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return drill_test::WaitForDrill(grade_runs::StartProgram(argv, mnt));
  };
  auto namesHere = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(mnt))
      if (entry.path().filename().string().rfind("filler", 0) != 0)
        names.insert(entry.path().filename().string());
    return names;
  };
  const std::set<std::string> courseFiles = namesHere();

  // The first start on a full disk: the database error report, and no table or index.
  disk.Fill();
  EXPECT_EQ(run(grade_runs::StartOnly(), "d1"), 1);
  EXPECT_EQ(namesHere(), courseFiles) << "nothing half-made is left";
  disk.Free();
  EXPECT_EQ(run(grade_runs::FinishEveryCourse("Sato", "a"), "d2"), 3);
  // 23 records: the next one no longer fits in the table's last page of memory.
  std::string csv;
  for (int i = 0; i < 18; ++i)
    csv += "Ito,0" + std::to_string(1 + i % 5) + "," + grade_runs::RunDate(100 + i) +
           ",10:00:00,10:01:00,o\n";
  drill_test::WriteBytes(dir_ / "rows.csv", csv);
  EXPECT_EQ(
      drill_test::WaitForDrill(grade_runs::StartProgram(
          {DBFTOOL_PATH, "append", table, "--index", index, "--zero-end"}, mnt, dir_ / "rows.csv")),
      0);
  EXPECT_EQ(grade_runs::ReadRecords(table).size(), 23u);
  const std::vector<uint8_t> tableBefore = ReadBytes(table), indexBefore = ReadBytes(index);

  // A record write on a full disk: the error report, the files as they were.
  disk.Fill();
  EXPECT_EQ(run(grade_runs::FinishEveryCourse("Sato", "b"), "d3"), 1);
  EXPECT_EQ(ReadBytes(table), tableBefore);
  EXPECT_EQ(ReadBytes(index), indexBefore);
  // Pack and reindex on a full disk fail and change nothing either.
  EXPECT_NE(dbftool({"pack", table, "--index", index}), 0);
  EXPECT_NE(dbftool({"reindex", table, index}), 0);
  EXPECT_EQ(ReadBytes(table), tableBefore);
  EXPECT_EQ(ReadBytes(index), indexBefore);
  std::set<std::string> withPair = courseFiles;
  withPair.insert({"SEITODB.DBF", "SEITODB.NDX"});
  EXPECT_EQ(namesHere(), withPair) << "no file beside them is left";

  // Space freed: the next start works and holds every earlier record.
  disk.Free();
  EXPECT_EQ(run(grade_runs::FinishEveryCourse("Sato", "c"), "d4"), 3);
  EXPECT_EQ(grade_runs::ReadRecords(table).size(), 28u);
  std::string output;
  EXPECT_EQ(grade_runs::DbftoolCheck(table, index, &output), 0) << output;
  EXPECT_EQ(dbftool({"pack", table, "--index", index}), 0);
  EXPECT_EQ(dbftool({"reindex", table, index}), 0);
  EXPECT_EQ(grade_runs::DbftoolCheck(table, index, &output), 0) << output;
}

}  // namespace
