#include "dbengine/index_cache.h"

#include <algorithm>
#include <cstring>

namespace {

// More blocks than a sound index file can have: a damaged or foreign file beyond that is
// read without keeping what is read.
constexpr size_t kMaxHeldBlocks = 65536;

}  // namespace

const uint8_t* NdxBlockCache::Find(uint32_t block) const {
  auto found = blocks_.find(block);
  return found == blocks_.end() ? nullptr : found->second.image.data();
}

void NdxBlockCache::Keep(uint32_t block, const uint8_t* image) {
  if (blocks_.size() >= kMaxHeldBlocks) return;
  auto [at, added] = blocks_.try_emplace(block);
  if (!added) return;  // a held image, changed or not, is newer than the file's
  std::memcpy(at->second.image.data(), image, kNdxCachedBlockSize);
  at->second.inFile = true;
}

void NdxBlockCache::Change(uint32_t block, const uint8_t* image) {
  Entry& entry = blocks_[block];
  if (!entry.changed) {
    changed_.push_back(block);
    if (entry.inFile) entry.original = std::make_unique<Image>(entry.image);
  }
  std::memcpy(entry.image.data(), image, kNdxCachedBlockSize);
  entry.changed = true;
  entry.inFile = false;
}

bool NdxBlockCache::WriteChanges(const BeforeWrite& before, const BlockWriter& write) {
  std::sort(changed_.begin(), changed_.end());
  for (uint32_t block : changed_) {
    const std::unique_ptr<Image>& original = blocks_[block].original;
    before(block, original ? original->data() : nullptr);
  }
  std::vector<uint8_t> run;
  for (size_t i = 0; i < changed_.size();) {
    size_t end = i + 1;
    while (end < changed_.size() && changed_[end] == changed_[end - 1] + 1) ++end;
    run.resize((end - i) * kNdxCachedBlockSize);
    for (size_t j = i; j < end; ++j)
      std::memcpy(
          run.data() + (j - i) * kNdxCachedBlockSize, Find(changed_[j]), kNdxCachedBlockSize);
    if (!write(changed_[i], run.data(), end - i)) return false;
    i = end;
  }
  for (uint32_t block : changed_) {
    Entry& entry = blocks_[block];
    entry.changed = false;
    entry.inFile = true;
    entry.original.reset();
  }
  changed_.clear();
  return true;
}

void NdxBlockCache::Clear() {
  blocks_.clear();
  changed_.clear();
}
