// Tables and indexes written by another dBASE engine: we open them, find them consistent,
// search them like a scan of the table does, and keep them consistent while changing them.
#include <cstring>
#include <map>

#include "db_test_support.h"
#include "dbengine/index_check.h"

namespace {

struct FixturePair {
  const char* table;
  const char* index;
  uint32_t records;
};

const FixturePair kGradePairs[] = {
    {"grade0.dbf", "grade0.ndx", 0},
    {"grade8.dbf", "grade8.ndx", 8},
    {"grade500.dbf", "grade500.ndx", 500},
    {"grade3000.dbf", "grade3000.ndx", 3000},
    {"del200.dbf", "del200.ndx", 200},
    {"score500.dbf", "score500-key.ndx", 500},
};

class FixtureTest : public DbTest {
 protected:
  DbArea* Open(const FixturePair& pair) {
    DbArea* area = DbUse(CopyFixture(pair.table));
    if (area) {
      EXPECT_EQ(DbSetIndex(area, CopyFixture(pair.index)), 1);
    }
    return area;
  }

  void ExpectConsistent(DbArea* area, int index, const std::string& what) {
    DbIndexCheck check = DbCheckIndex(DbTableOf(area), DbIndexOf(area, index));
    EXPECT_TRUE(check.problems.empty())
        << what << ": " << (check.problems.empty() ? "" : check.problems[0]);
    EXPECT_EQ(check.entries, DbRecCount(area)) << what;
  }

  // For every prefix of the given length in the table: the count equals a scan's, and the
  // seek lands on a record with the smallest matching key.
  void ExpectSearchesMatchAScan(DbArea* area, size_t length, const std::string& what) {
    std::map<std::vector<uint8_t>, std::pair<uint32_t, std::vector<uint8_t>>> scan;
    for (uint32_t r = 1; r <= DbRecCount(area); ++r) {
      DbfRead(DbTableOf(area), r);
      const uint8_t* data = DbTableOf(area)->record.data() + 1;
      std::vector<uint8_t> prefix(data, data + length), key(data, data + kGradeKeyLength);
      auto& entry = scan[prefix];
      if (entry.first++ == 0 || key < entry.second) entry.second = key;
    }
    for (const auto& [prefix, expected] : scan) {
      ASSERT_EQ(DbCount(area, prefix.data(), length), expected.first) << what;
      DbSeek(area, prefix.data(), length);
      ASSERT_FALSE(DbEof(area)) << what;
      std::vector<uint8_t> data = CurrentData(area);
      ASSERT_TRUE(std::equal(expected.second.begin(), expected.second.end(), data.begin())) << what;
    }
    std::vector<uint8_t> absent(length, 0xFF);
    EXPECT_EQ(DbCount(area, absent.data(), length), 0u) << what;
  }
};

TEST_F(FixtureTest, EveryFixtureOpensConsistentAndSearchesLikeAScan) {
  for (const FixturePair& pair : kGradePairs) {
    DbArea* area = Open(pair);
    ASSERT_NE(area, nullptr) << pair.table;
    EXPECT_EQ(DbRecCount(area), pair.records) << pair.table;
    EXPECT_EQ(DbRecLen(area),
        pair.records == 500 && std::string(pair.table) == "score500.dbf" ? 170 : 165);
    ExpectConsistent(area, 1, pair.index);
    ExpectSearchesMatchAScan(area, 31, std::string(pair.table) + " by student");
    ExpectSearchesMatchAScan(area, 34, std::string(pair.table) + " by student and course");
    DbClose(area);
  }
  EXPECT_TRUE(errors_.Codes().empty());
}

TEST_F(FixtureTest, AppendingAndRemovingKeepsThemConsistent) {
  for (const FixturePair& pair : kGradePairs) {
    if (std::string(pair.table) == "score500.dbf") continue;  // its records are longer
    DbArea* area = Open(pair);
    ASSERT_NE(area, nullptr);
    // New records among the existing students, and new students.
    std::vector<std::vector<uint8_t>> added;
    for (uint32_t i = 0; i < 40; ++i) {
      std::vector<uint8_t> record = GradeRecord("NEW" + std::to_string(i % 5), int(i % 3),
          "2026.01.0" + std::to_string(i % 9), "12:00:00");
      if (DbRecCount(area) > 0 && i % 2 == 0) {
        DbfRead(DbTableOf(area), 1 + (i * 37) % DbRecCount(area));
        std::memcpy(record.data(), DbTableOf(area)->record.data() + 1,
            34);  // an existing student and course
      }
      DbAppend(area, record.data());
    }
    ExpectConsistent(area, 1, std::string(pair.table) + " after appends");
    // Remove the oldest record of a few students, the way the drill program does.
    for (uint32_t i = 0; i < 25 && DbRecCount(area) > 0; ++i) {
      DbfRead(DbTableOf(area), 1 + (i * 53) % DbRecCount(area));
      std::vector<uint8_t> prefix(
          DbTableOf(area)->record.begin() + 1, DbTableOf(area)->record.begin() + 35);
      DbSeek(area, prefix.data(), 34);
      ASSERT_FALSE(DbEof(area));
      DbRemove(area);
    }
    ExpectConsistent(area, 1, std::string(pair.table) + " after removals");
    ExpectSearchesMatchAScan(area, 34, std::string(pair.table) + " after changes");
    DbClose(area);
    // Still consistent when opened again.
    area = DbUse(Path(pair.table));
    ASSERT_EQ(DbSetIndex(area, Path(pair.index)), 1);
    ExpectConsistent(area, 1, std::string(pair.table) + " reopened");
    DbClose(area);
  }
  EXPECT_TRUE(errors_.Codes().empty());
}

TEST_F(FixtureTest, DeletedRecordsKeepTheirKeysAndHideWhenAsked) {
  DbArea* area = Open({"del200.dbf", "del200.ndx", 200});
  uint32_t deleted = 0;
  for (uint32_t r = 1; r <= 200; ++r) deleted += DbfDeleted(DbTableOf(area), r);
  EXPECT_EQ(deleted, 40u);
  uint32_t visible = 0;
  DbSetDeleted(true);
  for (DbGoTop(area); !DbEof(area); DbSkip(area, 1)) {
    EXPECT_EQ(DbDeleted(area), 0);
    ++visible;
  }
  EXPECT_EQ(visible, 160u);
  DbSetDeleted(false);
  DbPack(area);
  EXPECT_EQ(DbRecCount(area), 160u);
  ExpectConsistent(area, 1, "del200 packed");
}

TEST_F(FixtureTest, NumericIndexOnScoreOrdersByValue) {
  DbArea* area = DbUse(CopyFixture("score500.dbf"));
  ASSERT_EQ(DbSetIndex(area, CopyFixture("score500-score.ndx")), 1);
  ASSERT_EQ(DbSetIndex(area, CopyFixture("score500-key.ndx")), 2);
  ExpectConsistent(area, 1, "score index");
  ExpectConsistent(area, 2, "key index");
  const DbField* score = DbfField(DbTableOf(area), "score");
  ASSERT_NE(score, nullptr);
  auto valueOf = [&](uint32_t r) {
    DbfRead(DbTableOf(area), r);
    return std::strtod(
        std::string(reinterpret_cast<const char*>(DbTableOf(area)->record.data() + score->offset),
            score->length)
            .c_str(),
        nullptr);
  };
  DbSetOrder(area, 1);
  double previous = -1e300;
  std::map<double, uint32_t> counts;
  for (; !DbEof(area); DbSkip(area, 1)) {
    double value = valueOf(DbRecNo(area));
    EXPECT_GE(value, previous);
    previous = value;
    ++counts[value];
  }
  for (const auto& [value, count] : counts) {
    char text[16];
    std::snprintf(text, sizeof text, "%5.1f", value);
    EXPECT_EQ(DbCount(area, reinterpret_cast<const uint8_t*>(text), 5), count) << text;
  }
  // A new record goes into both indexes.
  std::vector<uint8_t> record(169, ' ');
  std::memcpy(record.data(), GradeRecord("ZZZ", 1, "2026.01.01", "10:00:00").data(), 164);
  std::memcpy(record.data() + 164, " 42.5", 5);
  DbAppend(area, record.data());
  ExpectConsistent(area, 1, "score index after append");
  ExpectConsistent(area, 2, "key index after append");
  EXPECT_TRUE(errors_.Codes().empty());
}

}  // namespace
