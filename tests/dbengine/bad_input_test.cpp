// Damaged and hostile files: every one must end in an engine error (or a reported problem)
// without crashing, looping or touching memory outside its buffers.
#include <cstring>
#include <functional>

#include "db_test_support.h"
#include "dbengine/byte_order.h"
#include "dbengine/index_check.h"
#include "dbengine/table_sharing.h"

namespace {

using Mutation = std::function<void(std::vector<uint8_t>&)>;

struct BadFile {
  const char* what;
  Mutation change;
};

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { LePut16(&b[at], v); }
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { LePut32(&b[at], v); }
Mutation Truncate(size_t size) {
  return [size](std::vector<uint8_t>& b) { b.resize(size); };
}

class BadInputTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    table_ = ReadFileBytes(std::string(DB_FIXTURE_DIR) + "/grade8.dbf");
    index_ = ReadFileBytes(std::string(DB_FIXTURE_DIR) + "/grade8.ndx");
    ASSERT_EQ(table_.size(), 1546u);
    ASSERT_EQ(index_.size(), 2048u);  // leaves 1 and 2 under root 3
  }

  // Opens the table and index, moves, searches and changes through them, and checks them.
  // Returns whether any engine error was raised, the index was repaired at its opening, or
  // the check found a problem.
  bool Exercise(const std::string& what) {
    errors_.Clear();
    DbArea* area = DbUse(Path("t.dbf"));
    if (!area) return !errors_.Codes().empty();
    DbSetIndex(area, Path("t.ndx"));
    bool repaired = !DbRepairs(area).empty();
    int steps = 0;
    for (DbGoTop(area); !DbEof(area) && steps < 100; DbSkip(area, 1)) ++steps;
    for (DbGoBottom(area); !DbBof(area) && steps < 200; DbSkip(area, -1)) ++steps;
    EXPECT_LT(steps, 200) << what;
    std::vector<uint8_t> record = GradeRecord("ABC", 1, "2026.01.01", "10:00:00");
    DbCount(area, record.data(), 31);
    DbSeek(area, record.data(), 34);
    DbAppend(area, record.data());
    DbSeek(area, record.data(), 34);
    if (!DbEof(area)) DbRemove(area);
    bool problems = false;
    if (DbIndexOf(area, 1))
      problems = !DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1)).problems.empty();
    DbClose(area);
    return repaired || problems || !errors_.Codes().empty();
  }

  std::vector<uint8_t> table_, index_;
};

TEST_F(BadInputTest, DamagedTablesAreRefusedWithAReadError) {
  const BadFile cases[] = {
      {"zero-length file", Truncate(0)},
      {"cut inside the header", Truncate(20)},
      {"cut inside the descriptors", Truncate(100)},
      {"cut before the terminator", Truncate(224)},
      {"cut inside the records", Truncate(225 + 3 * 165 + 7)},
      {"header length below 33", [](auto& b) { Put16(b, 8, 20); }},
      {"header length beyond the file", [](auto& b) { Put16(b, 8, 60000); }},
      {"record length 0", [](auto& b) { Put16(b, 10, 0); }},
      {"record count beyond the file", [](auto& b) { Put32(b, 4, 0xFFFFFFFF); }},
      {"fields longer than the record", [](auto& b) { b[32 + 5 * 32 + 16] = 255; }},
      {"record length shorter than the fields", [](auto& b) { Put16(b, 10, 100); }},
      {"no fields, record length 1",
          [](auto& b) {
            Put16(b, 8, 33);
            Put16(b, 10, 1);
          }},
      {"record length 1, every field 0 bytes long",
          [](auto& b) {
            for (size_t field = 0; field < 6; ++field) b[32 + field * 32 + 16] = 0;
            Put16(b, 10, 1);
          }},
  };
  for (const BadFile& c : cases) {
    std::vector<uint8_t> bytes = table_;
    c.change(bytes);
    WriteFileBytes(Path("t.dbf"), bytes);
    errors_.Clear();
    EXPECT_EQ(DbfOpen(Path("t.dbf")), nullptr) << c.what;
    EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kRead}) << c.what;
    EXPECT_EQ(ReadFileBytes(Path("t.dbf")), bytes) << c.what << ": the file was changed";
  }
}

TEST_F(BadInputTest, ExtraBytesAfterTheRecordsAreHarmless) {
  std::vector<uint8_t> bytes = table_;
  bytes.insert(bytes.end(), 1000, 0xEE);
  WriteFileBytes(Path("t.dbf"), bytes);
  WriteFileBytes(Path("t.ndx"), index_);
  DbArea* area = DbUse(Path("t.dbf"));
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(DbSetIndex(area, Path("t.ndx")), 1);
  EXPECT_EQ(DbRecCount(area), 8u);
  EXPECT_TRUE(DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1)).problems.empty());
  EXPECT_TRUE(errors_.Codes().empty());
}

TEST_F(BadInputTest, DamagedIndexHeadersAreRefusedWithAReadError) {
  const BadFile cases[] = {
      {"zero-length file", Truncate(0)},
      {"cut inside the header", Truncate(100)},
      {"cut after the first leaf", Truncate(1024)},
      {"key length 0", [](auto& b) { Put16(b, 12, 0); }},
      {"key length 101",
          [](auto& b) {
            Put16(b, 12, 101);
            Put16(b, 18, 112);
            Put16(b, 14, 4);
          }},
      {"more keys per block than fit", [](auto& b) { Put16(b, 14, 8); }},
      {"one key per block", [](auto& b) { Put16(b, 14, 1); }},
      {"wrong entry size", [](auto& b) { Put16(b, 18, 60); }},
      {"unknown key type", [](auto& b) { Put16(b, 16, 2); }},
      {"numeric key of 54 bytes", [](auto& b) { Put16(b, 16, 1); }},
      {"root block 0", [](auto& b) { Put32(b, 0, 0); }},
      {"root at the next free block", [](auto& b) { Put32(b, 0, 4); }},
      {"next free block beyond the file", [](auto& b) { Put32(b, 4, 9); }},
  };
  WriteFileBytes(Path("t.dbf"), table_);
  for (const BadFile& c : cases) {
    std::vector<uint8_t> bytes = index_;
    c.change(bytes);
    WriteFileBytes(Path("t.ndx"), bytes);
    errors_.Clear();
    EXPECT_EQ(NdxOpen(Path("t.ndx")), nullptr) << c.what;
    EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kRead}) << c.what;
    EXPECT_EQ(ReadFileBytes(Path("t.ndx")), bytes) << c.what;
  }
}

TEST_F(BadInputTest, DamagedIndexBlocksEndInAnErrorOrAReportedProblem) {
  const size_t root = 3 * 512, leaf = 512;
  const BadFile cases[] = {
      {"leaf count above keys per block", [&](auto& b) { Put16(b, leaf, 8); }},
      {"leaf count 65535", [&](auto& b) { Put16(b, leaf, 0xFFFF); }},
      {"root count above keys per block", [&](auto& b) { Put16(b, root, 30); }},
      {"root's child is the root (a cycle)", [&](auto& b) { Put32(b, root + 4, 3); }},
      {"root's trailing child is the root", [&](auto& b) { Put32(b, root + 4 + 64, 3); }},
      {"both children are one leaf", [&](auto& b) { Put32(b, root + 4 + 64, 1); }},
      {"child beyond the file", [&](auto& b) { Put32(b, root + 4, 1000); }},
      {"child far beyond the file", [&](auto& b) { Put32(b, root + 4, 0xFFFFFFF0); }},
      {"child is the header block",
          [&](auto& b) {
            Put32(b, root + 4 + 64, 0);
            b[root] = 1;
          }},
      {"leaf entry names record 0", [&](auto& b) { Put32(b, leaf + 8, 0); }},
      {"leaf entry names record 999", [&](auto& b) { Put32(b, leaf + 8, 999); }},
      {"leaf with a child (a cycle from below)", [&](auto& b) { Put32(b, leaf + 4, 3); }},
      {"keys out of order", [&](auto& b) { std::memset(&b[leaf + 12], 0xFF, 54); }},
      {"separator too small", [&](auto& b) { std::memset(&b[root + 12], 0x00, 54); }},
  };
  for (const BadFile& c : cases) {
    std::vector<uint8_t> bytes = index_;
    c.change(bytes);
    WriteFileBytes(Path("t.dbf"), table_);
    WriteFileBytes(Path("t.ndx"), bytes);
    EXPECT_TRUE(Exercise(c.what)) << c.what << ": nothing noticed";
  }
}

TEST_F(BadInputTest, AnIndexWhoseKeyDoesNotFitTheTableIsNotUsed) {
  std::vector<uint8_t> bytes = index_;
  const char other[] = "name+id";  // 34 bytes, but the header says 54
  std::memset(&bytes[24], 0, 64);
  std::memcpy(&bytes[24], other, sizeof other - 1);
  WriteFileBytes(Path("t.dbf"), table_);
  WriteFileBytes(Path("t.ndx"), bytes);
  DbArea* area = DbUse(Path("t.dbf"));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(DbSetIndex(area, Path("t.ndx")), 0);
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kKeyExpression});
  EXPECT_EQ(area->indexCount, 0);
}

TEST_F(BadInputTest, SoundFilesPassTheSameExercise) {
  WriteFileBytes(Path("t.dbf"), table_);
  WriteFileBytes(Path("t.ndx"), index_);
  EXPECT_FALSE(Exercise("sound files"));
}

}  // namespace
