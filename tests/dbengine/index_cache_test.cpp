// The index block cache: what it keeps of the blocks read (a bound, the block used longest ago
// let go first), that changed blocks stay until written, how a flush cuts them into writes,
// and, on real files, that a walk of an index larger than the bound reads right and that a
// flush failing part of the way puts the pair back.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "db_test_support.h"
#include "dbengine/batch_append.h"
#include "dbengine/index_check.h"
#include "dbengine/table_sharing.h"

namespace {

NdxBlockCache::Image ImageOf(uint32_t block, uint8_t version = 0) {
  NdxBlockCache::Image image{};
  std::memcpy(image.data(), &block, sizeof block);
  image[4] = version;
  return image;
}

bool Holds(NdxBlockCache& cache, uint32_t block, uint8_t version = 0) {
  const uint8_t* held = cache.Find(block);
  return held && std::memcmp(held, ImageOf(block, version).data(), kNdxCachedBlockSize) == 0;
}

TEST(NdxBlockCache, KeepsTheBoundOfBlocksReadLettingGoOfTheOneUsedLongestAgo) {
  NdxBlockCache cache(4);
  for (uint32_t block = 1; block <= 4; ++block) cache.Keep(block, ImageOf(block).data());
  EXPECT_TRUE(Holds(cache, 1));  // used again: block 2 is now the one used longest ago
  cache.Keep(5, ImageOf(5).data());
  EXPECT_EQ(cache.Held(), 4u);
  EXPECT_EQ(cache.Find(2), nullptr);
  for (uint32_t block : {1u, 3u, 4u, 5u}) EXPECT_TRUE(Holds(cache, block)) << block;
  for (uint32_t block = 6; block < 1000; ++block) cache.Keep(block, ImageOf(block).data());
  EXPECT_EQ(cache.Held(), 4u);
  for (uint32_t block = 996; block < 1000; ++block) EXPECT_TRUE(Holds(cache, block)) << block;
}

TEST(NdxBlockCache, ChangedBlocksStayPastTheBoundUntilTheyAreWritten) {
  NdxBlockCache cache(4);
  for (uint32_t block = 1; block <= 20; ++block) cache.Keep(block, ImageOf(block).data());
  for (uint32_t block = 1; block <= 50; ++block) cache.Change(block, ImageOf(block, 1).data());
  for (uint32_t block = 100; block < 200; ++block) cache.Keep(block, ImageOf(block).data());
  EXPECT_EQ(cache.Held(), 54u);
  EXPECT_EQ(cache.HeldUnchanged(), 4u);
  for (uint32_t block = 1; block <= 50; ++block) EXPECT_TRUE(Holds(cache, block, 1)) << block;
  // A read of a changed block's file image keeps the change.
  cache.Keep(7, ImageOf(7).data());
  EXPECT_TRUE(Holds(cache, 7, 1));
  std::vector<uint32_t> written;
  EXPECT_TRUE(cache.WriteChanges([](uint32_t, const uint8_t*) {},
      [&](uint32_t first, const uint8_t*, size_t count) {
        for (size_t i = 0; i < count; ++i) written.push_back(first + static_cast<uint32_t>(i));
        return true;
      }));
  std::vector<uint32_t> all(50);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(written, all);
  EXPECT_FALSE(cache.HasChanges());
  EXPECT_EQ(cache.Held(), 4u) << "written, they are blocks as the file holds them";
  EXPECT_TRUE(Holds(cache, 50, 1));
}

struct Write {
  uint32_t first;
  size_t count;
  bool operator==(const Write&) const = default;
};

// Changed blocks 1-300 (more than two chunks), 302 alone, 400-409, each told of before any is
// written: with the image the cache held before the change, else none.
class FlushTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t block = 1; block <= 10; ++block) cache_.Keep(block, ImageOf(block).data());
    for (uint32_t block = 1; block <= 300; ++block) blocks_.push_back(block);
    blocks_.push_back(302);
    for (uint32_t block = 400; block < 410; ++block) blocks_.push_back(block);
    std::vector<uint32_t> shuffled = blocks_;
    std::reverse(shuffled.begin(), shuffled.end());
    for (uint32_t block : shuffled) cache_.Change(block, ImageOf(block, 1).data());
  }

  // Flushes, failing the write number failAt (from 1; 0 for none).
  bool Flush(size_t failAt = 0) {
    return cache_.WriteChanges(
        [this](uint32_t block, const uint8_t* inFile) {
          EXPECT_TRUE(writes_.empty()) << "block " << block << " told of after a write";
          told_.push_back(block);
          const bool kept = block <= 10;
          EXPECT_EQ(inFile != nullptr, kept) << block;
          if (inFile && kept) {
            EXPECT_EQ(std::memcmp(inFile, ImageOf(block).data(), kNdxCachedBlockSize), 0);
          }
        },
        [this, failAt](uint32_t first, const uint8_t* images, size_t count) {
          if (writes_.size() + 1 == failAt) return false;
          writes_.push_back({first, count});
          for (size_t i = 0; i < count; ++i) {
            auto block = first + static_cast<uint32_t>(i);
            EXPECT_EQ(std::memcmp(images + i * kNdxCachedBlockSize, ImageOf(block, 1).data(),
                          kNdxCachedBlockSize),
                0)
                << block;
          }
          return true;
        });
  }

  NdxBlockCache cache_{16};
  std::vector<uint32_t> blocks_;  // in block order
  std::vector<uint32_t> told_;
  std::vector<Write> writes_;
};

TEST_F(FlushTest, NeighboursGoInOneWriteOfAtMostAChunk) {
  ASSERT_EQ(kNdxWriteChunkBlocks, 128u);
  EXPECT_TRUE(Flush());
  EXPECT_EQ(told_, blocks_);
  const std::vector<Write> expected = {{1, 128}, {129, 128}, {257, 44}, {302, 1}, {400, 10}};
  EXPECT_EQ(writes_, expected);
  EXPECT_FALSE(cache_.HasChanges());
}

TEST_F(FlushTest, AFailedChunkLeavesEveryBlockChangedForTheNextFlush) {
  EXPECT_FALSE(Flush(2));
  EXPECT_EQ(writes_, (std::vector<Write>{{1, 128}}));
  EXPECT_TRUE(cache_.HasChanges());
  for (uint32_t block : blocks_) EXPECT_TRUE(Holds(cache_, block, 1)) << block;
  told_.clear();
  writes_.clear();
  EXPECT_TRUE(Flush());
  EXPECT_EQ(writes_.size(), 5u);
  EXPECT_EQ(told_, blocks_);
}

// A table of one 100-byte key field: four keys to a block, so that a few thousand records make
// an index several times larger than the cache's bound.
class BoundedCacheTest : public DbTest {
 protected:
  static constexpr int kRecords = 6000;

  static std::vector<uint8_t> KeyOf(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "K%05d", (n * 4801) % kRecords);  // unique, in no order
    std::vector<uint8_t> key(100, ' ');
    std::memcpy(key.data(), text, std::strlen(text));
    return key;
  }

  // The pair with records 1..kRecords; reopened, so that nothing of the index is in memory.
  DbArea* LongKeyPair() {
    const DbFieldSpec spec[] = {{"key", 'C', 100, 0}};
    DbArea* area = DbCreate(Path("k.dbf"), spec, 1);
    if (!area || DbMakeIndex(area, Path("k.ndx"), "key", false) == 0) return nullptr;
    std::vector<std::vector<uint8_t>> records;
    for (int n = 0; n < kRecords; ++n) records.push_back(KeyOf(n));
    DbAppendBatch(area, records);
    DbClose(area);
    area = DbUse(Path("k.dbf"));
    if (!area || DbSetIndex(area, Path("k.ndx")) != 1) return nullptr;
    return area;
  }

  // Record numbers in key order, worked out from the keys themselves.
  static std::vector<uint32_t> KeyOrder() {
    std::vector<uint32_t> order(kRecords);
    std::iota(order.begin(), order.end(), 1);
    std::sort(order.begin(), order.end(),
        [](uint32_t a, uint32_t b) { return KeyOf(a - 1) < KeyOf(b - 1); });
    return order;
  }
};

TEST_F(BoundedCacheTest, AWalkOfAnIndexLargerThanTheBoundHoldsTheBoundAndReadsEveryRecord) {
  DbArea* area = LongKeyPair();
  ASSERT_NE(area, nullptr);
  DbIndex* index = DbIndexOf(area, 1);
  ASSERT_GT(NdxNextFree(index), kNdxUnchangedBound * 3 / 2) << "the index is larger than the bound";
  DbLock shared(area, DbLockMode::kShared);
  size_t mostHeld = 0;
  std::vector<uint32_t> forward, backward;
  for (DbGoTop(area); !DbEof(area); DbSkip(area, 1)) {
    forward.push_back(DbRecNo(area));
    ASSERT_EQ(CurrentData(area), KeyOf(static_cast<int>(DbRecNo(area)) - 1));
    mostHeld = std::max(mostHeld, index->blocks.Held());
  }
  EXPECT_EQ(mostHeld, kNdxUnchangedBound);
  EXPECT_EQ(forward, KeyOrder());
  for (DbGoBottom(area); !DbBof(area); DbSkip(area, -1)) backward.push_back(DbRecNo(area));
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, forward);
  // Seeks between blocks let go and blocks held find every key.
  for (int n = 0; n < kRecords; n += 97) {
    DbSeek(area, KeyOf(n).data(), 100);
    EXPECT_EQ(DbRecNo(area), static_cast<uint32_t>(n + 1)) << n;
  }
  EXPECT_LE(index->blocks.Held(), kNdxUnchangedBound);
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{});
}

// Lets the process write no file past a size while it lives: a write there fails (EFBIG), as
// on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    previousSignal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    signal(SIGXFSZ, previousSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  sighandler_t previousSignal_;
};

TEST_F(BoundedCacheTest, AFlushThatFailsAfterItsFirstChunksPutsThePairBack) {
  DbArea* area = LongKeyPair();
  ASSERT_NE(area, nullptr);
  DbIndex* index = DbIndexOf(area, 1);
  const std::vector<uint8_t> table = ReadFileBytes(Path("k.dbf")),
                             indexBytes = ReadFileBytes(Path("k.ndx"));
  const uint64_t indexEnd = indexBytes.size();
  ASSERT_LT(table.size() + 3000 * 101, indexEnd) << "the table's writes stay below the limit";
  {
    // Three chunks of new blocks may reach the file; the fourth may not.
    FileSizeLimit limit(indexEnd + 3 * kNdxWriteChunkBlocks * kNdxBlockSize);
    DbLock write(area, DbLockMode::kExclusive);
    for (int n = 0; n < 3000; ++n) {
      std::vector<uint8_t> key = KeyOf(n);
      key[6] = 'x';  // a new key beside each old one
      DbAppend(area, key.data());
    }
    ASSERT_GT(NdxNextFree(index), indexEnd / kNdxBlockSize + 4 * kNdxWriteChunkBlocks)
        << "more new blocks than the limit lets through";
    EXPECT_EQ(errors_.Codes(), std::vector<DbError>{});
    DbCommit(area);
  }
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kWrite});
  EXPECT_EQ(ReadFileBytes(Path("k.dbf")), table);
  EXPECT_EQ(ReadFileBytes(Path("k.ndx")), indexBytes);
  EXPECT_EQ(DbRecCount(area), static_cast<uint32_t>(kRecords));
  EXPECT_TRUE(DbCheckIndex(DbTableOf(area), index).problems.empty());
}

}  // namespace
