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
  DbArea* DamagedDatabase() {
    DbArea* area = CreateGradeDatabase(Path("g.dbf"), Path("g.ndx"));
    std::vector<std::vector<uint8_t>> rows;
    for (int i = 0; i < 300; ++i)
      rows.push_back(
          GradeRecord("S" + std::to_string(i % 40), i % 20 + 1, "1996.04.01", "10:00:00"));
    EXPECT_EQ(DbAppendBatch(area, rows), 300u);
    std::vector<uint8_t> bytes = ReadFileBytes(Path("g.ndx"));
    uint8_t* root = &bytes[LeGet32(bytes.data()) * 512];
    EXPECT_NE(LeGet32(root + 4), 0u) << "the root should be an interior block";
    for (int i = 0; i <= LeGet16(root); ++i) LePut32(root + 4 + i * 64, 60000);
    WriteFileBytes(Path("g.ndx"), bytes);
    NdxForgetBlocks(DbIndexOf(area, 1));
    return area;
  }
};

TEST_F(DamagedTreeTest, AnAppendIsRefusedWithElevenBeforeAnythingIsWritten) {
  DbArea* area = DamagedDatabase();
  std::vector<uint8_t> table = ReadFileBytes(Path("g.dbf")), index = ReadFileBytes(Path("g.ndx"));
  std::vector<uint8_t> record = GradeRecord("NEW", 1, "1996.05.01", "11:00:00");
  errors_.Clear();
  EXPECT_FALSE(DbAppendPossible(area, record.data()));
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kRead});
  errors_.Clear();
  DbAppend(area, record.data());
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kRead});
  EXPECT_EQ(DbRecCount(area), 300u);
  DbClose(area);
  EXPECT_EQ(ReadFileBytes(Path("g.dbf")), table);
  EXPECT_EQ(ReadFileBytes(Path("g.ndx")), index);
}

TEST_F(DamagedTreeTest, ARemovalIsRefusedWithElevenBeforeAnythingIsWritten) {
  DbArea* area = DamagedDatabase();
  DbSetOrder(area, 0);  // record order: the position needs no index
  DbSkip(area, 4);
  ASSERT_EQ(DbRecNo(area), 5u);
  std::vector<uint8_t> table = ReadFileBytes(Path("g.dbf")), index = ReadFileBytes(Path("g.ndx"));
  errors_.Clear();
  DbRemove(area);
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kRead});
  EXPECT_EQ(DbRecCount(area), 300u);
  DbClose(area);
  EXPECT_EQ(ReadFileBytes(Path("g.dbf")), table);
  EXPECT_EQ(ReadFileBytes(Path("g.ndx")), index);
}

TEST_F(DamagedTreeTest, ASoundTreeTakesTheAppend) {
  DbArea* area = CreateGradeDatabase(Path("g.dbf"), Path("g.ndx"));
  std::vector<uint8_t> record = GradeRecord("NEW", 1, "1996.05.01", "11:00:00");
  EXPECT_TRUE(DbAppendPossible(area, record.data()));
  EXPECT_EQ(DbRecCount(area), 0u);
  DbAppend(area, record.data());
  EXPECT_EQ(DbRecCount(area), 1u);
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{});
}

}  // namespace
