// A table changed by another program is found when its index is opened, at every size: the
// index's stamp of its table (pair_stamp.h) agrees only with the table as our last write left
// it, and a disagreeing stamp makes the check at the opening a full one.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "db_test_support.h"
#include "dbengine/byte_order.h"
#include "dbengine/index_check.h"
#include "dbengine/pair_stamp.h"
#include "dbengine/table_recovery.h"
#include "dbengine/table_sharing.h"

namespace {

constexpr size_t kRecord = 165, kHeader = 225;
// Above the size up to which every opening checks the index in full.
constexpr uint32_t kLarge = kDbFullCheckRecords + 50;

std::vector<uint8_t> Record(uint32_t i) {
  return GradeRecord("S" + std::to_string(i % 997), static_cast<int>(i % 20),
      "2026.01." + std::to_string(10 + i % 19), "10:00:00");
}

// Moves the file's modification time a second on, as a later write by another program does.
void Later(const std::string& file) {
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  struct timespec times[2] = {info.st_atim, info.st_mtim};
  times[1].tv_sec += 1;
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class ForeignChangeTest : public DbTest {
 protected:
  // The large pair is written once; each test works on its own copy.
  static void SetUpTestSuite() {
    g_built = new testing_support::TempDir;
    DbArea* area = CreateGradeDatabase(*g_built / "g.dbf", *g_built / "g.ndx");
    ASSERT_NE(area, nullptr);
    {
      DbLock batch(area, DbLockMode::kExclusive);
      for (uint32_t i = 0; i < kLarge; ++i) DbAppend(area, Record(i).data());
    }
    DbClose(area);
  }
  static void TearDownTestSuite() {
    delete g_built;
    g_built = nullptr;
  }
  void SetUp() override {
    DbTest::SetUp();
    // Copied with their modification times, as our last write left them.
    for (const char* name : {"g.dbf", "g.ndx"}) {
      WriteFileBytes(Path(name), ReadFileBytes(*g_built / name));
      struct stat info {};
      ASSERT_EQ(stat((*g_built / name).c_str(), &info), 0);
      struct timespec times[2] = {info.st_atim, info.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0);
    }
  }

  // Whether the index's stamp agrees with the table, as the files are now.
  bool StampAgrees() {
    DbTable* table = DbfOpen(Path("g.dbf"));
    DbIndex* index = NdxOpenReadOnly(Path("g.ndx"));
    EXPECT_TRUE(table && index);
    bool agrees = table && index && DbStampAgrees(table, index);
    NdxClose(index);
    DbfClose(table);
    return agrees;
  }

  // Another program's write of bytes into the table file at offset, a second later.
  void ForeignWrite(size_t offset, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> table = ReadFileBytes(Path("g.dbf"));
    if (table.size() < offset + bytes.size()) table.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), table.begin() + static_cast<long>(offset));
    WriteFileBytes(Path("g.dbf"), table);
    Later(Path("g.dbf"));
  }

  static testing_support::TempDir* g_built;
};

testing_support::TempDir* ForeignChangeTest::g_built = nullptr;

std::vector<uint8_t> Live(const std::vector<uint8_t>& data) {
  // Built by copying rather than inserting: GCC 12 at -O2 takes an insert behind one byte for
  // a write out of bounds (-Warray-bounds).
  std::vector<uint8_t> image(data.size() + 1, ' ');
  std::copy(data.begin(), data.end(), image.begin() + 1);
  return image;
}

TEST_F(ForeignChangeTest, OurWritesKeepTheStampAndEveryOtherChangeBreaksIt) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool agrees;
  };
  const Case cases[] = {
      {"as our batch left it", [] {}, true},
      {"our append, removal, replacement, pack and reindex",
          [&] {
            DbArea* area = DbUse(Path("g.dbf"));
            ASSERT_EQ(DbSetIndex(area, Path("g.ndx")), 1);
            DbAppend(area, Record(kLarge).data());
            DbGoTop(area);
            DbRemove(area);
            DbGoTop(area);
            DbReplace(area, Record(kLarge + 1).data());
            DbGoTop(area);
            DbDelete(area);
            DbPack(area);
            DbReindex(area);
            DbClose(area);
          },
          true},
      {"our index made afresh, with no lock held before",
          [&] {
            DbArea* area = DbUse(Path("g.dbf"));
            ASSERT_EQ(DbMakeIndex(area, Path("g.ndx"), "name+id+date+stime", false), 1);
            DbClose(area);
          },
          true},
      {"a record in the middle replaced",
          [&] { ForeignWrite(kHeader + 10000 * kRecord, Live(Record(5))); }, false},
      {"a record appended, the count raised",
          [&] {
            std::vector<uint8_t> count(4);
            LePut32(count.data(), kLarge + 1);
            ForeignWrite(kHeader + kLarge * kRecord, Live(Record(7)));
            ForeignWrite(4, count);
          },
          false},
      {"the table's file only touched", [&] { Later(Path("g.dbf")); }, false},
      {"the index's header written by another program",
          [&] {
            std::vector<uint8_t> index = ReadFileBytes(Path("g.ndx"));
            std::fill(index.begin() + 488, index.begin() + 512, 0);
            WriteFileBytes(Path("g.ndx"), index);
          },
          false},
  };
  for (const Case& c : cases) {
    SetUp();
    c.change();
    EXPECT_EQ(StampAgrees(), c.agrees) << c.what;
    EXPECT_TRUE(errors_.Codes().empty()) << c.what;
  }
}

TEST_F(ForeignChangeTest, ARecordChangedInTheMiddleOfALargeTableIsRepairedAtTheNextOpening) {
  const uint32_t middle = kLarge / 2;
  std::vector<uint8_t> changed = GradeRecord("ZZ OTHER PROGRAM", 3, "2026.02.02", "11:00:00");
  ForeignWrite(kHeader + (middle - 1) * kRecord, Live(changed));
  DbArea* area = DbUse(Path("g.dbf"));
  ASSERT_NE(area, nullptr);
  ASSERT_EQ(DbUseIndex(area, Path("g.ndx"), "name+id+date+stime", false), 1);
  ASSERT_EQ(DbRepairs(area).size(), 1u);
  EXPECT_NE(DbRepairs(area)[0].find("rebuilt"), std::string::npos) << DbRepairs(area)[0];
  EXPECT_TRUE(DbCheckIndex(DbTableOf(area), DbIndexOf(area, 1)).problems.empty());
  DbSeek(area, changed.data(), kGradeKeyLength);
  EXPECT_FALSE(DbEof(area));
  EXPECT_EQ(DbRecNo(area), middle);
  DbClose(area);
  EXPECT_TRUE(StampAgrees()) << "the repair stamps the rebuilt index";
  EXPECT_TRUE(errors_.Codes().empty());
}

}  // namespace
