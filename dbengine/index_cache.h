// The blocks of one index file held in memory. Blocks read stay so that walks and insertions
// need not read the file again, but only up to a bound: past it, the block as the file holds it
// that was used longest ago is let go (a walk of a whole index holds the bound, not the file).
// Every block the engine changes stays here, marked, whatever the bound, until the changes are
// written out together at a flush point (in block order, neighbouring blocks in one write of at
// most kNdxWriteChunkBlocks blocks, so that a flush needs no second copy of what it writes).
//
// Layer: table and index files (dbengine/dbengine.h). Offers: the blocks of one index in memory.
// May use: nothing of the engine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

constexpr size_t kNdxCachedBlockSize = 512;
// Blocks as the file holds them that a cache keeps (512 KB): the upper levels of any tree.
constexpr size_t kNdxUnchangedBound = 1024;
// The most blocks one write of a flush takes (64 KB).
constexpr size_t kNdxWriteChunkBlocks = 128;

class NdxBlockCache {
 public:
  using Image = std::array<uint8_t, kNdxCachedBlockSize>;
  // Writes `count` neighbouring blocks from `first` on; false when that failed.
  using BlockWriter = std::function<bool(uint32_t first, const uint8_t* images, size_t count)>;
  // Told of each block before it is written, with what the file holds there when the cache
  // knows it (the block was held, as read or written, when it changed), else none.
  using BeforeWrite = std::function<void(uint32_t block, const uint8_t* inFile)>;

  explicit NdxBlockCache(size_t unchangedBound = kNdxUnchangedBound);

  // The held image of a block, or none; valid until the next call that keeps or changes one.
  const uint8_t* Find(uint32_t block);
  // Keeps a block as it is in the file (unless it is held already).
  void Keep(uint32_t block, const uint8_t* image);
  // Keeps a changed block that is not in the file yet.
  void Change(uint32_t block, const uint8_t* image);
  bool HasChanges() const { return !changed_.empty(); }
  size_t Held() const { return blocks_.size(); }
  size_t HeldUnchanged() const { return unchanged_.size(); }
  // Calls `before` for every changed block, then writes them all in block order; they count as
  // written when all of it went well, else they stay changed.
  bool WriteChanges(const BeforeWrite& before, const BlockWriter& write);
  // Forgets everything, changes included (after the file was replaced or restored).
  void Clear();

 private:
  using Ages = std::list<uint32_t>;  // unchanged blocks, the one used last first
  struct Entry {
    Image image;
    bool changed = false;
    std::unique_ptr<Image> original;  // what the file holds, for a changed block when known
    Ages::iterator age;               // the block's place in unchanged_ while it is unchanged
  };
  void MarkUnchanged(uint32_t block, Entry& entry);
  void KeepWithinBound();
  bool WriteInChunks(const BlockWriter& write);

  size_t unchangedBound_;
  std::unordered_map<uint32_t, Entry> blocks_;
  Ages unchanged_;
  std::vector<uint32_t> changed_;  // the changed blocks, each once
};
