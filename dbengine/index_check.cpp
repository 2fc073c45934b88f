/*
 * Checks an index tree for sound structure and against its table, and gathers what is wrong as
 * text. A recursive walk from the root lists the leaf entries in tree order and hands key ranges
 * upwards, where they are compared with the separators. If that walk finds no problem, the list
 * becomes the yardstick for the later passes over key order, records, searches and stepping.
 * Db_CheckIndexOfTable first makes sure that the index's expression yields its key type and length
 * from this table.
 */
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
    // Must be set before the first add, since key(i) finds its bytes by it: with 10-byte keys,
    // entry 3 starts at byte 30.
    size_t keyLength = 0;
    std::vector<uint32_t> recnos;
    std::vector<uint8_t> keys;

    void add(uint32_t recno, const uint8_t* key)
    {
        recnos.push_back(recno);
        keys.insert(keys.end(), key, key + keyLength);
    }
    const uint8_t* key(size_t i) const { return keys.data() + i * keyLength; }
    size_t size() const { return recnos.size(); }
};

// The key bounds of a subtree. Both are empty when it holds no entries; a walk that had to stop
// returns no range at all.
struct KeyRange {
    std::vector<uint8_t> smallest, largest;
};

// Good for a single run, as the visited marks, the entry list and the counts in the result only
// grow.
class IndexChecker {
public:
    IndexChecker(DbTable* table, DbIndex* index, DbIndexCheck& result)
        : table_(table), index_(index), result_(result),
          visited_(Ndx_NextFree(index), false)
    {
        entries_.keyLength = Ndx_KeyLength(index);
    }

    void run()
    {
        walkTree(Ndx_Root(index_), 0);
        result_.entries = static_cast<uint32_t>(entries_.size());
        if (!result_.problems.empty()) return;  // the entries cannot be trusted
        checkOrder();
        checkRecords();
        checkSearches();
        checkWalk();
    }

private:
    void problem(const std::string& text)
    {
        if (result_.problems.size() < kMaxProblems) result_.problems.push_back(text);
    }

    int compare(const uint8_t* a, const uint8_t* b) const
    {
        return Ndx_CompareKeys(index_, a, b, entries_.keyLength);
    }

    std::optional<KeyRange> walkTree(uint32_t block, int depth);
    std::optional<KeyRange> walkLeaf(const DbNode& node, int depth);
    std::optional<KeyRange> walkInterior(const DbNode& node, int depth);
    bool readBlock(uint32_t block, int depth, DbNode& node);
    void checkOrder();
    void checkRecords();
    void checkSearches();
    void checkWalk();

    DbTable* table_;
    DbIndex* index_;
    DbIndexCheck& result_;
    // By block number, sized by the index's next free block: with 6 as next free, blocks 1 to 5
    // may be reached.
    std::vector<bool> visited_;
    EntryList entries_;
    // Depth of the first leaf reached, -1 before that; the root is at depth 0.
    int leafDepth_ = -1;
};

bool IndexChecker::readBlock(uint32_t block, int depth, DbNode& node)
{
    std::string name = "block " + std::to_string(block);
    // Block 0 is the file's header, so no tree block can have that number.
    if (block == 0 || block >= visited_.size()) {
        problem(name + " lies outside the file's blocks");
        return false;
    }
    if (visited_[block]) {
        problem(name + " is reached twice");
        return false;
    }
    // Marked before its children are walked, so a block that points back to one of its ancestors
    // is reported instead of being followed in a circle.
    visited_[block] = true;
    if (depth >= kNdxMaxDepth || !Ndx_ReadBlock(index_, block, node.image)) {
        problem(name + " cannot be read or holds more keys than a block can");
        return false;
    }
    ++result_.blocks;
    // Levels are counted from 0 but reported from 1: a lone root leaf gives a depth of 1.
    result_.depth = std::max(result_.depth, depth + 1);
    return true;
}

std::optional<KeyRange> IndexChecker::walkTree(uint32_t block, int depth)
{
    DbNode node;
    if (!readBlock(block, depth, node)) return std::nullopt;
    node.block = block;
    int k = Ndx_EntryCount(&node);
    // A block with k entries has k + 1 child slots, the last one trailing. It is a leaf only if
    // all of them are 0; a single child makes it interior, and walkInterior then reports any 0
    // among the others.
    bool leaf = Ndx_Child(index_, &node, k) == 0;
    for (int i = 0; i < k; ++i) leaf = leaf && Ndx_Child(index_, &node, i) == 0;
    return leaf ? walkLeaf(node, depth) : walkInterior(node, depth);
}

std::optional<KeyRange> IndexChecker::walkLeaf(const DbNode& node, int depth)
{
    std::string name = "leaf block " + std::to_string(node.block);
    if (leafDepth_ < 0) leafDepth_ = depth;
    // Noted without stopping, so the rest of the tree is still examined.
    if (depth != leafDepth_) problem(name + " is not at the depth of the other leaves");
    int k = Ndx_EntryCount(&node);
    for (int i = 0; i < k; ++i) {
        if (Ndx_RecNo(index_, &node, i) == 0) problem(name + " has an entry without a record");
        entries_.add(Ndx_RecNo(index_, &node, i), Ndx_Key(index_, &node, i));
    }
    // An empty leaf is no error here; its empty range makes the parent skip the separator
    // comparisons.
    if (k == 0) return KeyRange{};
    size_t length = entries_.keyLength;
    // The first and last keys serve as the bounds without a search for the extremes; keys out of
    // order inside a leaf come to light in checkOrder.
    const uint8_t* first = Ndx_Key(index_, &node, 0);
    const uint8_t* last = Ndx_Key(index_, &node, k - 1);
    return KeyRange{{first, first + length}, {last, last + length}};
}

std::optional<KeyRange> IndexChecker::walkInterior(const DbNode& node, int depth)
{
    std::string name = "interior block " + std::to_string(node.block);
    int k = Ndx_EntryCount(&node);
    KeyRange range;
    // Child i lies between separators i - 1 and i. With separators 10 and 20, the keys under child
    // 1 must run from 10 to 20, both included, as equal keys may spread over neighbouring blocks;
    // child 0 has no lower bound and child k no upper one.
    for (int i = 0; i <= k; ++i) {
        uint32_t child = Ndx_Child(index_, &node, i);
        if (child == 0) {
            problem(name + " has a missing child");
            return std::nullopt;
        }
        if (i < k && Ndx_RecNo(index_, &node, i) != 0)
            problem(name + " has a record number in an interior entry");
        std::optional<KeyRange> sub = walkTree(child, depth + 1);
        // The problem was noted further down. Giving up here ends the walk all the way to the
        // root, since the entry list now has a gap.
        if (!sub) return std::nullopt;
        if (sub->largest.empty()) continue;  // an empty subtree bounds nothing
        if (i < k && compare(sub->largest.data(), Ndx_Key(index_, &node, i)) > 0)
            problem(name + ": a key left of separator " + std::to_string(i) + " is greater");
        if (i > 0 && compare(sub->smallest.data(), Ndx_Key(index_, &node, i - 1)) < 0)
            problem(name + ": a key right of separator " + std::to_string(i - 1) + " is smaller");
        // The first child with entries sets the smallest key, while the largest is replaced by
        // each later one, so empty subtrees at either edge do no harm.
        if (range.smallest.empty()) range.smallest = sub->smallest;
        range.largest = sub->largest;
    }
    return range;
}

void IndexChecker::checkOrder()
{
    // Comparing neighbours is enough to prove the whole order. Entries are numbered from 1 in the
    // messages, so the later one of the pair is i + 1.
    for (size_t i = 1; i < entries_.size(); ++i) {
        int order = compare(entries_.key(i - 1), entries_.key(i));
        if (order > 0) problem("entry " + std::to_string(i + 1) + " is out of key order");
        if (order == 0 && Ndx_Unique(index_))
            problem("entry " + std::to_string(i + 1) + " repeats a key of a unique index");
    }
}

// Every record's key exactly once, with its record number (in a unique index: every key
// once, for one record of that key).
void IndexChecker::checkRecords()
{
    uint32_t count = Dbf_RecCount(table_);
    // Maps a record number to its entry, -1 for none; slot 0 is unused because records count from
    // 1.
    std::vector<int64_t> position(count + 1, -1);
    for (size_t i = 0; i < entries_.size(); ++i) {
        uint32_t r = entries_.recnos[i];
        if (r < 1 || r > count) {
            problem("entry " + std::to_string(i + 1) + " names record " + std::to_string(r) +
                    " of " + std::to_string(count));
        } else if (position[r] >= 0) {
            problem("record " + std::to_string(r) + " has more than one entry");
        } else {
            position[r] = static_cast<int64_t>(i);
        }
    }
    uint8_t key[kNdxMaxKeyLength];
    for (uint32_t r = 1; r <= count; ++r) {
        Dbf_Read(table_, r);
        // The table's cached record number tells whether the read brought in record r; a key must
        // not be built from another record's data.
        if (table_->cachedRecord != r || !Db_BuildKey(table_, index_, key)) {
            problem("record " + std::to_string(r) + " cannot be read or keyed");
            continue;
        }
        if (position[r] < 0) {
            if (!Ndx_Unique(index_)) problem("record " + std::to_string(r) + " has no entry");
        } else if (compare(entries_.key(position[r]), key) != 0) {
            problem("record " + std::to_string(r) + " has an entry with another key");
        }
    }
}

// A search for each key lands on the first entry with that key.
void IndexChecker::checkSearches()
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Of equal keys only the first is searched for: keys A, A, B with records 4, 7, 2 must
        // give 4 for A and 2 for B.
        if (i > 0 && compare(entries_.key(i - 1), entries_.key(i)) == 0) continue;
        if (Ndx_Find(index_, entries_.key(i), entries_.keyLength) != entries_.recnos[i])
            problem("a search for the key of entry " + std::to_string(i + 1) + " misses it");
    }
}

// Stepping from the first entry visits every entry in tree order, and back from the last.
void IndexChecker::checkWalk()
{
    size_t n = entries_.size();
    uint32_t r = Ndx_First(index_);
    // The step after the last entry is taken too, so r must end as 0; for an empty index Ndx_First
    // itself has to return 0.
    for (size_t i = 0; i < n; ++i, r = Ndx_Next(index_)) {
        if (r != entries_.recnos[i]) {
            problem("a forward walk leaves the tree order at entry " + std::to_string(i + 1));
            return;
        }
    }
    if (r != 0) problem("a forward walk goes past the last entry");
    r = Ndx_Last(index_);
    // Counts from n down to 1 and looks at i - 1, because an unsigned index could not go below 0
    // to end the loop.
    for (size_t i = n; i > 0; --i, r = Ndx_Prev(index_)) {
        if (r != entries_.recnos[i - 1]) {
            problem("a backward walk leaves the tree order at entry " + std::to_string(i));
            return;
        }
    }
    if (r != 0) problem("a backward walk goes past the first entry");
}

}  // namespace

DbIndexCheck Db_CheckIndex(DbTable* table, DbIndex* index)
{
    DbIndexCheck result;
    IndexChecker(table, index, result).run();
    // The searches and walks moved the index's position, so a caller has to find its place again
    // afterwards.
    index->current = nullptr;
    return result;
}

DbIndexCheck Db_CheckIndexOfTable(DbTable* table, DbIndex* index)
{
    DbKeyExpression expression;
    // The parse comes first, as the key type and length are filled in by it.
    const bool fits = Db_ParseKeyExpression(table, Ndx_Expression(index), expression) &&
                      expression.keyType == Ndx_KeyType(index) &&
                      expression.keyLength == Ndx_KeyLength(index);
    if (fits) return Db_CheckIndex(table, index);
    DbIndexCheck check;
    // The tree is not read in this case: comparing its entries with keys of another type or length
    // would tell nothing.
    check.problems.push_back("the expression \"" + Ndx_Expression(index) +
                             "\" does not make this index's key from the table");
    return check;
}
