// Key expressions, the external sort with its runs and merge passes, the bottom-up load, the
// temporary files, and the table sort.
#include <cstring>

#include "db_test_support.h"
#include "dbengine/byte_order.h"
#include "dbengine/external_sort.h"
#include "dbengine/index_build.h"
#include "dbengine/index_check.h"
#include "dbengine/key_expression.h"
#include "dbengine/table_sharing.h"
#include "dbengine/table_sort.h"
#include "dbengine/temp_files.h"

namespace {

class IndexBuildTest : public DbTest {
 protected:
  // A grade table without index holding `count` records in a scrambled key order, every
  // seventh repeating the previous record's key.
  DbArea* GradeTable(int count) {
    DbArea* area = DbCreate(Path("g.dbf"), GradeSchema().data(), 6);
    std::vector<uint8_t> record;
    DbLock batch(area, DbLockMode::kExclusive);
    for (int i = 0; i < count; ++i) {
      if (i % 7 != 6) {
        int n = (i * 7919) % 1009;
        record = GradeRecord("S" + std::to_string(n % 97), n % 13,
            "1996.05." + std::to_string(10 + n % 20), "09:00:00");
      }
      DbAppend(area, record.data());
    }
    return area;
  }

  // Record numbers in a walk of the controlling index.
  std::vector<uint32_t> WalkOrder(DbArea* area) {
    std::vector<uint32_t> order;
    for (DbGoTop(area); !DbEof(area); DbSkip(area, 1)) order.push_back(DbRecNo(area));
    return order;
  }

  // Record numbers sorted by key, equal keys by record number.
  std::vector<uint32_t> ExpectedOrder(DbArea* area, size_t keyLength) {
    std::vector<std::pair<std::vector<uint8_t>, uint32_t>> keys;
    for (uint32_t r = 1; r <= DbRecCount(area); ++r) {
      DbfRead(DbTableOf(area), r);
      const uint8_t* data = DbTableOf(area)->record.data() + 1;
      keys.push_back({std::vector<uint8_t>(data, data + keyLength), r});
    }
    std::sort(keys.begin(), keys.end());
    std::vector<uint32_t> order;
    for (const auto& key : keys) order.push_back(key.second);
    return order;
  }
};

TEST_F(IndexBuildTest, RunsAndMergePassesFollowTheWorkBuffer) {
  struct Case {
    int records;
    uint32_t runs;
    int passes;
  };
  // 24,576 / (54 + 4) = 423 items per run. 30,000 records cross the sizes in which the merge
  // reads its runs and the bulk load writes its blocks.
  for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{423, 1, 0}, Case{424, 2, 1},
           Case{2000, 5, 3}, Case{30000, 71, 7}}) {
    DbArea* area = GradeTable(c.records);
    ASSERT_EQ(DbMakeIndex(area, Path("g.ndx"), "name+id+date+stime", false), 1);
    DbSortReport report = DbLastSortReport();
    EXPECT_EQ(report.items, uint32_t(c.records));
    EXPECT_EQ(report.runs, c.runs) << c.records;
    EXPECT_EQ(report.passes, c.passes) << c.records;
    EXPECT_EQ(WalkOrder(area), ExpectedOrder(area, kGradeKeyLength)) << c.records;
    DbIndexCheck check = DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1));
    EXPECT_TRUE(check.problems.empty())
        << c.records << ": " << (check.problems.empty() ? "" : check.problems[0]);
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"g.dbf", "g.ndx"})) << c.records;
    DbClose(area);
  }
  EXPECT_TRUE(errors_.Codes().empty());
}

TEST_F(IndexBuildTest, EmptyTableBuildsOneEmptyLeaf) {
  DbArea* area = GradeTable(0);
  DbMakeIndex(area, Path("g.ndx"), "name+id+date+stime", false);
  DbClose(area);
  std::vector<uint8_t> bytes = ReadFileBytes(Path("g.ndx"));
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(LeGet32(&bytes[0]), 1u);
  EXPECT_EQ(LeGet32(&bytes[4]), 2u);
  EXPECT_EQ(LeGet16(&bytes[512]), 0);
  EXPECT_EQ(LeGet32(&bytes[516]), 0u);
}

TEST_F(IndexBuildTest, BulkLoadFillsBlocksAndNumbersChildrenFirst) {
  DbArea* area = GradeTable(60);
  DbMakeIndex(area, Path("g.ndx"), "name+id+date+stime", false);
  DbIndex* index = DbIndexOf(area, 1);
  // 60 keys: 9 leaves (8 full, one of 4), one interior level of 2 blocks, the root last.
  EXPECT_EQ(NdxNextFree(index), 13u);
  EXPECT_EQ(NdxRoot(index), 12u);
  DbNode leaf;
  for (uint32_t b = 1; b <= 7; ++b) {
    ASSERT_TRUE(NdxReadBlock(index, b, leaf.image));
    EXPECT_EQ(NdxEntryCount(&leaf), 7) << b;
  }
  DbIndexCheck check = DbCheckIndex(DbTableOf(area), index);
  EXPECT_TRUE(check.problems.empty());
  EXPECT_EQ(check.depth, 3);
}

TEST_F(IndexBuildTest, DeletedRecordsAreIndexedLikeLiveOnes) {
  DbArea* area = GradeTable(20);
  for (uint32_t r = 2; r <= 20; r += 3) DbfDelete(DbTableOf(area), r);
  DbMakeIndex(area, Path("g.ndx"), "name+id+date+stime", false);
  DbIndexCheck check = DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1));
  EXPECT_TRUE(check.problems.empty());
  EXPECT_EQ(check.entries, 20u);
}

TEST_F(IndexBuildTest, UniqueIndexKeepsTheLowestRecordOfEachKey) {
  DbArea* area = GradeTable(100);
  DbMakeIndex(area, Path("u.ndx"), "name+id+date+stime", true);
  std::vector<uint32_t> order = WalkOrder(area);
  std::vector<uint32_t> expected;
  std::vector<uint32_t> all = ExpectedOrder(area, kGradeKeyLength);
  std::vector<uint8_t> last;
  for (uint32_t r : all) {
    DbfRead(DbTableOf(area), r);
    std::vector<uint8_t> key(
        DbTableOf(area)->record.begin() + 1, DbTableOf(area)->record.begin() + 55);
    if (key != last) expected.push_back(r);
    last = key;
  }
  EXPECT_LT(expected.size(), all.size());
  EXPECT_EQ(order, expected);
  DbIndexCheck check = DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1));
  EXPECT_TRUE(check.problems.empty());
}

TEST_F(IndexBuildTest, NumericKeysAddTheirFieldsAndSortByValue) {
  const DbFieldSpec fieldSpecs[] = {{"name", 'C', 4, 0}, {"a", 'N', 5, 1}, {"b", 'N', 3, 0}};
  DbArea* area = DbCreate(Path("n.dbf"), fieldSpecs, 3);
  const char* rows[] = {"one   1.5  1", "two  -3.0  0", "zero      0", "ten  10.0  0",
      "half  0.5  0", "big  99.9999"};
  for (const char* row : rows) DbAppend(area, reinterpret_cast<const uint8_t*>(row));
  ASSERT_EQ(DbMakeIndex(area, Path("n.ndx"), "a + b", true), 1);
  EXPECT_EQ(NdxKeyType(DbIndexOf(area, 1)), kNdxNumericKey);
  EXPECT_EQ(NdxKeyLength(DbIndexOf(area, 1)), 8);
  // Values: 2.5, -3, 0, 10, 0.5, 1098.9 ("99.99" + "999").
  EXPECT_EQ(WalkOrder(area), (std::vector<uint32_t>{2, 3, 5, 1, 4, 6}));
  const char* search = " 10";
  DbSeek(area, reinterpret_cast<const uint8_t*>(search), 3);
  EXPECT_EQ(DbRecNo(area), 4u);
  DbClose(area);

  // A unique numeric index keeps a first key of 0.0 and drops later zeros.
  const DbFieldSpec one[] = {{"v", 'N', 4, 0}};
  area = DbCreate(Path("z.dbf"), one, 1);
  for (const char* row : {"   0", "    ", "   7", "  -0"})
    DbAppend(area, reinterpret_cast<const uint8_t*>(row));
  DbMakeIndex(area, Path("z.ndx"), "v", true);
  EXPECT_EQ(WalkOrder(area), (std::vector<uint32_t>{1, 3}));
}

TEST_F(IndexBuildTest, ADateFieldOfAnotherLengthGivesEightKeyBytesInBuildsAndUpdatesAlike) {
  // A foreign table's date field of 6 bytes: its key part is still 8 bytes, zero-padded.
  const DbFieldSpec fieldSpecs[] = {{"when", 'D', 6, 0}, {"who", 'C', 4, 0}};
  DbArea* area = DbCreate(Path("d.dbf"), fieldSpecs, 2);
  for (const char* row : {"990101ANNA", "980101BOB ", "990101AL  "})
    DbAppend(area, reinterpret_cast<const uint8_t*>(row));
  ASSERT_GT(DbMakeIndex(area, Path("d.ndx"), "when+who", false), 0);
  EXPECT_EQ(NdxKeyLength(DbIndexOf(area, 1)), 12);
  // Keys made by an append and by a replacement must be the ones the build makes.
  DbAppend(area, reinterpret_cast<const uint8_t*>("970101CARL"));
  DbGoTop(area);
  DbReplace(area, reinterpret_cast<const uint8_t*>("990101ZED "));
  DbFlush(area);
  EXPECT_EQ(DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1)).problems, std::vector<std::string>{});
  EXPECT_EQ(WalkOrder(area), (std::vector<uint32_t>{2, 3, 1, 4}));
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{});
}

TEST_F(IndexBuildTest, BadExpressionsRaiseThirteenAndTouchNothing) {
  const DbFieldSpec fieldSpecs[] = {{"name", 'C', 60, 0}, {"more", 'C', 50, 0}, {"n", 'N', 5, 0},
      {"when", 'D', 8, 0}, {"flag", 'L', 1, 0}, {"empty", 'C', 0, 0}};
  DbArea* area = DbCreate(Path("t.dbf"), fieldSpecs, 6);
  for (const char* expression : {"nope", "name+n", "N+NAME", "n+when", "when+n", "flag", "", " + ",
           "name+more", "NAME+MORE", "empty"}) {
    errors_.Clear();
    DbIndex* index = NdxCreate(Path("x.ndx"), expression, false);
    ASSERT_NE(index, nullptr);
    std::vector<uint8_t> header(index->header, index->header + kNdxBlockSize);
    NdxBuild(DbTableOf(area), index);
    EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kKeyExpression})
        << '"' << expression << '"';
    EXPECT_EQ(std::vector<uint8_t>(index->header, index->header + kNdxBlockSize), header)
        << expression;
    EXPECT_FALSE(std::filesystem::exists(Path("x.ndx"))) << expression;
    EXPECT_FALSE(std::filesystem::exists(Path("x.$$1"))) << expression;
    NdxClose(index);
  }
  DbKeyExpression parsed;
  EXPECT_TRUE(DbParseKeyExpression(DbTableOf(area), " name  when ", parsed));
  EXPECT_EQ(parsed.keyLength, 68);
  EXPECT_TRUE(DbParseKeyExpression(DbTableOf(area), "n+n", parsed));
  EXPECT_EQ(parsed.keyType, kNdxNumericKey);
}

TEST_F(IndexBuildTest, BuildKeyConcatenatesTheFieldsOfTheRecordBuffer) {
  DbArea* area = CreateGradeDatabase(Path("g.dbf"), Path("g.ndx"));
  std::vector<uint8_t> record = GradeRecord("SATO", 7, "1996.05.01", "09:10:11");
  DbAppend(area, record.data());
  uint8_t key[kNdxMaxKeyLength];
  ASSERT_TRUE(DbBuildKey(DbTableOf(area), DbIndexOf(area, 1), key));
  EXPECT_TRUE(std::equal(record.begin(), record.begin() + 54, key));
  for (size_t i = 54; i < kNdxMaxKeyLength; ++i) EXPECT_EQ(key[i], 0);
}

TEST_F(IndexBuildTest, TemporaryFileNames) {
  struct Case {
    const char* target;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"SEITODB.NDX", "SEITODB.$$1", "SEITODB.$$2"},
      {"dir/grades.ndx", "dir/grades.$$1", "dir/grades.$$2"},
      {"a.b.c", "a.b.$$1", "a.b.$$2"},
      {"noext", "noext.$$1", "noext.$$2"},
      {"my.dir/noext", "my.dir/noext.$$1", "my.dir/noext.$$2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DbTempName(c.target, 1), c.first);
    EXPECT_EQ(DbTempName(c.target, 2), c.second);
  }
}

TEST_F(IndexBuildTest, TemporaryFilesAreGoneAfterAFailedBuild) {
  DbArea* area = GradeTable(500);
  // The second temporary file cannot be created: a directory stands in its place.
  std::filesystem::create_directory(Path("g.$$2"));
  // No index file is left under its name either.
  EXPECT_EQ(DbMakeIndex(area, Path("g.ndx"), "name+id+date+stime", false), 0);
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kTempFile});
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"g.$$2", "g.dbf"}));
  std::filesystem::remove(Path("g.$$2"));

  // The table shrinks under the build: a short read.
  errors_.Clear();
  DbFlush(area);
  std::filesystem::resize_file(Path("g.dbf"), 225 + 450 * 165);
  DbIndex* index = NdxCreate(Path("g.ndx"), "name+id+date+stime", false);
  EXPECT_FALSE(NdxBuild(DbTableOf(area), index));
  NdxClose(index);
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kRead});
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"g.dbf"}));
}

TEST_F(IndexBuildTest, TableSortWritesASortedCopyWithTheSameHeader) {
  DbArea* area = GradeTable(1000);  // 24,576 / 165 = 148 records per run: 7 runs
  DbFlush(area);
  DbSort(DbTableOf(area), Path("sorted.dbf"), "name");
  EXPECT_EQ(DbLastSortReport().runs, 7u);
  EXPECT_EQ(DbLastSortReport().passes, 3);
  EXPECT_TRUE(errors_.Codes().empty());
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"g.dbf", "sorted.dbf"}));
  std::vector<uint8_t> original = ReadFileBytes(Path("g.dbf"));
  std::vector<uint8_t> sorted = ReadFileBytes(Path("sorted.dbf"));
  ASSERT_EQ(sorted.size(), original.size());
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 225, sorted.begin()));
  EXPECT_EQ(sorted.back(), 0x1A);
  std::vector<std::vector<uint8_t>> before, after;
  for (int r = 0; r < 1000; ++r) {
    before.emplace_back(original.begin() + 225 + r * 165, original.begin() + 225 + (r + 1) * 165);
    after.emplace_back(sorted.begin() + 225 + r * 165, sorted.begin() + 225 + (r + 1) * 165);
  }
  for (size_t r = 1; r < after.size(); ++r)
    EXPECT_LE(std::memcmp(after[r - 1].data() + 1, after[r].data() + 1, 31), 0) << r;
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);

  errors_.Clear();
  DbSort(DbTableOf(area), Path("other.dbf"), "missing");
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kNoKey});
  EXPECT_FALSE(std::filesystem::exists(Path("other.dbf")));
}

}  // namespace
