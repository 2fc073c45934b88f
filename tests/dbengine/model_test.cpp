// A randomized test against a simple in-memory model of the table: thousands of appends,
// replaces, removes, seeks, counts and skips, with both indexes checked by dbftool after
// every batch and the table compared with the model.
#include <cstring>
#include <random>

#include "db_test_support.h"
#include "dbengine/table_sharing.h"

namespace {

using Record = std::vector<uint8_t>;

class ModelTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    area_ = CreateGradeDatabase(Path("g.dbf"), Path("g.ndx"));
    ASSERT_NE(area_, nullptr);
    ASSERT_EQ(DbMakeIndex(area_, Path("t.ndx"), "stime+name", false), 2);
    DbSetOrder(area_, 1);
  }

  Record RandomRecord() {
    static const char* const names[] = {
        "ITO", "SATO", "SUZUKI", "TANAKA", "WATANABE", "YAMADA", "KATO"};
    char date[16], time[16];
    std::snprintf(
        date, sizeof date, "1996.%02d.%02d", int(random_() % 3 + 4), int(random_() % 4 + 1));
    std::snprintf(time, sizeof time, "%02d:00:00", int(random_() % 3 + 9));
    return GradeRecord(
        names[random_() % 7], int(random_() % 4), date, time, random_() % 2 ? "oxo" : "xxo");
  }

  static std::vector<uint8_t> Prefix(const Record& r, size_t length) {
    return {r.begin(), r.begin() + length};
  }
  static bool StartsWith(const Record& r, const std::vector<uint8_t>& prefix) {
    return std::equal(prefix.begin(), prefix.end(), r.begin());
  }

  // The model's keys in order.
  std::vector<std::vector<uint8_t>> SortedKeys() const {
    std::vector<std::vector<uint8_t>> keys;
    for (const Record& r : model_) keys.push_back(Prefix(r, kGradeKeyLength));
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  std::vector<uint8_t> CurrentKey() { return Prefix(CurrentData(area_), kGradeKeyLength); }

  // A prefix of 31 or 34 bytes, from an existing record most of the time.
  std::vector<uint8_t> RandomPrefix() {
    size_t length = random_() % 2 ? 31 : 34;
    Record source =
        !model_.empty() && random_() % 5 ? model_[random_() % model_.size()] : RandomRecord();
    return Prefix(source, length);
  }

  void CheckSeekAndSkip() {
    std::vector<uint8_t> prefix = RandomPrefix();
    std::vector<std::vector<uint8_t>> keys = SortedKeys();
    auto first = std::find_if(
        keys.begin(), keys.end(), [&](const auto& k) { return StartsWith(k, prefix); });
    DbSeek(area_, prefix.data(), prefix.size());
    ASSERT_EQ(DbEof(area_), first == keys.end());
    if (first == keys.end()) return;
    ASSERT_EQ(CurrentKey(), *first);
    int steps = static_cast<int>(random_() % 5) - 2;
    DbSkip(area_, steps);
    long target = (first - keys.begin()) + steps;
    if (target < 0) {
      EXPECT_TRUE(DbBof(area_));
    } else if (target >= static_cast<long>(keys.size())) {
      EXPECT_TRUE(DbEof(area_));
    } else {
      ASSERT_FALSE(DbBof(area_) || DbEof(area_));
      EXPECT_EQ(CurrentKey(), keys[target]);
    }
  }

  void CheckCount() {
    std::vector<uint8_t> prefix = RandomPrefix();
    uint32_t expected = 0;
    for (const Record& r : model_) expected += StartsWith(r, prefix);
    ASSERT_EQ(DbCount(area_, prefix.data(), prefix.size()), expected);
  }

  // Seeks a random existing record; false when the table is empty.
  bool SeekExisting() {
    if (model_.empty()) return false;
    std::vector<uint8_t> prefix = Prefix(model_[random_() % model_.size()], 34);
    DbSeek(area_, prefix.data(), prefix.size());
    EXPECT_FALSE(DbEof(area_));
    return !DbEof(area_);
  }

  void Step() {
    switch (random_() % 10) {
      case 0:
      case 1:
      case 2: {
        Record r = RandomRecord();
        DbAppend(area_, r.data());
        model_.push_back(r);
        break;
      }
      case 3:
        if (SeekExisting()) {
          Record r = RandomRecord();
          DbReplace(area_, r.data());
          model_[DbRecNo(area_) - 1] = r;
        }
        break;
      case 4:
      case 5:
        if (SeekExisting()) {
          uint32_t recno = DbRecNo(area_);
          DbRemove(area_);
          model_[recno - 1] = model_.back();
          model_.pop_back();
        }
        break;
      case 6:
      case 7: CheckSeekAndSkip(); break;
      default: CheckCount(); break;
    }
  }

  void CheckBatch(int batch) {
    DbFlushAll();
    ASSERT_EQ(DbRecCount(area_), model_.size()) << batch;
    for (uint32_t r = 1; r <= model_.size(); ++r) {
      DbfRead(DbTableOf(area_), r);
      ASSERT_TRUE(std::equal(
          model_[r - 1].begin(), model_[r - 1].end(), DbTableOf(area_)->record.begin() + 1))
          << "record " << r;
    }
    for (const char* index : {"g.ndx", "t.ndx"}) {
      std::string output;
      ASSERT_EQ(
          RunCommand(
              std::string(DBFTOOL_PATH) + " check " + Path("g.dbf") + " " + Path(index), &output),
          0)
          << "batch " << batch << " " << index << "\n"
          << output;
    }
  }

  DbArea* area_ = nullptr;
  std::vector<Record> model_;
  std::mt19937 random_{20260105};
};

TEST_F(ModelTest, ThousandsOfRandomOperationsAgreeWithTheModel) {
  for (int batch = 0; batch < 25; ++batch) {
    {
      // One write per batch: what dbftool then checks is what its end put on disk.
      DbLock lock(area_, DbLockMode::kExclusive);
      for (int i = 0; i < 200; ++i) {
        Step();
        if (HasFatalFailure()) return;
      }
    }
    CheckBatch(batch);
    if (HasFatalFailure()) return;
  }
  EXPECT_TRUE(errors_.Codes().empty());
  EXPECT_GT(model_.size(), 300u) << "the table should have grown over the run";
}

}  // namespace
