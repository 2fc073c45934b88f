// A write into an index whose tree turns out damaged on the way (an append, a removal) is
// refused before anything is written: the table and the index stay as they were.
#include "db_test_support.h"
#include "dbengine/batch_append.h"
#include "dbengine/byte_order.h"

namespace {

class DamagedTreeTest : public DbTest {
protected:
    // A grade database of 300 records on disk whose root block's children all point past the
    // end of the index file; the open area has forgotten every block it read.
    DbArea* DamagedDatabase()
    {
        DbArea* area = CreateGradeDatabase(path("g.dbf"), path("g.ndx"));
        std::vector<std::vector<uint8_t>> rows;
        for (int i = 0; i < 300; ++i)
            rows.push_back(GradeRecord("S" + std::to_string(i % 40), i % 20 + 1, "1996.04.01", "10:00:00"));
        EXPECT_EQ(Db_AppendBatch(area, rows), 300u);
        std::vector<uint8_t> bytes = ReadFileBytes(path("g.ndx"));
        uint8_t* root = &bytes[Le_Get32(bytes.data()) * 512];
        EXPECT_NE(Le_Get32(root + 4), 0u) << "the root should be an interior block";
        for (int i = 0; i <= Le_Get16(root); ++i) Le_Put32(root + 4 + i * 64, 60000);
        WriteFileBytes(path("g.ndx"), bytes);
        Ndx_ForgetBlocks(Db_Index(area, 1));
        return area;
    }
};

TEST_F(DamagedTreeTest, AnAppendIsRefusedWithElevenBeforeAnythingIsWritten)
{
    DbArea* area = DamagedDatabase();
    std::vector<uint8_t> table = ReadFileBytes(path("g.dbf")), index = ReadFileBytes(path("g.ndx"));
    std::vector<uint8_t> record = GradeRecord("NEW", 1, "1996.05.01", "11:00:00");
    errors_.clear();
    EXPECT_FALSE(Db_AppendPossible(area, record.data()));
    EXPECT_EQ(errors_.codes(), std::vector<DbError>{DbError::Read});
    errors_.clear();
    Db_Append(area, record.data());
    EXPECT_EQ(errors_.codes(), std::vector<DbError>{DbError::Read});
    EXPECT_EQ(Db_RecCount(area), 300u);
    Db_Close(area);
    EXPECT_EQ(ReadFileBytes(path("g.dbf")), table);
    EXPECT_EQ(ReadFileBytes(path("g.ndx")), index);
}

TEST_F(DamagedTreeTest, ARemovalIsRefusedWithElevenBeforeAnythingIsWritten)
{
    DbArea* area = DamagedDatabase();
    Db_SetOrder(area, 0);  // record order: the position needs no index
    Db_Skip(area, 4);
    ASSERT_EQ(Db_RecNo(area), 5u);
    std::vector<uint8_t> table = ReadFileBytes(path("g.dbf")), index = ReadFileBytes(path("g.ndx"));
    errors_.clear();
    Db_Remove(area);
    EXPECT_EQ(errors_.codes(), std::vector<DbError>{DbError::Read});
    EXPECT_EQ(Db_RecCount(area), 300u);
    Db_Close(area);
    EXPECT_EQ(ReadFileBytes(path("g.dbf")), table);
    EXPECT_EQ(ReadFileBytes(path("g.ndx")), index);
}

TEST_F(DamagedTreeTest, ASoundTreeTakesTheAppend)
{
    DbArea* area = CreateGradeDatabase(path("g.dbf"), path("g.ndx"));
    std::vector<uint8_t> record = GradeRecord("NEW", 1, "1996.05.01", "11:00:00");
    EXPECT_TRUE(Db_AppendPossible(area, record.data()));
    EXPECT_EQ(Db_RecCount(area), 0u);
    Db_Append(area, record.data());
    EXPECT_EQ(Db_RecCount(area), 1u);
    EXPECT_EQ(errors_.codes(), std::vector<DbError>{});
}

}  // namespace
