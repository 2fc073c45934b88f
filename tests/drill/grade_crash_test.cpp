// The grade database through kill -9 at random moments: headless drill programs of several
// students finishing a course of every question type one after another, and killed at a
// result box (its record written, its key not yet pressed); the first start,
// which creates the pair; dbftool pack; a long dbftool append. After each kill the next start
// runs normally, every record of a course whose result box had been shown is in the table,
// dbftool check finds the pair consistent, and python3-dbf and XBase::Index read it.
//
// The suite kills at a few moments; bench/grades/crash-runs.sh sets PAVO_CRASH_RUNS (and the
// sizes) for the long runs and collects the figure lines printed here.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "dbengine/table_sharing.h"
#include "dbengine/work_area.h"
#include "lesson/grade_table.h"
#include "tests/drill/drill_run.h"
#include "tests/drill/grade_runs.h"

namespace {
namespace fs = std::filesystem;
using grade_runs::RecordKey;

int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

constexpr int kXBaseWalkLimit = 3584;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Kills the process after `ms` milliseconds (when it is still running).
void KillAfter(int pid, int ms) {
  SleepMs(ms);
  kill(pid, SIGKILL);
  drill_test::WaitForDrill(pid);
}

struct Figures {
  const char* kind;
  int runs = 0, expected = 0, found = 0, consistent = 0, peersRead = 0, peersAsked = 0;
  void Print() const {
    std::cout << "crash figures " << kind << ": runs " << runs << ", records expected " << expected
              << ", records found " << found << ", pairs consistent " << consistent
              << ", read by python3-dbf and XBase::Index " << peersRead << " of " << peersAsked
              << "\n";
  }
};

class GradeCrash : public ::testing::Test {
 protected:
  std::string Table() const { return dir_ / "SEITODB.DBF"; }
  std::string Index() const { return dir_ / "SEITODB.NDX"; }

  // The next start runs normally, dbftool finds the pair consistent, the peers read it.
  void CheckAfterKill(Figures& figures, bool askPeers, const std::string& what) {
    auto next = drill_test::RunDrill(dir_.Path(), {}, grade_runs::StartOnly());
    EXPECT_EQ(next.exitStatus, 3) << what << ": the next start ends in the main menu";
    EXPECT_GE(drill_test::FindRow(next.Dump("menu"), "コース一覧"), 0) << what;
    std::string output;
    if (grade_runs::DbftoolCheck(Table(), Index(), &output) == 0)
      ++figures.consistent;
    else
      ADD_FAILURE() << what << ": " << output;
    ++figures.runs;
    if (!askPeers) return;
    ++figures.peersAsked;
    int records = grade_runs::CountedRecords(Table());
    int byPython = grade_runs::PythonDbfRecords(Table());
    // XBase::Index's walk ends after 3,584 entries of any larger index (512 leaves of 7 keys),
    // ours or not: it is asked about indexes it can walk.
    int byPerl = records <= kXBaseWalkLimit ? grade_runs::XBaseIndexEntries(Index()) : records;
    EXPECT_EQ(byPython, records) << what << ": python3-dbf";
    EXPECT_EQ(byPerl, records) << what << ": XBase::Index";
    figures.peersRead += byPython == records && byPerl == records;
  }

  testing_support::TempDir dir_;
  std::mt19937 random_{static_cast<unsigned>(Setting("PAVO_CRASH_SEED", 20261220))};
};

// The dates of each student's and course's records, oldest first.
using Pair = std::pair<std::string, std::string>;
std::map<Pair, std::vector<std::string>> ByPair(const std::vector<RecordKey>& records) {
  std::map<Pair, std::vector<std::string>> pairs;
  for (const RecordKey& r : records) pairs[{r.name, r.id}].push_back(r.date);
  for (auto& [pair, dates] : pairs) std::sort(dates.begin(), dates.end());
  return pairs;
}

std::vector<std::string> LatestFive(std::vector<std::string> dates) {
  if (dates.size() > 5) dates.erase(dates.begin(), dates.end() - 5);
  return dates;
}

std::string CourseId(int c) { return (c < 10 ? "0" : "") + std::to_string(c); }

// What the table must hold after the runs so far: each student's and course's record dates.
class Believed {
 public:
  // Run n of the student left the records of the finished courses (each must be there once)
  // and, when inProgress is given, perhaps that course's record too. Counts the records
  // expected and found, and expects every student's and course's latest five as believed.
  void AfterRun(int n, const std::string& student, const std::set<int>& finished,
      std::optional<int> inProgress, Figures& figures, const std::string& what,
      const std::string& table) {
    std::map<Pair, std::vector<std::string>> found = ByPair(grade_runs::ReadRecords(table));
    for (int c : finished) {
      believed_[{student, CourseId(c)}].push_back(grade_runs::RunDate(n));
      ++figures.expected;
      const auto& dates = found[{student, CourseId(c)}];
      figures.found += std::count(dates.begin(), dates.end(), grade_runs::RunDate(n)) == 1;
    }
    if (inProgress) {
      Pair pair{student, CourseId(*inProgress)};
      std::vector<std::string> withIt = believed_[pair];
      withIt.push_back(grade_runs::RunDate(n));
      if (found[pair] == LatestFive(withIt)) believed_[pair] = withIt;
    }
    for (const auto& [pair, dates] : believed_)
      EXPECT_EQ(found[pair], LatestFive(dates))
          << what << ": " << pair.first << " course " << pair.second;
    for (const auto& [pair, dates] : found)
      EXPECT_TRUE(believed_.count(pair)) << what << ": a record nobody finished, " << pair.first;
  }

 private:
  std::map<Pair, std::vector<std::string>> believed_;
};

TEST_F(GradeCrash, AKilledLessonLosesNoRecordOfAFinishedCourse) {
  grade_runs::WriteCourseDirectory(dir_.Path());
  const int runs = Setting("PAVO_CRASH_RUNS", 6);
  const int longestMs = Setting("PAVO_CRASH_LONGEST_MS", 1500);
  const int peersEvery = Setting("PAVO_CRASH_PEERS_EVERY", 1);
  Figures figures{"lessons"};
  Believed believed;
  for (int n = 0; n < runs; ++n) {
    std::string student = "S" + std::to_string(n % 4), tag = "r" + std::to_string(n);
    std::string dumps = dir_ / ("dumps-" + tag);
    int pid = drill_test::StartDrill(dir_.Path(), {}, grade_runs::FinishEveryCourse(student, tag),
        dumps, grade_runs::RunClock(n).c_str());
    KillAfter(pid, std::uniform_int_distribution<int>(0, longestMs)(random_));
    std::set<int> finished = grade_runs::FinishedCourses(dumps, tag);
    std::string what =
        "run " + std::to_string(n) + " (" + std::to_string(finished.size()) + " courses finished)";
    CheckAfterKill(figures, n % peersEvery == 0, what);
    // The course in progress at the kill may have its record too, when it was written.
    believed.AfterRun(n, student, finished, finished.empty() ? 1 : *finished.rbegin() + 1, figures,
        what, Table());
    if (HasFailure()) break;
  }
  figures.Print();
  EXPECT_EQ(figures.found, figures.expected);
  EXPECT_EQ(figures.consistent, figures.runs);
}

// Killed while the result box of a course is on the screen (a student who walks away from it):
// that course's record is there with those finished before it.
TEST_F(GradeCrash, AKillAtTheResultBoxLosesNoRecord) {
  grade_runs::WriteCourseDirectory(dir_.Path());
  const int runs = Setting("PAVO_CRASH_RUNS", 6);
  const int longestMs = Setting("PAVO_CRASH_BOX_LONGEST_MS", 100);
  const int peersEvery = Setting("PAVO_CRASH_PEERS_EVERY", 1);
  Figures figures{"result box"};
  Believed believed;
  for (int n = 0; n < runs; ++n) {
    std::string student = "B" + std::to_string(n % 4), tag = "b" + std::to_string(n);
    std::string dumps = dir_ / ("dumps-" + tag);
    int atBox = std::uniform_int_distribution<int>(1, grade_runs::kCourses)(random_);
    drill_test::PipedDrill drill =
        drill_test::StartPipedDrill(dir_.Path(), {}, dumps, grade_runs::RunClock(n).c_str());
    drill.Send(grade_runs::FinishCourses(student, tag, atBox));
    std::string what =
        "run " + std::to_string(n) + " (killed at the box of course " + std::to_string(atBox) + ")";
    ASSERT_TRUE(drill.DumpAndWait(dumps, "box")) << what << ": the box was reached";
    KillAfter(drill.pid, std::uniform_int_distribution<int>(0, longestMs)(random_));
    CheckAfterKill(figures, n % peersEvery == 0, what);
    std::set<int> finished;
    for (int c = 1; c <= atBox; ++c) finished.insert(c);
    believed.AfterRun(n, student, finished, std::nullopt, figures, what, Table());
    if (HasFailure()) break;
  }
  figures.Print();
  EXPECT_EQ(figures.found, figures.expected)
      << "records lost: " << figures.expected - figures.found;
  EXPECT_EQ(figures.consistent, figures.runs);
}

TEST_F(GradeCrash, AKilledFirstStartLeavesNothingOrAPairTheNextStartUses) {
  const int runs = Setting("PAVO_CRASH_RUNS", 6);
  Figures figures{"first start"};
  for (int n = 0; n < runs; ++n) {
    for (const auto& entry : fs::directory_iterator(dir_.Path())) fs::remove_all(entry.path());
    grade_runs::WriteCourseDirectory(dir_.Path());
    int pid =
        drill_test::StartDrill(dir_.Path(), {}, grade_runs::StartOnly(), dir_ / "dumps-first");
    KillAfter(pid, std::uniform_int_distribution<int>(0, 40)(random_));
    std::string what = "run " + std::to_string(n);
    if (fs::exists(Table())) {
      // What stands under the name is a whole table: header and end marker.
      EXPECT_EQ(fs::file_size(Table()), 32u * 7 + 2) << what;
    }
    CheckAfterKill(figures, true, what);
    EXPECT_TRUE(grade_runs::ReadRecords(Table()).empty()) << what;
  }
  figures.Print();
  EXPECT_EQ(figures.consistent, figures.runs);
}

// A grade pair of `count` records made through the engine, every third one marked deleted.
std::vector<RecordKey> MakeTable(const std::string& table, const std::string& index, int count) {
  static const DbFieldSpec kFields[] = {{"name", 'C', 31, 0}, {"id", 'C', 3, 0},
      {"date", 'C', 11, 0}, {"stime", 'C', 9, 0}, {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0}};
  DbArea* area = DbCreatePair(table, kFields, 6, index, "name+id+date+stime", false);
  {
    DbLock batch(area, DbLockMode::kExclusive);
    for (int i = 0; i < count; ++i) {
      cai::GradeRecord r;
      r.SetName("P" + std::to_string(i % 40));  // the roster lists fewer than 50
      r.SetId(CourseId(1 + i % 5));
      r.SetDate(grade_runs::RunDate(i % 300));
      r.SetStartTime("10:00:00");
      r.SetEndTime("10:05:00");
      r.SetResults("oxo");
      DbAppend(area, r.Bytes().data());
      if (i % 3 == 2) DbDelete(area);
    }
  }
  DbClose(area);
  return grade_runs::ReadRecords(table);
}

TEST_F(GradeCrash, AKilledPackKeepsEveryLiveRecordOnce) {
  grade_runs::WriteCourseDirectory(dir_.Path());
  const int runs = Setting("PAVO_CRASH_RUNS", 4);
  const int records = Setting("PAVO_CRASH_PACK_RECORDS", 5000);
  Figures figures{"dbftool pack"};
  for (int n = 0; n < runs; ++n) {
    fs::remove(Table());
    fs::remove(Index());
    std::vector<RecordKey> live = MakeTable(Table(), Index(), records);
    std::sort(live.begin(), live.end());
    int pid =
        grade_runs::StartProgram({DBFTOOL_PATH, "pack", Table(), "--index", Index()}, dir_.Path());
    KillAfter(pid, std::uniform_int_distribution<int>(0, 150)(random_));
    std::string what = "run " + std::to_string(n);
    CheckAfterKill(figures, n == 0, what);
    std::vector<RecordKey> after = grade_runs::ReadRecords(Table());
    std::sort(after.begin(), after.end());
    figures.expected += static_cast<int>(live.size());
    figures.found += after == live ? static_cast<int>(live.size()) : 0;
    EXPECT_EQ(after, live) << what << ": the live records, each once";
  }
  figures.Print();
  EXPECT_EQ(figures.found, figures.expected);
  EXPECT_EQ(figures.consistent, figures.runs);
}

TEST_F(GradeCrash, AKilledAppendLeavesAPrefixOfItsRows) {
  grade_runs::WriteCourseDirectory(dir_.Path());
  const int runs = Setting("PAVO_CRASH_RUNS", 3);
  const int rows = Setting("PAVO_CRASH_APPEND_ROWS", 300);
  const int longestMs = Setting("PAVO_CRASH_APPEND_LONGEST_MS", 1500);
  std::string csv;
  std::vector<RecordKey> batch;
  for (int i = 0; i < rows; ++i) {
    batch.push_back({"A" + std::to_string(i % 5), CourseId(1 + i % 5), grade_runs::RunDate(i)});
    csv += batch.back().name + "," + batch.back().id + "," + batch.back().date +
           ",10:00:00,10:01:00,o\n";
  }
  drill_test::WriteBytes(dir_ / "rows.csv", csv);
  Figures figures{"dbftool append"};
  for (int n = 0; n < runs; ++n) {
    fs::remove(Table());
    fs::remove(Index());
    std::vector<RecordKey> before = MakeTable(Table(), Index(), 20);
    int pid = grade_runs::StartProgram(
        {DBFTOOL_PATH, "append", Table(), "--index", Index(), "--zero-end"}, dir_.Path(),
        dir_ / "rows.csv");
    KillAfter(pid, std::uniform_int_distribution<int>(0, longestMs)(random_));
    std::string what = "run " + std::to_string(n);
    CheckAfterKill(figures, n == 0, what);
    std::vector<RecordKey> after = grade_runs::ReadRecords(Table());
    ASSERT_GE(after.size(), before.size()) << what;
    std::vector<RecordKey> appended(after.begin() + static_cast<long>(before.size()), after.end());
    ASSERT_LE(appended.size(), batch.size()) << what;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << what;
    EXPECT_TRUE(std::equal(appended.begin(), appended.end(), batch.begin()))
        << what << ": a prefix of the rows";
    figures.expected += static_cast<int>(appended.size());
    figures.found += static_cast<int>(appended.size());
  }
  figures.Print();
  EXPECT_EQ(figures.consistent, figures.runs);
}

}  // namespace
