// The blocks of one index file held in memory. Every block read since the cache was last
// cleared stays, so that walks and insertions do not read the file again; every block the
// engine changes stays here, marked, until the changes are written out together at a flush
// point (in block order, neighbouring blocks in one write). An index file holds at most
// 65,535 blocks, so the cache never holds more than one file's worth (32 MB).
//
// Layer: table and index files (dbengine/dbengine.h). Offers: the blocks of one index in memory.
// May use: nothing of the engine.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

constexpr size_t kNdxCachedBlockSize = 512;

class NdxBlockCache {
 public:
  using Image = std::array<uint8_t, kNdxCachedBlockSize>;
  // Writes `count` neighbouring blocks from `first` on; false when that failed.
  using BlockWriter = std::function<bool(uint32_t first, const uint8_t* images, size_t count)>;
  // Told of each block before it is written, with what the file holds there when the cache
  // knows it (the block was read, or written, before it changed), else none.
  using BeforeWrite = std::function<void(uint32_t block, const uint8_t* inFile)>;

  // The held image of a block, or none.
  const uint8_t* Find(uint32_t block) const;
  // Keeps a block as it is in the file (unless it is held already).
  void Keep(uint32_t block, const uint8_t* image);
  // Keeps a changed block that is not in the file yet.
  void Change(uint32_t block, const uint8_t* image);
  bool HasChanges() const { return !changed_.empty(); }
  size_t Held() const { return blocks_.size(); }
  // Writes every changed block; they count as written when all of it went well.
  bool WriteChanges(const BeforeWrite& before, const BlockWriter& write);
  // Forgets everything, changes included (after the file was replaced or restored).
  void Clear();

 private:
  struct Entry {
    Image image;
    bool changed = false;
    bool inFile = false;              // the image is what the file holds (read or written)
    std::unique_ptr<Image> original;  // what the file holds, for a changed block when known
  };
  std::unordered_map<uint32_t, Entry> blocks_;
  std::vector<uint32_t> changed_;  // the changed blocks, each once
};
