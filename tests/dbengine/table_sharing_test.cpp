// Sharing a table and keeping it whole: the table lock between work areas, what taking it
// brings up to date, the repair of what a dead writer left, the put-back of a failed write,
// read-only opening, the pair created as one, and field names in capitals.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "db_test_support.h"
#include "dbengine/byte_order.h"
#include "dbengine/index_check.h"
#include "dbengine/table_sharing.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kRecord = 165, kHeader = 225;

class TableSharingTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    area_ = CreateGradeDatabase(Path("g.dbf"), Path("g.ndx"));
    ASSERT_NE(area_, nullptr);
    DbLock batch(area_, DbLockMode::kExclusive);
    for (int i = 0; i < 6; ++i) DbAppend(area_, Record(i).data());
  }

  static std::vector<uint8_t> Record(int i) {
    return GradeRecord(
        "S" + std::to_string(i % 3), i, "2026.01.0" + std::to_string(1 + i % 9), "10:00:00");
  }

  // Opens the pair again in a second area (a second program, as far as the locks go).
  DbArea* Other() {
    DbArea* other = DbUse(Path("g.dbf"));
    EXPECT_NE(other, nullptr);
    if (other) {
      EXPECT_EQ(DbSetIndex(other, Path("g.ndx")), 1);
    }
    return other;
  }

  // The student-and-course prefixes found through the index, in index order.
  static std::vector<std::string> Walk(DbArea* area) {
    DbLock shared(area, DbLockMode::kShared);
    std::vector<std::string> keys;
    for (DbGoTop(area); !DbEof(area); DbSkip(area, 1)) {
      std::vector<uint8_t> data = CurrentData(area);
      keys.emplace_back(data.begin(), data.begin() + 34);
    }
    return keys;
  }

  void ExpectPairConsistent(DbArea* area, const std::string& what) {
    DbIndexCheck check = DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1));
    EXPECT_TRUE(check.problems.empty())
        << what << ": " << (check.problems.empty() ? "" : check.problems[0]);
    EXPECT_EQ(check.entries, DbRecCount(area)) << what;
    std::vector<uint8_t> bytes = ReadFileBytes(Path("g.dbf"));
    EXPECT_EQ(bytes.size(), kHeader + DbRecCount(area) * kRecord + 1) << what;
    EXPECT_EQ(LeGet32(&bytes[4]), DbRecCount(area)) << what;
    EXPECT_EQ(bytes[14], 0) << what << ": the write flag is clear";
    EXPECT_EQ(bytes.back(), 0x1A) << what;
  }

  DbArea* area_ = nullptr;
};

TEST_F(TableSharingTest, AnExclusiveLockKeepsAnotherAreaOutUntilTheWaitLimit) {
  DbArea* other = Other();
  ASSERT_NE(other, nullptr);
  DbSetLockWait(0.2);
  {
    DbLock writer(area_, DbLockMode::kExclusive);
    ASSERT_TRUE(writer.Held());
    errors_.Clear();
    DbLock reader(other, DbLockMode::kShared);
    EXPECT_FALSE(reader.Held());
    EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kLocked});
    errors_.Clear();
    DbAppend(other, Record(9).data());  // a write without a lock of its own gives up too
    EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kLocked});
  }
  EXPECT_EQ(DbRecCount(area_), 6u);
  DbLock reader(other, DbLockMode::kShared);
  EXPECT_TRUE(reader.Held());
  // Shared locks do not exclude each other.
  DbLock second(area_, DbLockMode::kShared);
  EXPECT_TRUE(second.Held());
}

TEST_F(TableSharingTest, AWaitOfMoreThanASecondIsAnnouncedAndItsEndToo) {
  DbArea* other = Other();
  ASSERT_NE(other, nullptr);
  std::vector<bool> notices;
  DbSetLockWaitNotice([&](bool waiting) { notices.push_back(waiting); });
  DbSetLockWait(1.4);
  DbLock writer(area_, DbLockMode::kExclusive);
  DbLock reader(other, DbLockMode::kShared);
  EXPECT_FALSE(reader.Held());
  EXPECT_EQ(notices, (std::vector<bool>{true, false}));
  notices.clear();
  DbSetLockWait(0.5);
  DbLock shortWait(other, DbLockMode::kShared);
  EXPECT_TRUE(notices.empty()) << "half a second is not announced";
}

TEST_F(TableSharingTest, TakingTheLockShowsWhatAnotherAreaWrote) {
  DbArea* other = Other();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(Walk(other).size(), 6u);  // its index blocks are in its buffers now
  for (int i = 6; i < 40; ++i) DbAppend(area_, Record(i).data());  // splits the leaves
  std::vector<std::string> seen = Walk(other);
  EXPECT_EQ(seen, Walk(area_));
  EXPECT_EQ(seen.size(), 40u);
  EXPECT_EQ(DbRecCount(other), 40u);
  // A pack replaces both files by renames: the other area follows to the new files.
  {
    DbLock batch(area_, DbLockMode::kExclusive);
    DbGoTop(area_);
    for (int n = 0; n < 10; ++n, DbSkip(area_, 1)) DbDelete(area_);
    DbPack(area_);
  }
  EXPECT_EQ(Walk(other).size(), 30u);
  EXPECT_EQ(Walk(other), Walk(area_));
  ExpectPairConsistent(other, "after the other area's pack");
}

TEST_F(TableSharingTest, EveryWriteLeavesAWholePairOnDisk) {
  DbAppend(area_, Record(7).data());
  ExpectPairConsistent(area_, "append");
  DbGoTop(area_);
  DbRemove(area_);
  ExpectPairConsistent(area_, "remove");
  DbGoTop(area_);
  DbReplace(area_, Record(20).data());
  ExpectPairConsistent(area_, "replace");
  DbReindex(area_);
  ExpectPairConsistent(area_, "reindex");
  EXPECT_TRUE(errors_.Codes().empty());
}

// What a program that died in a write leaves, and what the next open makes of it.
struct CrashState {
  const char* what;
  std::function<void(std::vector<uint8_t>& table)> change;
  uint32_t records;  // after the repair
  bool markerReaderAgrees =
      true;  // python3-dbfread, which reads up to the end marker, sees them too
};

// The states of the six-record pair of the fixture (its files given) that a kill leaves.
std::vector<CrashState> CrashStates(
    const std::vector<uint8_t>& table, const std::vector<uint8_t>& extra) {
  auto record = [table](int i) {  // record i (1-based) of the table as it is
    return std::vector<uint8_t>(
        table.begin() + kHeader + (i - 1) * kRecord, table.begin() + kHeader + i * kRecord);
  };
  auto appendRecord = [](std::vector<uint8_t>& b, const std::vector<uint8_t>& image) {
    b.pop_back();  // the end marker
    b.insert(b.end(), image.begin(), image.end());
  };
  auto moveInto = [](std::vector<uint8_t>& b, const std::vector<uint8_t>& image, int i) {
    std::copy(image.begin(), image.end(), b.begin() + kHeader + (i - 1) * kRecord);
  };
  std::vector<uint8_t> live(1, ' ');
  live.insert(live.end(), extra.begin(), extra.end());
  return {
      {"flag set, nothing else", [](auto& b) { b[14] = 1; }, 6},
      {"partial record at the end",
          [=](auto& b) {
            b[14] = 1;
            appendRecord(b, std::vector<uint8_t>(live.begin(), live.begin() + 70));
          },
          6, false},
      {"whole record past the count",
          [=](auto& b) {
            b[14] = 1;
            appendRecord(b, live);
          },
          7},
      {"two whole records and a partial one",
          [=](auto& b) {
            b[14] = 1;
            appendRecord(b, live);
            b.insert(b.end(), live.begin(), live.end());
            b.insert(b.end(), live.begin(), live.begin() + 9);
          },
          8, false},
      {"the moved copy of an interrupted removal",
          [=](auto& b) {
            b[14] = 1;
            b.pop_back();
            LePut32(&b[4], 5);
            moveInto(b, record(6), 2);
          },
          5, false},
      {"removal cut short before the move",
          [](auto& b) {
            b[14] = 1;
            b.pop_back();
            LePut32(&b[4], 5);
          },
          6},
      {"append and removal of the oldest, cut short after the move",
          [=](auto& b) {
            b[14] = 1;
            appendRecord(b, live);
            moveInto(b, live, 2);
          },
          6, false},
      {"a count beyond the file",
          [](auto& b) {
            b[14] = 1;
            LePut32(&b[4], 9);
          },
          6},
      {"bytes past the count that are no record",
          [=](auto& b) {
            b[14] = 1;
            std::vector<uint8_t> junk = live;
            junk[0] = 'Z';
            appendRecord(b, junk);
          },
          6},
      {"another program's record past the count, flag clear",
          [=](auto& b) { appendRecord(b, live); }, 7},
  };
}

TEST_F(TableSharingTest, TheNextOpenRepairsWhatADeadWriterLeftByOneRule) {
  DbClose(area_);
  const std::vector<uint8_t> table = ReadFileBytes(Path("g.dbf"));
  const std::vector<uint8_t> index = ReadFileBytes(Path("g.ndx"));
  for (const CrashState& c : CrashStates(table, Record(30))) {
    std::vector<uint8_t> bytes = table;
    c.change(bytes);
    WriteFileBytes(Path("g.dbf"), bytes);
    WriteFileBytes(Path("g.ndx"), index);
    errors_.Clear();
    DbArea* area = DbUse(Path("g.dbf"));
    ASSERT_NE(area, nullptr) << c.what;
    ASSERT_EQ(DbSetIndex(area, Path("g.ndx")), 1) << c.what;
    EXPECT_FALSE(DbRepairs(area).empty()) << c.what;
    EXPECT_EQ(DbRecCount(area), c.records) << c.what;
    ExpectPairConsistent(area, c.what);
    EXPECT_TRUE(errors_.Codes().empty()) << c.what;
    DbClose(area);
    EXPECT_EQ(ReadFileBytes(Path("g.dbf"))[14], 0) << c.what;
  }
}

// What each reader shows of the pair g.dbf, g.ndx.
struct ReaderViews {
  std::vector<std::string> byRecord;  // a read-only area: record data in record order
  std::vector<std::string> byIndex;   // and in the order of the index
  std::string dump;                   // dbftool dump --csv
  std::string dumpByIndex;            // dbftool dump --index --csv
  int checkStatus = -1;               // dbftool check, its standard output
  std::string check;
  std::string checkNotes;    // and its standard error
  std::string markerReader;  // python3-dbfread: the records up to the end marker
};

class InterruptedWriteTest : public TableSharingTest {
 protected:
  ReaderViews ReadEveryWay() {
    ReaderViews views;
    DbArea* area = DbOpen(Path("g.dbf"), DbOpenMode::kReadOnly);
    EXPECT_NE(area, nullptr);
    if (!area) return views;
    views.byRecord = EveryRecord(area);
    EXPECT_EQ(DbSetIndex(area, Path("g.ndx")), 1);
    views.byIndex = EveryRecord(area);
    DbClose(area);
    const std::string tool = std::string(DBFTOOL_PATH) + " ";
    const std::string pair = Path("g.dbf") + " " + Path("g.ndx");
    RunCommand(tool + "dump " + Path("g.dbf") + " --csv 2>/dev/null", &views.dump);
    RunCommand(tool + "dump " + Path("g.dbf") + " --index " + Path("g.ndx") + " --csv 2>/dev/null",
        &views.dumpByIndex);
    views.checkStatus =
        RunCommand(tool + "check " + pair + " 2>" + Path("check.err"), &views.check);
    std::vector<uint8_t> notes = ReadFileBytes(Path("check.err"));
    views.checkNotes.assign(notes.begin(), notes.end());
    RunCommand("/usr/bin/python3 " PEER_SCRIPT_DIR "/read_dbfread.py " + Path("g.dbf") + " 2>&1",
        &views.markerReader);
    return views;
  }
};

// Between a kill in a write and the next program that writes, every reader shows the records
// that program's repair will leave, in the order its rebuilt index will give, and touches
// neither file; so does python3-dbfread, wherever the write's steps leave the records before
// the end marker whole.
TEST_F(InterruptedWriteTest, EveryReaderSeesWhatTheNextWriterLeaves) {
  DbClose(area_);
  ASSERT_EQ(RunCommand("/usr/bin/python3 -c 'import dbfread' 2>/dev/null"), 0)
      << "peer tool missing: install the Debian package python3-dbfread (scripts/deps.sh)";
  const std::vector<uint8_t> table = ReadFileBytes(Path("g.dbf"));
  const std::vector<uint8_t> index = ReadFileBytes(Path("g.ndx"));
  for (const CrashState& c : CrashStates(table, Record(30))) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = table;
    c.change(bytes);
    WriteFileBytes(Path("g.dbf"), bytes);
    WriteFileBytes(Path("g.ndx"), index);
    ReaderViews before = ReadEveryWay();
    EXPECT_EQ(ReadFileBytes(Path("g.dbf")), bytes) << "a reader repairs nothing";
    EXPECT_EQ(ReadFileBytes(Path("g.ndx")), index) << "a reader repairs nothing";
    EXPECT_EQ(before.byRecord.size(), c.records);

    DbArea* next = DbUse(Path("g.dbf"));  // the next program that writes
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(DbSetIndex(next, Path("g.ndx")), 1);
    std::vector<std::string> byIndex = EveryRecord(next);
    DbSetOrder(next, 0);
    std::vector<std::string> byRecord = EveryRecord(next);
    DbClose(next);
    ReaderViews after = ReadEveryWay();

    EXPECT_EQ(before.byRecord, byRecord);
    EXPECT_EQ(before.byIndex, byIndex);
    EXPECT_EQ(before.dump, after.dump);
    EXPECT_EQ(before.dumpByIndex, after.dumpByIndex);
    EXPECT_EQ(after.checkStatus, 0) << after.check;
    // The index file as it stands is checked against the records as the repair leaves them.
    if (before.checkStatus == 0) {
      EXPECT_EQ(before.check, after.check);
    } else {
      EXPECT_NE(before.checkNotes.find("needs a repair"), std::string::npos) << before.checkNotes;
    }
    if (c.markerReaderAgrees) {
      EXPECT_EQ(before.markerReader, after.markerReader);
    }
    EXPECT_EQ(after.byRecord, byRecord);
  }
}

TEST_F(TableSharingTest, ARepairWithoutTheIndexLeavesTheFlagForTheProgramThatOpensIt) {
  DbClose(area_);
  std::vector<uint8_t> bytes = ReadFileBytes(Path("g.dbf"));
  bytes[14] = 1;
  bytes.pop_back();
  std::vector<uint8_t> extra(1, ' ');
  std::vector<uint8_t> data = Record(31);
  extra.insert(extra.end(), data.begin(), data.end());
  bytes.insert(bytes.end(), extra.begin(), extra.end());
  WriteFileBytes(Path("g.dbf"), bytes);
  DbArea* tableOnly = DbUse(Path("g.dbf"));
  ASSERT_NE(tableOnly, nullptr);
  EXPECT_EQ(DbRecCount(tableOnly), 7u);
  DbClose(tableOnly);
  EXPECT_EQ(ReadFileBytes(Path("g.dbf"))[14], 1) << "the index has not been rebuilt yet";
  DbArea* area = DbUse(Path("g.dbf"));
  ASSERT_EQ(DbSetIndex(area, Path("g.ndx")), 1);
  ExpectPairConsistent(area, "after the index was opened");
  EXPECT_EQ(Walk(area).size(), 7u);
}

TEST_F(TableSharingTest, AFailedWritePutsBothFilesBackAndStops) {
  // A file size limit stands in for a full disk: writes past it fail.
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  for (int i = 6; i < 13; ++i) DbAppend(area_, Record(i).data());
  const std::vector<uint8_t> table = ReadFileBytes(Path("g.dbf"));
  const std::vector<uint8_t> index = ReadFileBytes(Path("g.ndx"));
  struct Case {
    const char* what;
    rlim_t limit;
  };
  // Room for the record but not for the index's next block; no room for the record.
  for (const Case& c : {Case{"index block", index.size()}, Case{"record", table.size() + 20}}) {
    errors_.Clear();
    struct rlimit tight = old;
    tight.rlim_cur = std::max<rlim_t>(c.limit, table.size());
    setrlimit(RLIMIT_FSIZE, &tight);
    {
      DbLock write(area_, DbLockMode::kExclusive);
      for (int i = 0; i < 20; ++i) DbAppend(area_, Record(40 + i).data());
    }
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kWrite})
        << c.what << ": the first failure stops the write";
    std::vector<uint8_t> after = ReadFileBytes(Path("g.dbf"));
    EXPECT_EQ(after.size(), table.size()) << c.what;
    auto differ = std::mismatch(after.begin(), after.end(), table.begin(), table.end());
    EXPECT_TRUE(after == table) << c.what << ": first difference at "
                                << (differ.first - after.begin());
    EXPECT_EQ(ReadFileBytes(Path("g.ndx")), index) << c.what;
    EXPECT_EQ(DbRecCount(area_), 13u) << c.what;
  }
  // With room again, the area goes on from there.
  errors_.Clear();
  DbAppend(area_, Record(60).data());
  EXPECT_TRUE(errors_.Codes().empty());
  ExpectPairConsistent(area_, "after the failures");
  EXPECT_EQ(Walk(area_).size(), 14u);
}

TEST_F(TableSharingTest, AReadOnlyAreaReadsAndRefusesToWrite) {
  DbClose(area_);
  fs::permissions(Path("g.dbf"), fs::perms::owner_read);
  fs::permissions(Path("g.ndx"), fs::perms::owner_read);
  DbArea* area = DbOpen(Path("g.dbf"), DbOpenMode::kReadOnly);
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(DbSetIndex(area, Path("g.ndx")), 1);
  EXPECT_EQ(Walk(area).size(), 6u);
  errors_.Clear();
  DbAppend(area, Record(8).data());
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kWrite});
  EXPECT_EQ(DbRecCount(area), 6u);
  DbClose(area);
  fs::permissions(Path("g.dbf"), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(Path("g.ndx"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(TableSharingTest, APairIsCreatedWholeAndAnExistingTableIsUsedInstead) {
  DbArea* created = DbCreatePair(
      Path("new.dbf"), GradeSchema().data(), 6, Path("new.ndx"), "name+id+date+stime", false);
  ASSERT_NE(created, nullptr);
  DbAppend(created, Record(1).data());
  DbClose(created);
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"g.dbf", "g.ndx", "new.dbf", "new.ndx"}));
  // A second creator finds the table there and opens it, records and all.
  DbArea* again = DbCreatePair(
      Path("new.dbf"), GradeSchema().data(), 6, Path("new.ndx"), "name+id+date+stime", false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(DbRecCount(again), 1u);
  EXPECT_EQ(Walk(again).size(), 1u);
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"g.dbf", "g.ndx", "new.dbf", "new.ndx"}));
  EXPECT_TRUE(errors_.Codes().empty());
}

TEST_F(TableSharingTest, FilesAKilledProgramLeftBesideThePairGoOnceTheyAreOld) {
  const std::vector<std::string> old = {
      ".new.dbf.999999.1.tmp", ".new.ndx.999999.2.tmp", "new.$$1"};
  const std::string young = ".new.dbf.999998.1.tmp";
  for (const std::string& name : old) {
    WriteFileBytes(Path(name), {1, 2, 3});
    fs::last_write_time(Path(name), fs::file_time_type::clock::now() - std::chrono::minutes(5));
  }
  WriteFileBytes(Path(young), {1, 2, 3});  // perhaps another program's, at work
  DbArea* created = DbCreatePair(
      Path("new.dbf"), GradeSchema().data(), 6, Path("new.ndx"), "name+id+date+stime", false);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(
      FilesInDir(), (std::vector<std::string>{young, "g.dbf", "g.ndx", "new.dbf", "new.ndx"}));
}

TEST_F(TableSharingTest, AMissingOrZeroedIndexIsBuiltAgainFromItsExpression) {
  DbClose(area_);
  for (const char* what : {"zeroed", "missing", "empty"}) {
    if (std::string(what) == "missing")
      fs::remove(Path("g.ndx"));
    else
      WriteFileBytes(
          Path("g.ndx"), std::vector<uint8_t>(std::string(what) == "zeroed" ? 2048 : 0, 0));
    errors_.Clear();
    DbArea* area = DbUse(Path("g.dbf"));
    ASSERT_EQ(DbUseIndex(area, Path("g.ndx"), "name+id+date+stime", false), 1) << what;
    EXPECT_TRUE(errors_.Codes().empty()) << what;
    EXPECT_FALSE(DbRepairs(area).empty()) << what;
    ExpectPairConsistent(area, what);
    DbClose(area);
  }
}

TEST_F(TableSharingTest, FieldNamesInCapitalsServeAnIndexInSmallLetters) {
  std::vector<DbFieldSpec> capitals = GradeSchema();
  for (DbFieldSpec& field : capitals)
    for (char* c = field.name; *c; ++c) *c = static_cast<char>(std::toupper(*c));
  DbArea* area = DbCreate(Path("caps.dbf"), capitals.data(), 6);
  ASSERT_NE(area, nullptr);
  for (int i = 0; i < 4; ++i) DbAppend(area, Record(i).data());
  ASSERT_EQ(DbUseIndex(area, Path("caps.ndx"), "name+id+date+stime", false), 1);
  DbAppend(area, Record(5).data());
  EXPECT_EQ(Walk(area).size(), 5u);
  EXPECT_TRUE(DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1)).problems.empty());
  EXPECT_TRUE(errors_.Codes().empty());
}

}  // namespace
