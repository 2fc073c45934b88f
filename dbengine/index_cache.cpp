#include "dbengine/index_cache.h"

#include <algorithm>
#include <cstring>

NdxBlockCache::NdxBlockCache(size_t unchangedBound)
    : unchangedBound_(std::max<size_t>(unchangedBound, 1)) {}

const uint8_t* NdxBlockCache::Find(uint32_t block) {
  auto found = blocks_.find(block);
  if (found == blocks_.end()) return nullptr;
  Entry& entry = found->second;
  if (!entry.changed) unchanged_.splice(unchanged_.begin(), unchanged_, entry.age);
  return entry.image.data();
}

void NdxBlockCache::MarkUnchanged(uint32_t block, Entry& entry) {
  entry.changed = false;
  entry.original.reset();
  entry.age = unchanged_.insert(unchanged_.begin(), block);
}

// Lets go of the unchanged blocks used longest ago until the bound holds.
void NdxBlockCache::KeepWithinBound() {
  while (unchanged_.size() > unchangedBound_) {
    blocks_.erase(unchanged_.back());
    unchanged_.pop_back();
  }
}

void NdxBlockCache::Keep(uint32_t block, const uint8_t* image) {
  auto [at, added] = blocks_.try_emplace(block);
  if (!added) return;  // a held image, changed or not, is newer than the file's
  std::memcpy(at->second.image.data(), image, kNdxCachedBlockSize);
  MarkUnchanged(block, at->second);
  KeepWithinBound();
}

void NdxBlockCache::Change(uint32_t block, const uint8_t* image) {
  auto [at, added] = blocks_.try_emplace(block);
  Entry& entry = at->second;
  if (!entry.changed) {
    changed_.push_back(block);
    if (!added) {  // held as the file holds it: that is what a put-back needs
      entry.original = std::make_unique<Image>(entry.image);
      unchanged_.erase(entry.age);
    }
  }
  std::memcpy(entry.image.data(), image, kNdxCachedBlockSize);
  entry.changed = true;
}

// Neighbouring changed blocks (changed_ sorted) go in one write, up to a chunk at a time.
bool NdxBlockCache::WriteInChunks(const BlockWriter& write) {
  std::vector<uint8_t> chunk;
  chunk.reserve(std::min(changed_.size(), kNdxWriteChunkBlocks) * kNdxCachedBlockSize);
  for (size_t i = 0; i < changed_.size();) {
    size_t end = i + 1;
    while (end < changed_.size() && end - i < kNdxWriteChunkBlocks &&
           changed_[end] == changed_[end - 1] + 1)
      ++end;
    chunk.resize((end - i) * kNdxCachedBlockSize);
    for (size_t j = i; j < end; ++j)
      std::memcpy(chunk.data() + (j - i) * kNdxCachedBlockSize, blocks_[changed_[j]].image.data(),
          kNdxCachedBlockSize);
    if (!write(changed_[i], chunk.data(), end - i)) return false;
    i = end;
  }
  return true;
}

bool NdxBlockCache::WriteChanges(const BeforeWrite& before, const BlockWriter& write) {
  std::sort(changed_.begin(), changed_.end());
  for (uint32_t block : changed_) {
    const std::unique_ptr<Image>& original = blocks_[block].original;
    before(block, original ? original->data() : nullptr);
  }
  if (!WriteInChunks(write)) return false;
  for (uint32_t block : changed_) MarkUnchanged(block, blocks_[block]);
  changed_.clear();
  KeepWithinBound();
  return true;
}

void NdxBlockCache::Clear() {
  blocks_.clear();
  unchanged_.clear();
  changed_.clear();
}
