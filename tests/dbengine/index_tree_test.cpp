// The index tree: layout of the header and blocks, search by prefix, walks, inserts with
// splits and new roots, equal and unique keys, deletes with separator repair.
#include <cstring>

#include "db_test_support.h"
#include "dbengine/byte_order.h"
#include "dbengine/index_file.h"

namespace {

std::vector<uint8_t> Key(const std::string& name, int course,
    const std::string& date = "1996.04.01", const std::string& time = "10:00:00") {
  std::vector<uint8_t> image = GradeRecord(name, course, date, time);
  return std::vector<uint8_t>(image.begin(), image.begin() + kGradeKeyLength);
}

// The ascending keys "K01", "K02", ...
std::vector<uint8_t> NumberedKey(int i) {
  char name[8];
  std::snprintf(name, sizeof name, "K%03d", i);
  return Key(name, 1);
}

class IndexTreeTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    area_ = CreateGradeDatabase(Path("g.dbf"), Path("g.ndx"));
    ASSERT_NE(area_, nullptr);
    index_ = DbIndexOf(area_, 1);
    ASSERT_NE(index_, nullptr);
  }

  DbNode Block(uint32_t block) {
    DbNode node;
    EXPECT_TRUE(NdxReadBlock(index_, block, node.image)) << block;
    node.block = block;
    return node;
  }

  int CountOf(uint32_t block) {
    DbNode node = Block(block);
    return NdxEntryCount(&node);
  }

  std::vector<uint8_t> KeyIn(const DbNode& node, int i) {
    const uint8_t* key = NdxKey(index_, &node, i);
    return std::vector<uint8_t>(key, key + kGradeKeyLength);
  }

  // Record numbers of a whole forward walk.
  std::vector<uint32_t> Walk() {
    std::vector<uint32_t> recnos;
    for (uint32_t r = NdxFirst(index_); r != 0; r = NdxNext(index_)) recnos.push_back(r);
    return recnos;
  }

  std::vector<uint32_t> WalkBack() {
    std::vector<uint32_t> recnos;
    for (uint32_t r = NdxLast(index_); r != 0; r = NdxPrev(index_))
      recnos.insert(recnos.begin(), r);
    return recnos;
  }

  // Inserts the numbered keys in this order, each under its own number.
  void InsertInOrder(const std::vector<int>& keys) {
    for (int key : keys) NdxInsert(index_, NumberedKey(key).data(), key);
  }

  DbArea* area_ = nullptr;
  DbIndex* index_ = nullptr;
};

TEST_F(IndexTreeTest, GradeIndexHeaderAsWritten) {
  DbFlush(area_);
  std::vector<uint8_t> bytes = ReadFileBytes(Path("g.ndx"));
  ASSERT_EQ(bytes.size(), 1024u);  // header and one empty leaf
  EXPECT_EQ(LeGet32(&bytes[0]), 1u);
  EXPECT_EQ(LeGet32(&bytes[4]), 2u);
  EXPECT_EQ(LeGet32(&bytes[8]), 0u);
  EXPECT_EQ(LeGet16(&bytes[12]), 54);
  EXPECT_EQ(LeGet16(&bytes[14]), 7);
  EXPECT_EQ(LeGet16(&bytes[16]), 0);
  EXPECT_EQ(LeGet16(&bytes[18]), 64);
  EXPECT_EQ(bytes[23], 0);
  const char expression[] = "name+id+date+stime ";
  EXPECT_EQ(std::memcmp(&bytes[24], expression, sizeof expression), 0);  // with its NUL
  for (size_t i = 24 + sizeof expression; i < 488; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(std::memcmp(&bytes[488], "TSTM", 4), 0);  // the stamp of its table
  EXPECT_EQ(LeGet16(&bytes[512]), 0);  // the empty root leaf
}

TEST_F(IndexTreeTest, EmptyIndexAnswersNothing) {
  std::vector<uint8_t> key = NumberedKey(1);
  EXPECT_EQ(NdxFind(index_, key.data(), key.size()), 0u);
  EXPECT_EQ(NdxNext(index_), 0u);
  EXPECT_EQ(NdxPrev(index_), 0u);
  EXPECT_EQ(NdxFirst(index_), 0u);
  EXPECT_EQ(NdxNext(index_), 0u);
  EXPECT_EQ(NdxLast(index_), 0u);
  EXPECT_EQ(NdxPrev(index_), 0u);
  NdxInsert(index_, key.data(), 9);
  DbNode root = Block(1);
  EXPECT_EQ(NdxEntryCount(&root), 1);
  EXPECT_EQ(NdxRecNo(index_, &root, 0), 9u);
  EXPECT_EQ(KeyIn(root, 0), key);
  EXPECT_EQ(NdxRoot(index_), 1u);
}

// The eighth key overfills the first leaf. Keys that arrive in ascending order leave it full
// and start the right leaf with the new key alone; any other order cuts it in half.
struct FirstSplitCase {
  std::vector<int> order;  // the keys in the order of insertion (record number = key)
  int leftCount;
};

class FirstSplitTest : public IndexTreeTest,
                       public ::testing::WithParamInterface<FirstSplitCase> {};

TEST_P(FirstSplitTest, EighthKeySplitsTheLeafUnderANewRoot) {
  const FirstSplitCase& c = GetParam();
  InsertInOrder(std::vector<int>(c.order.begin(), c.order.end() - 1));
  EXPECT_EQ(CountOf(1), 7);
  EXPECT_EQ(NdxRoot(index_), 1u);
  InsertInOrder({c.order.back()});

  EXPECT_EQ(NdxRoot(index_), 3u);
  EXPECT_EQ(NdxNextFree(index_), 4u);
  DbNode left = Block(1), right = Block(2), root = Block(3);
  ASSERT_EQ(NdxEntryCount(&left), c.leftCount);
  ASSERT_EQ(NdxEntryCount(&right), 8 - c.leftCount);
  for (int i = 0; i < 8; ++i) {
    const DbNode& leaf = i < c.leftCount ? left : right;
    int at = i < c.leftCount ? i : i - c.leftCount;
    EXPECT_EQ(NdxRecNo(index_, &leaf, at), uint32_t(i + 1));
    EXPECT_EQ(NdxChild(index_, &leaf, at), 0u);
  }
  EXPECT_EQ(NdxChild(index_, &left, c.leftCount), 0u);
  EXPECT_EQ(NdxChild(index_, &right, 8 - c.leftCount), 0u);
  ASSERT_EQ(NdxEntryCount(&root), 1);
  EXPECT_EQ(NdxChild(index_, &root, 0), 1u);
  EXPECT_EQ(NdxRecNo(index_, &root, 0), 0u);
  EXPECT_EQ(KeyIn(root, 0), NumberedKey(c.leftCount));  // the largest key of the left leaf
  EXPECT_EQ(NdxChild(index_, &root, 1), 2u);
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(WalkBack(), Walk());
  DbFlush(area_);
  EXPECT_EQ(FileSize(Path("g.ndx")), 4u * 512);
}

INSTANTIATE_TEST_SUITE_P(Orders, FirstSplitTest,
    ::testing::Values(FirstSplitCase{{1, 2, 3, 4, 5, 6, 7, 8}, 7},
        FirstSplitCase{{2, 3, 4, 5, 6, 7, 8, 1}, 4}, FirstSplitCase{{1, 2, 3, 4, 5, 6, 8, 7}, 4},
        FirstSplitCase{{8, 7, 6, 5, 4, 3, 2, 1}, 4}));

// Keys inserted in key order fill the blocks, over several interior levels: every leaf but
// the last holds 7 keys (129 leaves for 900), every interior block but the last of its level 7
// children (an interior block keeps one key for the one that goes up): 19, 3 and the root, 152
// blocks in 4 levels. Halved blocks would take about 225 leaves.
TEST_F(IndexTreeTest, KeysInAscendingOrderFillTheBlocks) {
  for (int n = 0; n < 900; ++n) NdxInsert(index_, NumberedKey(n).data(), n + 1);
  EXPECT_EQ(NdxNextFree(index_), 153u) << "every block taken is in the tree";
  int depth = 1;
  for (DbNode node = Block(NdxRoot(index_)); NdxChild(index_, &node, 0) != 0; ++depth)
    node = Block(NdxChild(index_, &node, 0));
  EXPECT_EQ(depth, 4);
  std::vector<uint32_t> expected;
  for (int n = 0; n < 900; ++n) expected.push_back(n + 1);
  EXPECT_EQ(Walk(), expected);
  EXPECT_EQ(WalkBack(), expected);
  for (int n = 0; n < 900; n += 37)
    EXPECT_EQ(NdxFind(index_, NumberedKey(n).data(), kGradeKeyLength), uint32_t(n + 1)) << n;
}

TEST_F(IndexTreeTest, ManyInsertsInAnyOrderKeepASoundTree) {
  // Interior splits and a third level come from about a hundred keys in a mixed order.
  std::vector<uint32_t> expected;
  for (int i = 0; i < 120; ++i) {
    int n = (i * 37) % 120;
    NdxInsert(index_, NumberedKey(n).data(), n + 1);
  }
  for (int n = 0; n < 120; ++n) expected.push_back(n + 1);
  EXPECT_EQ(Walk(), expected);
  EXPECT_EQ(WalkBack(), expected);
  for (int n = 0; n < 120; ++n)
    EXPECT_EQ(NdxFind(index_, NumberedKey(n).data(), kGradeKeyLength), uint32_t(n + 1));
  DbNode root = Block(NdxRoot(index_));
  DbNode below = Block(NdxChild(index_, &root, 0));
  EXPECT_NE(NdxChild(index_, &below, 0), 0u) << "expected three levels";
}

TEST_F(IndexTreeTest, EqualKeysStayInInsertionOrderAcrossLeaves) {
  // Nine equal keys fill one leaf and spill into the next; more arrive around them.
  std::vector<uint8_t> same = NumberedKey(50);
  uint32_t recno = 0;
  std::vector<uint32_t> sameOrder;
  for (int i = 0; i < 9; ++i) {
    NdxInsert(index_, same.data(), ++recno);
    sameOrder.push_back(recno);
  }
  for (int i = 0; i < 6; ++i) {
    NdxInsert(index_, NumberedKey(10 + i).data(), ++recno);
    NdxInsert(index_, same.data(), ++recno);
    sameOrder.push_back(recno);
    NdxInsert(index_, NumberedKey(90 - i).data(), ++recno);
  }
  std::vector<uint32_t> found;
  for (uint32_t r = NdxFind(index_, same.data(), same.size()); r != 0; r = NdxNext(index_)) {
    if (NdxCompare(index_, same.data(), same.size()) != 0) break;
    found.push_back(r);
  }
  EXPECT_EQ(found, sameOrder);
  EXPECT_GT(NdxNextFree(index_), 4u) << "the equal keys should span several leaves";
}

TEST_F(IndexTreeTest, UniqueIndexRefusesASecondEqualKey) {
  index_->header[23] = 1;
  NdxInsert(index_, NumberedKey(1).data(), 1);
  NdxInsert(index_, NumberedKey(2).data(), 2);
  NdxFlush(index_);
  std::vector<uint8_t> before = ReadFileBytes(Path("g.ndx"));
  errors_.Clear();
  NdxInsert(index_, NumberedKey(1).data(), 3);
  EXPECT_EQ(errors_.Codes(), std::vector<DbError>{DbError::kDuplicateKey});
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 2}));
  NdxFlush(index_);
  std::vector<uint8_t> after = ReadFileBytes(Path("g.ndx"));
  EXPECT_TRUE(std::equal(before.begin() + 512, before.end(), after.begin() + 512));
}

TEST_F(IndexTreeTest, PrefixSearchesFindTheFirstOfTheKeysSharingThePrefix) {
  // Keys of three students and several courses, inserted newest first so that the first
  // match in key order is neither the first nor the last inserted.
  const char* students[] = {"ITO", "SATO", "SUZUKI"};
  uint32_t recno = 0;
  std::vector<std::pair<std::vector<uint8_t>, uint32_t>> all;
  for (int round = 6; round >= 1; --round)
    for (const char* s : students)
      for (int course = 3; course >= 1; --course) {
        char date[16];
        std::snprintf(date, sizeof date, "1996.05.%02d", round);
        std::vector<uint8_t> key = Key(s, course, date);
        NdxInsert(index_, key.data(), ++recno);
        all.push_back({key, recno});
      }
  std::sort(all.begin(), all.end());
  for (const char* s : students) {
    for (size_t length : {size_t{31}, size_t{34}}) {
      std::vector<uint8_t> prefix = length == 31 ? StudentPrefix(s) : StudentCoursePrefix(s, 2);
      auto first = std::find_if(all.begin(), all.end(), [&](const auto& entry) {
        return std::equal(prefix.begin(), prefix.end(), entry.first.begin());
      });
      ASSERT_NE(first, all.end());
      EXPECT_EQ(NdxFind(index_, prefix.data(), length), first->second) << s << " " << length;
    }
  }
  std::vector<uint8_t> nobody = StudentPrefix("NOBODY");
  EXPECT_EQ(NdxFind(index_, nobody.data(), 31), 0u);
}

TEST_F(IndexTreeTest, DeletingALeafsLastEntryRepairsTheSeparator) {
  InsertInOrder({2, 3, 4, 5, 6, 7, 8, 1});  // leaves [1-4] [5-8]
  uint64_t sizeBefore = FileSize(Path("g.ndx"));
  ASSERT_EQ(NdxFind(index_, NumberedKey(4).data(), kGradeKeyLength), 4u);
  NdxDeleteCurrent(index_);
  DbNode root = Block(3);
  EXPECT_EQ(KeyIn(root, 0), NumberedKey(3));
  EXPECT_EQ(CountOf(1), 3);
  EXPECT_EQ(NdxFind(index_, NumberedKey(4).data(), kGradeKeyLength), 0u);
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{1, 2, 3, 5, 6, 7, 8}));
  EXPECT_GE(FileSize(Path("g.ndx")), sizeBefore);
}

TEST_F(IndexTreeTest, DeletingTheLastEntryUnderATrailingPathRepairsAHigherSeparator) {
  // Three levels; the rightmost leaf of the root's first subtree hangs from a trailing slot,
  // so its new largest key must go to the root.
  for (int i = 1; i <= 60; ++i) NdxInsert(index_, NumberedKey(i).data(), i);
  DbNode root = Block(NdxRoot(index_));
  ASSERT_GE(NdxEntryCount(&root), 1);
  std::vector<uint8_t> separator = KeyIn(root, 0);
  uint32_t recno = NdxFind(index_, separator.data(), kGradeKeyLength);
  ASSERT_NE(recno, 0u);
  NdxDeleteCurrent(index_);
  root = Block(NdxRoot(index_));
  EXPECT_EQ(KeyIn(root, 0), NumberedKey(static_cast<int>(recno) - 1));
  std::vector<uint32_t> expected;
  for (uint32_t i = 1; i <= 60; ++i)
    if (i != recno) expected.push_back(i);
  EXPECT_EQ(Walk(), expected);
  EXPECT_EQ(WalkBack(), expected);
}

TEST_F(IndexTreeTest, EmptiedLeavesDropOutOfTheirParent) {
  // Each split made by a key that is not the largest, so that it halves the leaf.
  InsertInOrder({2, 3, 4, 5, 6, 7, 8, 1, 10, 11, 12, 9});
  DbNode root = Block(NdxRoot(index_));
  ASSERT_EQ(NdxEntryCount(&root), 2);  // leaves [1-4] [5-8] [9-12]
  struct Case {
    const char* what;
    std::vector<int> removed;
    std::vector<uint32_t> left;
    int rootKeys;
  };
  for (const Case& c : {Case{"middle leaf", {5, 6, 7, 8}, {1, 2, 3, 4, 9, 10, 11, 12}, 1},
           Case{"then the last leaf", {12, 11, 10, 9}, {1, 2, 3, 4}, 0}}) {
    for (int key : c.removed) {
      ASSERT_EQ(NdxFind(index_, NumberedKey(key).data(), kGradeKeyLength), uint32_t(key));
      NdxDeleteCurrent(index_);
    }
    EXPECT_EQ(Walk(), c.left) << c.what;
    EXPECT_EQ(WalkBack(), c.left) << c.what;
    root = Block(NdxRoot(index_));
    EXPECT_EQ(NdxEntryCount(&root), c.rootKeys) << c.what;
  }
  // The tree still takes new keys at both ends.
  NdxInsert(index_, NumberedKey(0).data(), 20);
  NdxInsert(index_, NumberedKey(30).data(), 21);
  EXPECT_EQ(Walk(), (std::vector<uint32_t>{20, 1, 2, 3, 4, 21}));
}

TEST_F(IndexTreeTest, NextAndPrevRunOffTheEndsAndThenStayThere) {
  for (int i = 1; i <= 10; ++i) NdxInsert(index_, NumberedKey(i).data(), i);
  ASSERT_EQ(NdxLast(index_), 10u);
  EXPECT_EQ(NdxNext(index_), 0u);
  EXPECT_EQ(NdxNext(index_), 0u);
  ASSERT_EQ(NdxFirst(index_), 1u);
  EXPECT_EQ(NdxPrev(index_), 0u);
  EXPECT_EQ(NdxPrev(index_), 0u);
  ASSERT_EQ(NdxFind(index_, NumberedKey(4).data(), kGradeKeyLength), 4u);
  EXPECT_EQ(NdxNext(index_), 5u);
  EXPECT_EQ(NdxPrev(index_), 4u);
  EXPECT_EQ(NdxPrev(index_), 3u);
}

}  // namespace
