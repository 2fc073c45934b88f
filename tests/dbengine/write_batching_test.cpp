// Appended records and changed index blocks wait in memory and reach the files together at a
// flush point: what a second reader of the files finds after each flush.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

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

// The bytes this process hands to write calls while `work` runs (the system's count).
uint64_t BytesWrittenBy(const std::function<void()>& work) {
  auto written = [] {
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value)
      if (name == "wchar:") return value;
    ADD_FAILURE() << "no write count in /proc/self/io";
    return uint64_t{0};
  };
  uint64_t before = written();
  work();
  return written() - before;
}

DbRecordSource Source(const std::vector<std::vector<uint8_t>>& rows) {
  return [&rows, i = size_t{0}](uint8_t* data) mutable {
    if (i == rows.size()) return DbSourceStep::kEnd;
    std::memcpy(data, rows[i++].data(), kGradeDataLength);
    return DbSourceStep::kRecord;
  };
}

// A batch whose keys go into a unique index one by one (a build would keep a repeated key's
// first record, where the batch must fail) writes changed blocks to the file on its way once
// they pass its memory bound; undone by a repeated key at its end, every block written is put
// back; finished, the pair is whole.
TEST_F(WriteBatchingTest, ABatchPastItsMemoryBoundIsUndoneOrFinishedWhole) {
  DbArea* area =
      DbCreate(Path("g.dbf"), GradeSchema().data(), static_cast<int>(GradeSchema().size()));
  ASSERT_NE(area, nullptr);
  ASSERT_GT(DbMakeIndex(area, Path("g.ndx"), "name+id+date+stime", true), 0);
  std::vector<std::vector<uint8_t>> earlier, rows;
  for (int i = 0; i < 500; ++i) earlier.push_back(Record(i * 7));
  for (int i = 0; i < 6000; ++i) rows.push_back(Record(i * 14 + 1));  // none a multiple of 7
  ASSERT_EQ(DbAppendBatch(area, earlier), 500u);
  const std::vector<uint8_t> table = ReadFileBytes(Path("g.dbf")),
                             index = ReadFileBytes(Path("g.ndx"));
  std::vector<std::vector<uint8_t>> repeating = rows;
  repeating.push_back(earlier[3]);
  constexpr size_t kFewBlocks = 16;
  uint64_t written[2] = {};
  for (size_t bound : {kFewBlocks, kDbBatchCachedBlocks}) {
    written[bound == kFewBlocks] = BytesWrittenBy(
        [&] { EXPECT_EQ(DbAppendBatch(area, Source(repeating), bound), 0u) << bound; });
    DbClose(area);
    EXPECT_EQ(ReadFileBytes(Path("g.dbf")), table) << bound;
    EXPECT_EQ(ReadFileBytes(Path("g.ndx")), index) << bound << ": every block put back";
    area = DbUse(Path("g.dbf"));
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(DbSetIndex(area, Path("g.ndx")), 1);
  }
  EXPECT_GT(written[1], written[0] + 100 * 512) << "blocks went to the file on the way";
  EXPECT_EQ(DbAppendBatch(area, Source(rows), kFewBlocks), 6000u);
  EXPECT_EQ(FreshCheck(6500, 6500), std::vector<std::string>{});
  EXPECT_EQ(
      errors_.Codes(), (std::vector<DbError>{DbError::kDuplicateKey, DbError::kDuplicateKey}));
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

namespace {

// The index file without its stamp of the table (the last 24 bytes of the header block).
std::vector<uint8_t> WithoutStamp(std::vector<uint8_t> index) {
  if (index.size() >= 512) std::fill(index.begin() + 488, index.begin() + 512, 0);
  return index;
}

class BatchIndexTest : public WriteBatchingTest {
 protected:
  // The pair with `before` records, then a batch of `batch` more in no key order; the index
  // file as the batch left it and as a rebuild from the same table writes it.
  void AppendThenRebuild(int before, int batch, bool unique, bool linked,
      std::vector<uint8_t>& appended, std::vector<uint8_t>& rebuilt) {
    DbArea* area =
        DbCreate(Path("g.dbf"), GradeSchema().data(), static_cast<int>(GradeSchema().size()));
    ASSERT_NE(area, nullptr);
    ASSERT_GT(DbMakeIndex(area, Path("g.ndx"), "name+id+date+stime", unique), 0);
    std::vector<std::vector<uint8_t>> rows;
    for (int i = 0; i < before; ++i) rows.push_back(Record(i * 2));
    ASSERT_EQ(DbAppendBatch(area, rows), static_cast<size_t>(before));
    if (linked) {
      ASSERT_EQ(link(Path("g.ndx").c_str(), Path("other.ndx").c_str()), 0);
    }
    rows.clear();
    for (int i = 0; i < batch; ++i) rows.push_back(Record((i * 7919) % batch * 2 + 1));
    ASSERT_EQ(DbAppendBatch(area, rows), static_cast<size_t>(batch));
    DbClose(area);
    appended = ReadFileBytes(Path("g.ndx"));
    EXPECT_EQ(FreshCheck(before + batch, before + batch), std::vector<std::string>{});
    if (linked) {
      EXPECT_EQ(ReadFileBytes(Path("other.ndx")), appended) << "the names stay one file";
    }
    area = DbUse(Path("g.dbf"));
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(DbSetIndex(area, Path("g.ndx")), 1);
    if (linked) {
      ASSERT_EQ(unlink(Path("other.ndx").c_str()), 0);
    }
    DbReindex(area);
    DbClose(area);
    rebuilt = ReadFileBytes(Path("g.ndx"));
  }
};

// A batch at least a twentieth the size of the table it joins, and of 1,024 records or more, has
// its index built afresh, byte for byte as a rebuild writes it; a smaller one, or one into a
// unique index or an index file with other names, puts each key in.
TEST_F(BatchIndexTest, ALargeBatchBuildsTheIndexAfreshAndASmallOnePutsEachKeyIn) {
  struct Case {
    int before, batch;
    bool unique, linked, built;
  };
  const Case cases[] = {
      {0, 3000, false, false, true},
      {30000, 1600, false, false, true},
      {30000, 1400, false, false, false},
      {0, 1000, false, false, false},
      {0, 3000, true, false, false},
      {0, 3000, false, true, false},
  };
  for (const Case& c : cases) {
    std::remove(Path("g.dbf").c_str());
    std::remove(Path("g.ndx").c_str());
    std::vector<uint8_t> appended, rebuilt;
    AppendThenRebuild(c.before, c.batch, c.unique, c.linked, appended, rebuilt);
    EXPECT_EQ(WithoutStamp(appended) == WithoutStamp(rebuilt), c.built)
        << c.before << " + " << c.batch << (c.unique ? " unique" : "")
        << (c.linked ? " linked" : "");
  }
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{});
}

// Every index is built beside its file before any replaces its own: when one of them cannot
// be built there (no file can be made in its directory), none is replaced and the keys are put
// in one by one instead.
TEST_F(BatchIndexTest, AnIndexThatCannotBeBuiltBesideItsFileTakesEachKeyInstead) {
  ASSERT_EQ(mkdir(Path("gone").c_str(), 0755), 0);
  DbArea* area = CreateGradeDatabase(Path("g.dbf"), Path("g.ndx"));
  ASSERT_NE(area, nullptr);
  ASSERT_GT(DbMakeIndex(area, Path("gone/by-time.ndx"), "stime+name", false), 0);
  std::vector<std::vector<uint8_t>> rows;
  for (int i = 0; i < 100; ++i) rows.push_back(Record(i));
  ASSERT_EQ(DbAppendBatch(area, rows), 100u);
  // The second index's directory goes away: nothing can be written beside it.
  ASSERT_EQ(unlink(Path("gone/by-time.ndx").c_str()), 0);
  ASSERT_EQ(rmdir(Path("gone").c_str()), 0);
  rows.clear();
  for (int i = 100; i < 3000; ++i) rows.push_back(Record(i));
  EXPECT_EQ(DbAppendBatch(area, rows), 2900u);
  for (int order : {1, 2}) {
    DbSetOrder(area, order);
    EXPECT_TRUE(DbCheckIndex(DbTableOf(area), DbIndexOf(area, order)).problems.empty()) << order;
    EXPECT_EQ(EveryRecord(area).size(), 3000u) << order;
  }
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{});
  DbClose(area);
  EXPECT_EQ(FreshCheck(3000, 3000), std::vector<std::string>{});
  for (const auto& entry : std::filesystem::directory_iterator(Path("")))
    EXPECT_EQ(entry.path().filename().string().rfind(".g.", 0), std::string::npos)
        << entry.path() << " left beside";
}

}  // namespace
