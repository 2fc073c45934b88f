// Work areas: positioning rules, seek and count by prefix, skip, append, replace, remove,
// deletion marks, index slots, and the calling order of the drill program.
#include <cstring>

#include "db_test_support.h"
#include "dbengine/index_check.h"

namespace {

class WorkAreaTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        area_ = CreateGradeDatabase(path("g.dbf"), path("g.ndx"));
        ASSERT_NE(area_, nullptr);
    }

    void Append(const std::string& name, int course, const std::string& date, const std::string& time,
                const std::string& result = "o")
    {
        Db_Append(area_, GradeRecord(name, course, date, time, result).data());
    }

    // The name field of the current record, blanks and zero byte removed.
    std::string CurrentName()
    {
        std::vector<uint8_t> data = CurrentData(area_);
        std::string name(data.begin(), data.begin() + 30);
        return name.substr(0, name.find_last_not_of(' ') + 1);
    }

    std::string CurrentDate()
    {
        std::vector<uint8_t> data = CurrentData(area_);
        return std::string(data.begin() + 34, data.begin() + 44);
    }

    void ExpectConsistent()
    {
        for (int i = 1; i <= area_->indexCount; ++i) {
            DbIndexCheck check = Db_CheckIndex(Db_Table(area_), Db_Index(area_, i));
            EXPECT_TRUE(check.problems.empty()) << "index " << i << ": "
                << (check.problems.empty() ? "" : check.problems[0]);
        }
    }

    DbArea* area_ = nullptr;
};

TEST_F(WorkAreaTest, NewDatabaseCountsNothingAndStandsAtBofAndEof)
{
    std::vector<uint8_t> prefix = StudentCoursePrefix("SATO", 1);
    EXPECT_EQ(Db_Count(area_, prefix.data(), 34), 0u);
    EXPECT_TRUE(Db_Bof(area_));
    EXPECT_TRUE(Db_Eof(area_));
    EXPECT_EQ(Db_RecNo(area_), 1u);
    Db_Seek(area_, prefix.data(), 34);
    EXPECT_TRUE(Db_Bof(area_) && Db_Eof(area_));
    Db_GoTop(area_);
    EXPECT_TRUE(Db_Bof(area_) && Db_Eof(area_));
    Db_GoBottom(area_);
    EXPECT_TRUE(Db_Bof(area_) && Db_Eof(area_));
    EXPECT_TRUE(errors_.codes().empty());
}

TEST_F(WorkAreaTest, ThreeRecordsOfOneStudentAndCourseCountSeekAndSkipInKeyOrder)
{
    Append("SATO", 1, "1996.05.02", "09:00:00");
    Append("ITO", 1, "1996.05.01", "09:00:00");
    Append("SATO", 1, "1996.05.01", "15:00:00");
    Append("SATO", 2, "1996.04.01", "09:00:00");
    Append("SATO", 1, "1996.05.01", "08:30:00");
    std::vector<uint8_t> prefix = StudentCoursePrefix("SATO", 1);
    EXPECT_EQ(Db_Count(area_, prefix.data(), 34), 3u);
    EXPECT_FALSE(Db_Eof(area_));
    EXPECT_EQ(Db_RecNo(area_), 4u) << "count ends on the first record after the matches";
    Db_Seek(area_, prefix.data(), 34);
    ASSERT_FALSE(Db_Eof(area_));
    EXPECT_EQ(Db_RecNo(area_), 5u);
    Db_Skip(area_, 1);
    EXPECT_EQ(Db_RecNo(area_), 3u);
    Db_Skip(area_, 1);
    EXPECT_EQ(Db_RecNo(area_), 1u);
    EXPECT_EQ(CurrentDate(), "1996.05.02");
    std::vector<uint8_t> student = StudentPrefix("SATO");
    EXPECT_EQ(Db_Count(area_, student.data(), 31), 4u);
    EXPECT_TRUE(Db_Eof(area_));
    EXPECT_EQ(Db_RecNo(area_), 6u);
    std::vector<uint8_t> nobody = StudentPrefix("NOBODY");
    Db_Seek(area_, nobody.data(), 31);
    EXPECT_TRUE(Db_Eof(area_));
    EXPECT_FALSE(Db_Bof(area_));
}

TEST_F(WorkAreaTest, SkipFromTheEndsFollowsTheRules)
{
    for (const char* name : {"C", "A", "D", "B"}) Append(name, 1, "1996.05.01", "09:00:00");
    // Key order A(2) B(4) C(1) D(3).
    struct Case { const char* what; std::function<void()> go; int32_t skip; uint32_t recno; bool bof, eof; };
    const Case cases[] = {
        {"skip 1 from BOF lands on the second", [&] { Db_GoTop(area_); Db_Skip(area_, -1); }, 1, 4, false, false},
        {"skip -1 from EOF lands on the last", [&] { Db_GoBottom(area_); Db_Skip(area_, 1); }, -1, 3, false, false},
        {"skip -1 from the first sets BOF on record 1", [&] { Db_GoTop(area_); }, -1, 1, true, false},
        {"skip past the last sets EOF", [&] { Db_GoBottom(area_); }, 1, 5, false, true},
        {"skip 1 from EOF stays at EOF", [&] { Db_GoBottom(area_); Db_Skip(area_, 1); }, 1, 5, false, true},
        {"skip -1 from BOF stays at BOF", [&] { Db_GoTop(area_); Db_Skip(area_, -1); }, -1, 1, true, false},
        {"skip 2 inside", [&] { Db_GoTop(area_); }, 2, 1, false, false},
        {"skip -3 from EOF", [&] { Db_GoBottom(area_); Db_Skip(area_, 1); }, -3, 4, false, false},
        {"skip 10 runs off the end", [&] { Db_GoTop(area_); }, 10, 5, false, true},
    };
    for (const Case& c : cases) {
        c.go();
        Db_Skip(area_, c.skip);
        EXPECT_EQ(Db_RecNo(area_), c.recno) << c.what;
        EXPECT_EQ(Db_Bof(area_), c.bof) << c.what;
        EXPECT_EQ(Db_Eof(area_), c.eof) << c.what;
    }
    // The same rules in record order.
    Db_SetOrder(area_, 0);
    EXPECT_EQ(Db_RecNo(area_), 1u);
    Db_Skip(area_, -1);
    EXPECT_TRUE(Db_Bof(area_));
    EXPECT_EQ(Db_RecNo(area_), 1u);
    Db_Skip(area_, 1);
    EXPECT_EQ(Db_RecNo(area_), 2u);
    Db_GoBottom(area_);
    EXPECT_EQ(Db_RecNo(area_), 4u);
    Db_Skip(area_, 1);
    EXPECT_TRUE(Db_Eof(area_));
    EXPECT_EQ(Db_RecNo(area_), 5u);
    Db_Skip(area_, -1);
    EXPECT_EQ(Db_RecNo(area_), 4u);
}

TEST_F(WorkAreaTest, OperationsWithoutACurrentRecordRaiseNineAndChangeNothing)
{
    Append("A", 1, "1996.05.01", "09:00:00");
    Db_GoBottom(area_);
    Db_Skip(area_, 1);
    ASSERT_TRUE(Db_Eof(area_));
    std::vector<uint8_t> before = ReadFileBytes(path("g.dbf"));
    std::vector<uint8_t> buffer(kGradeDataLength, 'x');
    std::vector<uint8_t> other = GradeRecord("B", 1, "1996.05.01", "09:00:00");
    Db_Get(area_, buffer.data());
    Db_Replace(area_, other.data());
    Db_Remove(area_);
    Db_Delete(area_);
    Db_Recall(area_);
    EXPECT_EQ(Db_Deleted(area_), -1);
    EXPECT_EQ(errors_.codes(), std::vector<DbError>(6, DbError::BofEof));
    EXPECT_EQ(buffer, std::vector<uint8_t>(kGradeDataLength, 'x'));
    EXPECT_EQ(ReadFileBytes(path("g.dbf")), before);
    EXPECT_EQ(Db_RecCount(area_), 1u);
}

TEST_F(WorkAreaTest, RemovingRecordTwoOfFiveMovesTheLastIntoTheHole)
{
    for (const char* name : {"E", "B", "D", "A", "C"}) Append(name, 1, "1996.05.01", "09:00:00");
    Db_SetOrder(area_, 0);
    Db_Skip(area_, 1);
    ASSERT_EQ(Db_RecNo(area_), 2u);
    Db_Remove(area_);
    EXPECT_EQ(Db_RecCount(area_), 4u);
    EXPECT_EQ(Db_RecNo(area_), 2u);
    EXPECT_EQ(CurrentName(), "C");
    EXPECT_EQ(FileSize(path("g.dbf")), 225u + 4 * 165 + 1);  // complete with its end marker
    EXPECT_EQ(ReadFileBytes(path("g.dbf"))[4], 4);           // and its count
    ExpectConsistent();
    std::string names;
    for (Db_SetOrder(area_, 1); !Db_Eof(area_); Db_Skip(area_, 1)) names += CurrentName();
    EXPECT_EQ(names, "ACDE");
}

TEST_F(WorkAreaTest, RemovingTheOnlyRecordLeavesAnEmptyTable)
{
    Append("A", 1, "1996.05.01", "09:00:00");
    Db_GoTop(area_);
    Db_Remove(area_);
    EXPECT_EQ(Db_RecCount(area_), 0u);
    EXPECT_TRUE(Db_Bof(area_) && Db_Eof(area_));
    EXPECT_EQ(FileSize(path("g.dbf")), 32u * 6 + 34);  // the end marker is written at once
    ExpectConsistent();
    Db_Close(area_);
    EXPECT_EQ(FileSize(path("g.dbf")), 226u);
}

TEST_F(WorkAreaTest, ReplaceExchangesTheKeyInEveryIndex)
{
    ASSERT_EQ(Db_MakeIndex(area_, path("t.ndx"), "stime", false), 2);
    Append("A", 1, "1996.05.01", "09:00:00");
    Append("B", 1, "1996.05.01", "10:00:00");
    Append("C", 1, "1996.05.01", "08:00:00");
    Db_GoTop(area_);
    Db_Skip(area_, 1);
    ASSERT_EQ(CurrentName(), "B");
    Db_Replace(area_, GradeRecord("Z", 1, "1996.05.01", "11:00:00").data());
    EXPECT_EQ(Db_RecNo(area_), 2u);
    EXPECT_FALSE(Db_Eof(area_));
    Db_Skip(area_, 1);
    EXPECT_TRUE(Db_Eof(area_)) << "Z is the last key now";
    ExpectConsistent();
    Db_SetOrder(area_, 2);
    std::string names;
    for (; !Db_Eof(area_); Db_Skip(area_, 1)) names += CurrentName();
    EXPECT_EQ(names, "CAZ");
    EXPECT_TRUE(errors_.codes().empty());
}

TEST_F(WorkAreaTest, UniqueIndexMissesOnlyTheDuplicateRecord)
{
    ASSERT_EQ(Db_MakeIndex(area_, path("u.ndx"), "name", true), 2);
    Append("A", 1, "1996.05.01", "09:00:00");
    Append("A", 2, "1996.05.01", "09:00:00");
    EXPECT_EQ(errors_.codes(), std::vector<DbError>{DbError::DuplicateKey});
    EXPECT_EQ(Db_RecCount(area_), 2u);
    std::vector<uint8_t> prefix = StudentPrefix("A");
    EXPECT_EQ(Db_Count(area_, prefix.data(), 31), 2u);
    Db_SetOrder(area_, 2);
    EXPECT_EQ(Db_Count(area_, prefix.data(), 31), 1u);
}

TEST_F(WorkAreaTest, DeletionMarksAndTheHideSwitch)
{
    for (const char* name : {"A", "B", "C"}) Append(name, 1, "1996.05.01", "09:00:00");
    Db_GoTop(area_);
    Db_Skip(area_, 1);
    Db_Delete(area_);
    EXPECT_EQ(Db_Deleted(area_), 1);
    Db_Recall(area_);
    EXPECT_EQ(Db_Deleted(area_), 0);
    Db_Delete(area_);
    Db_SetDeleted(true);
    std::string names;
    for (Db_GoTop(area_); !Db_Eof(area_); Db_Skip(area_, 1)) names += CurrentName();
    EXPECT_EQ(names, "AC");
    std::vector<uint8_t> b = StudentPrefix("B");
    EXPECT_EQ(Db_Count(area_, b.data(), 31), 0u);
    Db_Seek(area_, b.data(), 31);
    EXPECT_TRUE(Db_Eof(area_));
    Db_SetDeleted(false);
    Db_Seek(area_, b.data(), 31);
    EXPECT_EQ(Db_RecNo(area_), 2u);
    Db_Pack(area_);
    EXPECT_EQ(Db_RecCount(area_), 2u);
    ExpectConsistent();
}

TEST_F(WorkAreaTest, AnEleventhIndexIsRefusedWithFour)
{
    for (int i = 2; i <= 10; ++i)
        ASSERT_EQ(Db_MakeIndex(area_, path("i" + std::to_string(i) + ".ndx"), "id", false), i);
    EXPECT_EQ(Db_MakeIndex(area_, path("i11.ndx"), "id", false), 0);
    EXPECT_EQ(Db_SetIndex(area_, path("g.ndx")), 0);
    EXPECT_EQ(errors_.codes(), (std::vector<DbError>{DbError::TooManyIndexes, DbError::TooManyIndexes}));
    EXPECT_EQ(area_->indexCount, 10);
    EXPECT_FALSE(std::filesystem::exists(path("i11.ndx")));
    Db_CloseIndex(area_);
    EXPECT_EQ(area_->indexCount, 9);
    EXPECT_EQ(Db_Index(area_, 10), nullptr);
}

TEST_F(WorkAreaTest, MissingIndexLeavesTheAreaInRecordOrder)
{
    Append("B", 1, "1996.05.01", "09:00:00");
    Db_Close(area_);
    DbArea* area = Db_Use(path("g.dbf"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(Db_SetIndex(area, path("missing.ndx")), 0);
    EXPECT_EQ(errors_.codes(), std::vector<DbError>{DbError::NoFile});
    std::vector<uint8_t> prefix = StudentPrefix("B");
    EXPECT_EQ(Db_Count(area, prefix.data(), 31), 0u);
    Db_Seek(area, prefix.data(), 31);
    EXPECT_EQ(Db_RecNo(area), 1u);
    EXPECT_FALSE(Db_Eof(area));
    EXPECT_EQ(Db_Use(path("missing.dbf")), nullptr);
}

TEST_F(WorkAreaTest, ReopenedDatabaseKeepsEverything)
{
    for (int i = 0; i < 30; ++i) Append("S" + std::to_string(i % 7), i % 3, "1996.05.01", "09:00:00");
    Db_CloseAll();
    DbArea* area = Db_Use(path("g.dbf"));
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(Db_SetIndex(area, path("g.ndx")), 1);
    EXPECT_EQ(Db_RecCount(area), 30u);
    DbIndexCheck check = Db_CheckIndex(Db_Table(area), Db_Index(area, 1));
    EXPECT_TRUE(check.problems.empty());
    EXPECT_EQ(check.entries, 30u);
}

TEST_F(WorkAreaTest, CopyRecordsFillsAndReindexesTheTarget)
{
    for (const char* name : {"C", "A", "B"}) Append(name, 1, "1996.05.01", "09:00:00");
    const DbFieldSpec fieldSpecs[] = {{"name", 'C', 10, 0}, {"kekka", 'C', 5, 0}};
    DbArea* target = Db_Create(path("t.dbf"), fieldSpecs, 2);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(Db_MakeIndex(target, path("t.ndx"), "name", false), 1);
    Db_CopyRecords(area_, target);
    EXPECT_EQ(Db_RecCount(target), 3u);
    EXPECT_EQ(Db_RecNo(target), 2u) << "the top of the reindexed target is A";
    DbIndexCheck check = Db_CheckIndex(Db_Table(target), Db_Index(target, 1));
    EXPECT_TRUE(check.problems.empty());
}

}  // namespace
