// Appended records and changed index blocks wait in memory and reach the files together at a
// flush point: what a second reader of the files finds after each flush.
#include <cstring>

#include "db_test_support.h"
#include "dbengine/batch_append.h"
#include "dbengine/index_check.h"

namespace {

class WriteBatchingTest : public DbTest {
 protected:
  std::vector<uint8_t> Record(int i) {
    char name[16], time[16];
    std::snprintf(name, sizeof name, "S%05d", (i * 7919) % 1000);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", i / 3600 % 24, i / 60 % 60, i % 60);
    return GradeRecord(name, i % 20 + 1, "1996.04.01", time);
  }

  // What a program that opens the files afresh finds: the index's problems (none when the
  // pair is consistent), and whether its entries and the table's records are as many as
  // expected.
  std::vector<std::string> FreshCheck(uint32_t expectedRecords, uint32_t expectedEntries) {
    DbTable* table = DbfOpen(Path("g.dbf"));
    DbIndex* index = NdxOpen(Path("g.ndx"));
    if (!table || !index) return {"cannot open the files"};
    DbIndexCheck check = DbCheckIndex(table, index);
    if (DbfRecCount(table) != expectedRecords)
      check.problems.push_back("records: " + std::to_string(DbfRecCount(table)));
    if (check.problems.empty() && check.entries != expectedEntries)
      check.problems.push_back("entries: " + std::to_string(check.entries));
    NdxClose(index);
    DbfClose(table);
    return check.problems;
  }
};

TEST_F(WriteBatchingTest, EveryFlushLeavesAWholePairOnDisk) {
  DbArea* area = CreateGradeDatabase(Path("g.dbf"), Path("g.ndx"));
  int appended = 0;
  // Batches that split leaves and interior blocks, then removals that move records.
  for (int batch : {1, 40, 1500, 700}) {
    for (int i = 0; i < batch; ++i) DbAppend(area, Record(appended++).data());
    DbFlush(area);
    EXPECT_EQ(FreshCheck(appended, appended), std::vector<std::string>{}) << "after " << appended;
  }
  for (int i = 0; i < 300; ++i) {
    DbSeek(area, Record(i * 37).data(), 40);
    if (!DbEof(area)) DbRemove(area);
  }
  uint32_t left = DbRecCount(area);
  EXPECT_LT(left, static_cast<uint32_t>(appended));
  DbFlush(area);
  EXPECT_EQ(FreshCheck(left, left), std::vector<std::string>{});
  EXPECT_EQ(FileSize(Path("g.dbf")), 225 + uint64_t{left} * 165 + 1);
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{});
}

TEST_F(WriteBatchingTest, ABatchStoppedByAnErrorLeavesThePairAsItWas) {
  DbArea* area =
      DbCreate(Path("g.dbf"), GradeSchema().data(), static_cast<int>(GradeSchema().size()));
  ASSERT_NE(area, nullptr);
  ASSERT_GT(DbMakeIndex(area, Path("g.ndx"), "name+id+date+stime", true), 0);
  std::vector<std::vector<uint8_t>> earlier;
  for (int i = 0; i < 40; ++i) earlier.push_back(Record(1000 + i));
  ASSERT_EQ(DbAppendBatch(area, earlier), 40u);
  const std::vector<uint8_t> table = ReadFileBytes(Path("g.dbf")),
                             index = ReadFileBytes(Path("g.ndx"));
  // Unique keys, until a row repeats the first one; then a source that fails on its own.
  std::vector<std::vector<uint8_t>> rows;
  for (int i = 0; i < 3000; ++i) rows.push_back(Record(i));
  rows.insert(rows.begin() + 2000, rows.front());
  EXPECT_EQ(DbAppendBatch(area, rows), 0u);
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kDuplicateKey});
  int given = 0;
  EXPECT_EQ(DbAppendBatch(area,
                [&](uint8_t* data) {
                  if (given == 2500) return DbSourceStep::kFailed;
                  std::memcpy(data, Record(5000 + given++).data(), kGradeDataLength);
                  return DbSourceStep::kRecord;
                }),
      0u);
  EXPECT_EQ(given, 2500);
  for (const char* when : {"in this program", "for a fresh reader"}) {
    EXPECT_EQ(DbRecCount(area), 40u) << when;
    EXPECT_EQ(FreshCheck(40, 40), std::vector<std::string>{}) << when;
    EXPECT_EQ(ReadFileBytes(Path("g.dbf")), table) << when;
    EXPECT_EQ(ReadFileBytes(Path("g.ndx")), index) << when;
    DbClose(area);
    area = DbUse(Path("g.dbf"));
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(DbSetIndex(area, Path("g.ndx")), 1);
  }
  // The area goes on from there.
  EXPECT_EQ(
      DbAppendBatch(area, std::vector<std::vector<uint8_t>>(rows.begin(), rows.begin() + 100)),
      100u);
  EXPECT_EQ(FreshCheck(140, 140), std::vector<std::string>{});
}

// A batch larger than the index blocks it may keep in memory writes blocks to the file on its
// way; undone, the blocks written are put back too; finished, the pair is whole.
TEST_F(WriteBatchingTest, ABatchPastItsMemoryBoundIsUndoneOrFinishedWhole) {
  DbArea* area = CreateGradeDatabase(Path("g.dbf"), Path("g.ndx"));
  std::vector<std::vector<uint8_t>> earlier;
  for (int i = 0; i < 500; ++i) earlier.push_back(Record(i * 7));
  ASSERT_EQ(DbAppendBatch(area, earlier), 500u);
  const std::vector<uint8_t> table = ReadFileBytes(Path("g.dbf")),
                             index = ReadFileBytes(Path("g.ndx"));
  constexpr size_t kFewBlocks = 16;
  for (bool fails : {true, false}) {
    int given = 0;
    uint64_t sizeOnTheWay = 0;
    size_t appended = DbAppendBatch(
        area,
        [&](uint8_t* data) {
          if (given == 6000) {
            sizeOnTheWay = FileSize(Path("g.ndx"));
            return fails ? DbSourceStep::kFailed : DbSourceStep::kEnd;
          }
          std::memcpy(data, Record(given++ * 13 + 1).data(), kGradeDataLength);
          return DbSourceStep::kRecord;
        },
        kFewBlocks);
    if (fails) {
      EXPECT_EQ(appended, 0u);
      EXPECT_GT(sizeOnTheWay, index.size() + 100 * 512) << "blocks went to the file on the way";
      DbClose(area);
      EXPECT_EQ(ReadFileBytes(Path("g.dbf")), table);
      std::vector<uint8_t> after = ReadFileBytes(Path("g.ndx"));
      EXPECT_TRUE(std::equal(index.begin(), index.end(), after.begin())) << "every block put back";
      area = DbUse(Path("g.dbf"));
      ASSERT_NE(area, nullptr);
      ASSERT_EQ(DbSetIndex(area, Path("g.ndx")), 1);
    } else {
      EXPECT_EQ(appended, 6000u);
    }
  }
  EXPECT_EQ(FreshCheck(6500, 6500), std::vector<std::string>{});
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{});
}

TEST_F(WriteBatchingTest, AppendedRecordsAreReadBackBeforeTheyReachTheFile) {
  DbArea* area = CreateGradeDatabase(Path("g.dbf"), Path("g.ndx"));
  for (int i = 0; i < 50; ++i) DbAppend(area, Record(i).data());
  // In key order every record comes back as it was appended.
  std::vector<int> seen(50, 0);
  for (DbGoTop(area); !DbEof(area); DbSkip(area, 1)) {
    uint32_t r = DbRecNo(area);
    ASSERT_GE(r, 1u);
    ASSERT_LE(r, 50u);
    EXPECT_EQ(CurrentData(area), Record(static_cast<int>(r) - 1)) << r;
    ++seen[r - 1];
  }
  EXPECT_EQ(seen, std::vector<int>(50, 1));
}

}  // namespace
