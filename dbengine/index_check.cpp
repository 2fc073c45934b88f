#include "dbengine/index_check.h"

#include <cstring>
#include <optional>

#include "dbengine/key_expression.h"

namespace {

// Further problems are dropped without stopping the check, which keeps the report of a badly
// damaged index short.
constexpr size_t kMaxProblems = 20;

// The leaf entries in tree order, keys stored one after another.
struct EntryList {
  size_t keyLength = 0;
  std::vector<uint32_t> recnos;
  std::vector<uint8_t> keys;

  void Add(uint32_t recno, const uint8_t* key) {
    recnos.push_back(recno);
    keys.insert(keys.end(), key, key + keyLength);
  }
  const uint8_t* Key(size_t i) const { return keys.data() + i * keyLength; }
  size_t Size() const { return recnos.size(); }
};

struct KeyRange {
  std::vector<uint8_t> smallest, largest;
};

class IndexChecker {
 public:
  IndexChecker(DbTable* table, DbIndex* index, DbIndexCheck& result)
      : table_(table), index_(index), result_(result), visited_(NdxNextFree(index), false) {
    entries_.keyLength = NdxKeyLength(index);
  }

  void Run() {
    WalkTree(NdxRoot(index_), 0);
    result_.entries = static_cast<uint32_t>(entries_.Size());
    if (!result_.problems.empty()) return;  // the entries cannot be trusted
    CheckOrder();
    CheckRecords();
    CheckSearches();
    CheckWalk();
  }

 private:
  void Problem(const std::string& text) {
    if (result_.problems.size() < kMaxProblems) result_.problems.push_back(text);
  }

  int Compare(const uint8_t* a, const uint8_t* b) const {
    return NdxCompareKeys(index_, a, b, entries_.keyLength);
  }

  std::optional<KeyRange> WalkTree(uint32_t block, int depth);
  std::optional<KeyRange> WalkLeaf(const DbNode& node, int depth);
  std::optional<KeyRange> WalkInterior(const DbNode& node, int depth);
  bool ReadBlock(uint32_t block, int depth, DbNode& node);
  void CheckOrder();
  void CheckRecords();
  void CheckSearches();
  void CheckWalk();

  DbTable* table_;
  DbIndex* index_;
  DbIndexCheck& result_;
  std::vector<bool> visited_;
  EntryList entries_;
  int leafDepth_ = -1;
};

bool IndexChecker::ReadBlock(uint32_t block, int depth, DbNode& node) {
  std::string name = "block " + std::to_string(block);
  if (block == 0 || block >= visited_.size()) {
    Problem(name + " lies outside the file's blocks");
    return false;
  }
  if (visited_[block]) {
    Problem(name + " is reached twice");
    return false;
  }
  visited_[block] = true;
  if (depth >= kNdxMaxDepth || !NdxReadBlock(index_, block, node.image)) {
    Problem(name + " cannot be read or holds more keys than a block can");
    return false;
  }
  ++result_.blocks;
  result_.depth = std::max(result_.depth, depth + 1);
  return true;
}

std::optional<KeyRange> IndexChecker::WalkTree(uint32_t block, int depth) {
  DbNode node;
  if (!ReadBlock(block, depth, node)) return std::nullopt;
  node.block = block;
  int k = NdxEntryCount(&node);
  bool leaf = NdxChild(index_, &node, k) == 0;
  for (int i = 0; i < k; ++i) leaf = leaf && NdxChild(index_, &node, i) == 0;
  return leaf ? WalkLeaf(node, depth) : WalkInterior(node, depth);
}

std::optional<KeyRange> IndexChecker::WalkLeaf(const DbNode& node, int depth) {
  std::string name = "leaf block " + std::to_string(node.block);
  if (leafDepth_ < 0) leafDepth_ = depth;
  if (depth != leafDepth_) Problem(name + " is not at the depth of the other leaves");
  int k = NdxEntryCount(&node);
  for (int i = 0; i < k; ++i) {
    if (NdxRecNo(index_, &node, i) == 0) Problem(name + " has an entry without a record");
    entries_.Add(NdxRecNo(index_, &node, i), NdxKey(index_, &node, i));
  }
  if (k == 0) return KeyRange{};
  size_t length = entries_.keyLength;
  const uint8_t* first = NdxKey(index_, &node, 0);
  const uint8_t* last = NdxKey(index_, &node, k - 1);
  return KeyRange{{first, first + length}, {last, last + length}};
}

std::optional<KeyRange> IndexChecker::WalkInterior(const DbNode& node, int depth) {
  std::string name = "interior block " + std::to_string(node.block);
  int k = NdxEntryCount(&node);
  KeyRange range;
  for (int i = 0; i <= k; ++i) {
    uint32_t child = NdxChild(index_, &node, i);
    if (child == 0) {
      Problem(name + " has a missing child");
      return std::nullopt;
    }
    if (i < k && NdxRecNo(index_, &node, i) != 0)
      Problem(name + " has a record number in an interior entry");
    std::optional<KeyRange> sub = WalkTree(child, depth + 1);
    if (!sub) return std::nullopt;
    if (sub->largest.empty()) continue;  // an empty subtree bounds nothing
    if (i < k && Compare(sub->largest.data(), NdxKey(index_, &node, i)) > 0)
      Problem(name + ": a key left of separator " + std::to_string(i) + " is greater");
    if (i > 0 && Compare(sub->smallest.data(), NdxKey(index_, &node, i - 1)) < 0)
      Problem(name + ": a key right of separator " + std::to_string(i - 1) + " is smaller");
    if (range.smallest.empty()) range.smallest = sub->smallest;
    range.largest = sub->largest;
  }
  return range;
}

void IndexChecker::CheckOrder() {
  for (size_t i = 1; i < entries_.Size(); ++i) {
    int order = Compare(entries_.Key(i - 1), entries_.Key(i));
    if (order > 0) Problem("entry " + std::to_string(i + 1) + " is out of key order");
    if (order == 0 && NdxUnique(index_))
      Problem("entry " + std::to_string(i + 1) + " repeats a key of a unique index");
  }
}

// Every record's key exactly once, with its record number (in a unique index: every key
// once, for one record of that key).
void IndexChecker::CheckRecords() {
  uint32_t count = DbfRecCount(table_);
  std::vector<int64_t> position(count + 1, -1);
  for (size_t i = 0; i < entries_.Size(); ++i) {
    uint32_t r = entries_.recnos[i];
    if (r < 1 || r > count) {
      Problem("entry " + std::to_string(i + 1) + " names record " + std::to_string(r) + " of " +
              std::to_string(count));
    } else if (position[r] >= 0) {
      Problem("record " + std::to_string(r) + " has more than one entry");
    } else {
      position[r] = static_cast<int64_t>(i);
    }
  }
  uint8_t key[kNdxMaxKeyLength];
  for (uint32_t r = 1; r <= count; ++r) {
    DbfRead(table_, r);
    if (table_->cachedRecord != r || !DbBuildKey(table_, index_, key)) {
      Problem("record " + std::to_string(r) + " cannot be read or keyed");
      continue;
    }
    if (position[r] < 0) {
      if (!NdxUnique(index_)) Problem("record " + std::to_string(r) + " has no entry");
    } else if (Compare(entries_.Key(position[r]), key) != 0) {
      Problem("record " + std::to_string(r) + " has an entry with another key");
    }
  }
}

// A search for each key lands on the first entry with that key.
void IndexChecker::CheckSearches() {
  for (size_t i = 0; i < entries_.Size(); ++i) {
    if (i > 0 && Compare(entries_.Key(i - 1), entries_.Key(i)) == 0) continue;
    if (NdxFind(index_, entries_.Key(i), entries_.keyLength) != entries_.recnos[i])
      Problem("a search for the key of entry " + std::to_string(i + 1) + " misses it");
  }
}

// Stepping from the first entry visits every entry in tree order, and back from the last.
void IndexChecker::CheckWalk() {
  size_t n = entries_.Size();
  uint32_t r = NdxFirst(index_);
  for (size_t i = 0; i < n; ++i, r = NdxNext(index_)) {
    if (r != entries_.recnos[i]) {
      Problem("a forward walk leaves the tree order at entry " + std::to_string(i + 1));
      return;
    }
  }
  if (r != 0) Problem("a forward walk goes past the last entry");
  r = NdxLast(index_);
  for (size_t i = n; i > 0; --i, r = NdxPrev(index_)) {
    if (r != entries_.recnos[i - 1]) {
      Problem("a backward walk leaves the tree order at entry " + std::to_string(i));
      return;
    }
  }
  if (r != 0) Problem("a backward walk goes past the first entry");
}

}  // namespace

DbIndexCheck DbCheckIndex(DbTable* table, DbIndex* index) {
  DbIndexCheck result;
  IndexChecker(table, index, result).Run();
  index->current = nullptr;
  return result;
}

DbIndexCheck DbCheckIndexOfTable(DbTable* table, DbIndex* index) {
  DbKeyExpression expression;
  const bool fits = DbParseKeyExpression(table, NdxExpression(index), expression) &&
                    expression.keyType == NdxKeyType(index) &&
                    expression.keyLength == NdxKeyLength(index);
  if (fits) return DbCheckIndex(table, index);
  DbIndexCheck check;
  check.problems.push_back("the expression \"" + NdxExpression(index) +
                           "\" does not make this index's key from the table");
  return check;
}
