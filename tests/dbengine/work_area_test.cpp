// Work areas: positioning rules, seek and count by prefix, skip, append, replace, remove,
// deletion marks, index slots, and the calling order of the drill program.
#include <cstring>

#include "db_test_support.h"
#include "dbengine/index_check.h"

namespace {

class WorkAreaTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    area_ = CreateGradeDatabase(Path("g.dbf"), Path("g.ndx"));
    ASSERT_NE(area_, nullptr);
  }

  void Append(const std::string& name, int course, const std::string& date, const std::string& time,
      const std::string& result = "o") {
    DbAppend(area_, GradeRecord(name, course, date, time, result).data());
  }

  // The name field of the current record, blanks and zero byte removed.
  std::string CurrentName() {
    std::vector<uint8_t> data = CurrentData(area_);
    std::string name(data.begin(), data.begin() + 30);
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }

  std::string CurrentDate() {
    std::vector<uint8_t> data = CurrentData(area_);
    return std::string(data.begin() + 34, data.begin() + 44);
  }

  void ExpectConsistent() {
    for (int i = 1; i <= area_->indexCount; ++i) {
      DbIndexCheck check = DbCheckIndex(DbTableOf(area_), DbIndexOf(area_, i));
      EXPECT_TRUE(check.problems.empty())
          << "index " << i << ": " << (check.problems.empty() ? "" : check.problems[0]);
    }
  }

  DbArea* area_ = nullptr;
};

TEST_F(WorkAreaTest, NewDatabaseCountsNothingAndStandsAtBofAndEof) {
  std::vector<uint8_t> prefix = StudentCoursePrefix("SATO", 1);
  EXPECT_EQ(DbCount(area_, prefix.data(), 34), 0u);
  EXPECT_TRUE(DbBof(area_));
  EXPECT_TRUE(DbEof(area_));
  EXPECT_EQ(DbRecNo(area_), 1u);
  DbSeek(area_, prefix.data(), 34);
  EXPECT_TRUE(DbBof(area_) && DbEof(area_));
  DbGoTop(area_);
  EXPECT_TRUE(DbBof(area_) && DbEof(area_));
  DbGoBottom(area_);
  EXPECT_TRUE(DbBof(area_) && DbEof(area_));
  EXPECT_TRUE(errors_.Codes().empty());
}

TEST_F(WorkAreaTest, ThreeRecordsOfOneStudentAndCourseCountSeekAndSkipInKeyOrder) {
  Append("SATO", 1, "1996.05.02", "09:00:00");
  Append("ITO", 1, "1996.05.01", "09:00:00");
  Append("SATO", 1, "1996.05.01", "15:00:00");
  Append("SATO", 2, "1996.04.01", "09:00:00");
  Append("SATO", 1, "1996.05.01", "08:30:00");
  std::vector<uint8_t> prefix = StudentCoursePrefix("SATO", 1);
  EXPECT_EQ(DbCount(area_, prefix.data(), 34), 3u);
  EXPECT_FALSE(DbEof(area_));
  EXPECT_EQ(DbRecNo(area_), 4u) << "count ends on the first record after the matches";
  DbSeek(area_, prefix.data(), 34);
  ASSERT_FALSE(DbEof(area_));
  EXPECT_EQ(DbRecNo(area_), 5u);
  DbSkip(area_, 1);
  EXPECT_EQ(DbRecNo(area_), 3u);
  DbSkip(area_, 1);
  EXPECT_EQ(DbRecNo(area_), 1u);
  EXPECT_EQ(CurrentDate(), "1996.05.02");
  std::vector<uint8_t> student = StudentPrefix("SATO");
  EXPECT_EQ(DbCount(area_, student.data(), 31), 4u);
  EXPECT_TRUE(DbEof(area_));
  EXPECT_EQ(DbRecNo(area_), 6u);
  std::vector<uint8_t> nobody = StudentPrefix("NOBODY");
  DbSeek(area_, nobody.data(), 31);
  EXPECT_TRUE(DbEof(area_));
  EXPECT_FALSE(DbBof(area_));
}

TEST_F(WorkAreaTest, SkipFromTheEndsFollowsTheRules) {
  for (const char* name : {"C", "A", "D", "B"}) Append(name, 1, "1996.05.01", "09:00:00");
  // Key order A(2) B(4) C(1) D(3).
  struct Case {
    const char* what;
    std::function<void()> go;
    int32_t skip;
    uint32_t recno;
    bool bof, eof;
  };
  const Case cases[] = {
      {"skip 1 from BOF lands on the second",
          [&] {
            DbGoTop(area_);
            DbSkip(area_, -1);
          },
          1, 4, false, false},
      {"skip -1 from EOF lands on the last",
          [&] {
            DbGoBottom(area_);
            DbSkip(area_, 1);
          },
          -1, 3, false, false},
      {"skip -1 from the first sets BOF on record 1", [&] { DbGoTop(area_); }, -1, 1, true, false},
      {"skip past the last sets EOF", [&] { DbGoBottom(area_); }, 1, 5, false, true},
      {"skip 1 from EOF stays at EOF",
          [&] {
            DbGoBottom(area_);
            DbSkip(area_, 1);
          },
          1, 5, false, true},
      {"skip -1 from BOF stays at BOF",
          [&] {
            DbGoTop(area_);
            DbSkip(area_, -1);
          },
          -1, 1, true, false},
      {"skip 2 inside", [&] { DbGoTop(area_); }, 2, 1, false, false},
      {"skip -3 from EOF",
          [&] {
            DbGoBottom(area_);
            DbSkip(area_, 1);
          },
          -3, 4, false, false},
      {"skip 10 runs off the end", [&] { DbGoTop(area_); }, 10, 5, false, true},
  };
  for (const Case& c : cases) {
    c.go();
    DbSkip(area_, c.skip);
    EXPECT_EQ(DbRecNo(area_), c.recno) << c.what;
    EXPECT_EQ(DbBof(area_), c.bof) << c.what;
    EXPECT_EQ(DbEof(area_), c.eof) << c.what;
  }
  // The same rules in record order.
  DbSetOrder(area_, 0);
  EXPECT_EQ(DbRecNo(area_), 1u);
  DbSkip(area_, -1);
  EXPECT_TRUE(DbBof(area_));
  EXPECT_EQ(DbRecNo(area_), 1u);
  DbSkip(area_, 1);
  EXPECT_EQ(DbRecNo(area_), 2u);
  DbGoBottom(area_);
  EXPECT_EQ(DbRecNo(area_), 4u);
  DbSkip(area_, 1);
  EXPECT_TRUE(DbEof(area_));
  EXPECT_EQ(DbRecNo(area_), 5u);
  DbSkip(area_, -1);
  EXPECT_EQ(DbRecNo(area_), 4u);
}

TEST_F(WorkAreaTest, OperationsWithoutACurrentRecordRaiseNineAndChangeNothing) {
  Append("A", 1, "1996.05.01", "09:00:00");
  DbGoBottom(area_);
  DbSkip(area_, 1);
  ASSERT_TRUE(DbEof(area_));
  std::vector<uint8_t> before = ReadFileBytes(Path("g.dbf"));
  std::vector<uint8_t> buffer(kGradeDataLength, 'x');
  std::vector<uint8_t> other = GradeRecord("B", 1, "1996.05.01", "09:00:00");
  DbGet(area_, buffer.data());
  DbReplace(area_, other.data());
  DbRemove(area_);
  DbDelete(area_);
  DbRecall(area_);
  EXPECT_EQ(DbDeleted(area_), -1);
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>(6, DbError::kBofEof));
  EXPECT_EQ(buffer, std::vector<uint8_t>(kGradeDataLength, 'x'));
  EXPECT_EQ(ReadFileBytes(Path("g.dbf")), before);
  EXPECT_EQ(DbRecCount(area_), 1u);
}

TEST_F(WorkAreaTest, RemovingRecordTwoOfFiveMovesTheLastIntoTheHole) {
  for (const char* name : {"E", "B", "D", "A", "C"}) Append(name, 1, "1996.05.01", "09:00:00");
  DbSetOrder(area_, 0);
  DbSkip(area_, 1);
  ASSERT_EQ(DbRecNo(area_), 2u);
  DbRemove(area_);
  EXPECT_EQ(DbRecCount(area_), 4u);
  EXPECT_EQ(DbRecNo(area_), 2u);
  EXPECT_EQ(CurrentName(), "C");
  EXPECT_EQ(FileSize(Path("g.dbf")), 225u + 4 * 165 + 1);  // complete with its end marker
  EXPECT_EQ(ReadFileBytes(Path("g.dbf"))[4], 4);           // and its count
  ExpectConsistent();
  std::string names;
  for (DbSetOrder(area_, 1); !DbEof(area_); DbSkip(area_, 1)) names += CurrentName();
  EXPECT_EQ(names, "ACDE");
}

TEST_F(WorkAreaTest, RemovingTheOnlyRecordLeavesAnEmptyTable) {
  Append("A", 1, "1996.05.01", "09:00:00");
  DbGoTop(area_);
  DbRemove(area_);
  EXPECT_EQ(DbRecCount(area_), 0u);
  EXPECT_TRUE(DbBof(area_) && DbEof(area_));
  EXPECT_EQ(FileSize(Path("g.dbf")), 32u * 6 + 34);  // the end marker is written at once
  ExpectConsistent();
  DbClose(area_);
  EXPECT_EQ(FileSize(Path("g.dbf")), 226u);
}

TEST_F(WorkAreaTest, ReplaceExchangesTheKeyInEveryIndex) {
  ASSERT_EQ(DbMakeIndex(area_, Path("t.ndx"), "stime", false), 2);
  Append("A", 1, "1996.05.01", "09:00:00");
  Append("B", 1, "1996.05.01", "10:00:00");
  Append("C", 1, "1996.05.01", "08:00:00");
  DbGoTop(area_);
  DbSkip(area_, 1);
  ASSERT_EQ(CurrentName(), "B");
  DbReplace(area_, GradeRecord("Z", 1, "1996.05.01", "11:00:00").data());
  EXPECT_EQ(DbRecNo(area_), 2u);
  EXPECT_FALSE(DbEof(area_));
  DbSkip(area_, 1);
  EXPECT_TRUE(DbEof(area_)) << "Z is the last key now";
  ExpectConsistent();
  DbSetOrder(area_, 2);
  std::string names;
  for (; !DbEof(area_); DbSkip(area_, 1)) names += CurrentName();
  EXPECT_EQ(names, "CAZ");
  EXPECT_TRUE(errors_.Codes().empty());
}

TEST_F(WorkAreaTest, UniqueIndexMissesOnlyTheDuplicateRecord) {
  ASSERT_EQ(DbMakeIndex(area_, Path("u.ndx"), "name", true), 2);
  Append("A", 1, "1996.05.01", "09:00:00");
  Append("A", 2, "1996.05.01", "09:00:00");
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kDuplicateKey});
  EXPECT_EQ(DbRecCount(area_), 2u);
  std::vector<uint8_t> prefix = StudentPrefix("A");
  EXPECT_EQ(DbCount(area_, prefix.data(), 31), 2u);
  DbSetOrder(area_, 2);
  EXPECT_EQ(DbCount(area_, prefix.data(), 31), 1u);
}

TEST_F(WorkAreaTest, DeletionMarksAndTheHideSwitch) {
  for (const char* name : {"A", "B", "C"}) Append(name, 1, "1996.05.01", "09:00:00");
  DbGoTop(area_);
  DbSkip(area_, 1);
  DbDelete(area_);
  EXPECT_EQ(DbDeleted(area_), 1);
  DbRecall(area_);
  EXPECT_EQ(DbDeleted(area_), 0);
  DbDelete(area_);
  DbSetDeleted(true);
  std::string names;
  for (DbGoTop(area_); !DbEof(area_); DbSkip(area_, 1)) names += CurrentName();
  EXPECT_EQ(names, "AC");
  std::vector<uint8_t> b = StudentPrefix("B");
  EXPECT_EQ(DbCount(area_, b.data(), 31), 0u);
  DbSeek(area_, b.data(), 31);
  EXPECT_TRUE(DbEof(area_));
  DbSetDeleted(false);
  DbSeek(area_, b.data(), 31);
  EXPECT_EQ(DbRecNo(area_), 2u);
  DbPack(area_);
  EXPECT_EQ(DbRecCount(area_), 2u);
  ExpectConsistent();
}

TEST_F(WorkAreaTest, AnEleventhIndexIsRefusedWithFour) {
  for (int i = 2; i <= 10; ++i)
    ASSERT_EQ(DbMakeIndex(area_, Path("i" + std::to_string(i) + ".ndx"), "id", false), i);
  EXPECT_EQ(DbMakeIndex(area_, Path("i11.ndx"), "id", false), 0);
  EXPECT_EQ(DbSetIndex(area_, Path("g.ndx")), 0);
  EXPECT_EQ(
      errors_.Codes(), (std::vector<DbError>{DbError::kTooManyIndexes, DbError::kTooManyIndexes}));
  EXPECT_EQ(area_->indexCount, 10);
  EXPECT_FALSE(std::filesystem::exists(Path("i11.ndx")));
  DbCloseIndex(area_);
  EXPECT_EQ(area_->indexCount, 9);
  EXPECT_EQ(DbIndexOf(area_, 10), nullptr);
}

TEST_F(WorkAreaTest, MissingIndexLeavesTheAreaInRecordOrder) {
  Append("B", 1, "1996.05.01", "09:00:00");
  DbClose(area_);
  DbArea* area = DbUse(Path("g.dbf"));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(DbSetIndex(area, Path("missing.ndx")), 0);
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kNoFile});
  std::vector<uint8_t> prefix = StudentPrefix("B");
  EXPECT_EQ(DbCount(area, prefix.data(), 31), 0u);
  DbSeek(area, prefix.data(), 31);
  EXPECT_EQ(DbRecNo(area), 1u);
  EXPECT_FALSE(DbEof(area));
  EXPECT_EQ(DbUse(Path("missing.dbf")), nullptr);
}

TEST_F(WorkAreaTest, ReopenedDatabaseKeepsEverything) {
  for (int i = 0; i < 30; ++i) Append("S" + std::to_string(i % 7), i % 3, "1996.05.01", "09:00:00");
  DbCloseAll();
  DbArea* area = DbUse(Path("g.dbf"));
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(DbSetIndex(area, Path("g.ndx")), 1);
  EXPECT_EQ(DbRecCount(area), 30u);
  DbIndexCheck check = DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1));
  EXPECT_TRUE(check.problems.empty());
  EXPECT_EQ(check.entries, 30u);
}

TEST_F(WorkAreaTest, CopyRecordsFillsAndReindexesTheTarget) {
  for (const char* name : {"C", "A", "B"}) Append(name, 1, "1996.05.01", "09:00:00");
  const DbFieldSpec fieldSpecs[] = {{"name", 'C', 10, 0}, {"kekka", 'C', 5, 0}};
  DbArea* target = DbCreate(Path("t.dbf"), fieldSpecs, 2);
  ASSERT_NE(target, nullptr);
  ASSERT_EQ(DbMakeIndex(target, Path("t.ndx"), "name", false), 1);
  DbCopyRecords(area_, target);
  EXPECT_EQ(DbRecCount(target), 3u);
  EXPECT_EQ(DbRecNo(target), 2u) << "the top of the reindexed target is A";
  DbIndexCheck check = DbCheckIndex(DbTableOf(target), DbIndexOf(target, 1));
  EXPECT_TRUE(check.problems.empty());
}

}  // namespace
