#include "dbengine/external_sort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"

namespace {

DbSortReport g_lastSort;

// Reads, merges and writes in chunks of whole items, one area each.
struct MergeArea {
  uint8_t* data;
  IoChunkReader& file;  // the run's items still in the file, read in order
  uint32_t unread;      // how many of them
  uint32_t held = 0;    // items in the area
  uint32_t next = 0;    // next item to take

  bool Empty() const { return next == held; }
  const uint8_t* Item(size_t itemSize) const { return data + next * itemSize; }
};

MergeArea StartArea(
    uint8_t* data, IoChunkReader& reader, std::FILE* source, const DbRun& run, size_t itemSize) {
  reader.Start(source, run.offset, uint64_t{run.count} * itemSize);
  return MergeArea{data, reader, run.count};
}

bool Refill(MergeArea& area, uint32_t chunk, size_t itemSize) {
  if (!area.Empty() || area.unread == 0) return true;
  uint32_t n = std::min(chunk, area.unread);
  if (!area.file.Read(area.data, n * itemSize)) {
    DbRaiseError(DbError::kRead);
    return false;
  }
  area.unread -= n;
  area.held = n;
  area.next = 0;
  return true;
}

bool WriteItems(std::FILE* target, const uint8_t* data, size_t bytes) {
  if (bytes == 0 || IoWrite(target, data, bytes)) return true;
  DbRaiseError(DbError::kWrite);
  return false;
}

// Areas hold at least one item, even for records longer than an area.
size_t AreaSizeFor(size_t itemSize) { return std::max(kDbMergeAreaSize, itemSize); }

bool RewindWithPreamble(std::FILE* file, const DbSortPreamble& preamble) {
  if (!IoSeek(file, 0)) {
    DbRaiseError(DbError::kWrite);
    return false;
  }
  return !preamble || preamble(file);
}

}  // namespace

DbSortReport DbLastSortReport() { return g_lastSort; }

bool NdxMerge(std::FILE* source, std::FILE* target, const DbRun& a, const DbRun& b, uint8_t* work,
    size_t itemSize, const DbItemCompare& compare, DbMergeReaders& readers) {
  size_t areaSize = AreaSizeFor(itemSize);
  uint32_t chunk = static_cast<uint32_t>(areaSize / itemSize);
  MergeArea runA = StartArea(work, readers.a, source, a, itemSize);
  MergeArea runB = StartArea(work + areaSize, readers.b, source, b, itemSize);
  uint8_t* output = work + 2 * areaSize;
  uint32_t outputHeld = 0;
  uint64_t total = uint64_t{a.count} + b.count;
  for (uint64_t t = 0; t < total; ++t) {
    if (!Refill(runA, chunk, itemSize) || !Refill(runB, chunk, itemSize)) return true;
    bool takeB =
        runA.Empty() || (!runB.Empty() && compare(runA.Item(itemSize), runB.Item(itemSize)) > 0);
    MergeArea& from = takeB ? runB : runA;
    std::memcpy(output + outputHeld * itemSize, from.Item(itemSize), itemSize);
    ++from.next;
    if (++outputHeld == chunk) {
      if (!WriteItems(target, output, outputHeld * itemSize)) return true;
      outputHeld = 0;
    }
  }
  return !WriteItems(target, output, outputHeld * itemSize);
}

DbExternalSort::DbExternalSort(size_t itemSize, uint64_t start, DbItemCompare compare)
    : itemSize_(itemSize),
      areaSize_(AreaSizeFor(itemSize)),
      start_(start),
      compare_(std::move(compare)) {
  size_t bufferSize = std::max(kDbSortBufferSize, 3 * areaSize_);
  itemsPerRun_ = static_cast<uint32_t>(bufferSize / itemSize_);
  try {
    work_.assign(bufferSize, 0);
  } catch (const std::bad_alloc&) {
    DbRaiseError(DbError::kNoMemory);
  }
}

bool DbExternalSort::SortAndWrite(std::FILE* file, uint32_t count) {
  std::vector<const uint8_t*> order(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = work_.data() + i * itemSize_;
  std::sort(order.begin(), order.end(),
      [this](const uint8_t* a, const uint8_t* b) { return compare_(a, b) < 0; });
  // The items in their order, gathered into one write an area at a time.
  std::vector<uint8_t> gathered;
  gathered.reserve(areaSize_);
  for (const uint8_t* item : order) {
    if (gathered.size() + itemSize_ > areaSize_) {
      if (!WriteItems(file, gathered.data(), gathered.size())) return false;
      gathered.clear();
    }
    gathered.insert(gathered.end(), item, item + itemSize_);
  }
  return WriteItems(file, gathered.data(), gathered.size());
}

bool DbExternalSort::WriteRuns(DbSortFiles& files, uint32_t itemCount, const DbItemSource& next,
    const DbSortPreamble& preamble) {
  std::FILE* file = files.files[0];
  if (!RewindWithPreamble(file, preamble)) return false;
  // (count - 1) / p + 1 with truncating division: an empty input still makes one run.
  uint32_t runCount = itemCount == 0 ? 1 : (itemCount - 1) / itemsPerRun_ + 1;
  runs_.clear();
  g_lastSort = DbSortReport{itemCount, runCount, 0};
  uint32_t read = 0;
  for (uint32_t r = 0; r < runCount; ++r) {
    uint32_t count = std::min(itemsPerRun_, itemCount - read);
    runs_.push_back(DbRun{count, start_ + uint64_t{read} * itemSize_});
    for (uint32_t i = 0; i < count; ++i)
      if (!next(work_.data() + i * itemSize_)) return false;
    read += count;
    if (!SortAndWrite(file, count)) return false;
  }
  return true;
}

bool DbExternalSort::CopyRun(std::FILE* source, std::FILE* target, const DbRun& run) {
  IoChunkReader& reader = readers_->a;
  reader.Start(source, run.offset, uint64_t{run.count} * itemSize_);
  for (uint32_t left = run.count; left > 0;) {
    uint32_t n = std::min(itemsPerRun_, left);
    if (!reader.Read(work_.data(), n * itemSize_)) {
      DbRaiseError(DbError::kRead);
      return false;
    }
    if (!WriteItems(target, work_.data(), n * itemSize_)) return false;
    left -= n;
  }
  return true;
}

bool DbExternalSort::MergePass(std::FILE* source, std::FILE* target) {
  size_t runCount = runs_.size();
  for (size_t j = 0; j < runCount / 2; ++j) {
    const DbRun& a = runs_[2 * j];
    const DbRun& b = runs_[2 * j + 1];
    if (NdxMerge(source, target, a, b, work_.data(), itemSize_, compare_, *readers_)) return false;
    runs_[j] = DbRun{a.count + b.count, a.offset};
  }
  if (runCount % 2 == 1) {
    DbRun last = runs_[runCount - 1];
    if (!CopyRun(source, target, last)) return false;
    runs_[runCount / 2] = last;
  }
  runs_.resize((runCount + 1) / 2);
  return true;
}

int DbExternalSort::MergeAll(DbSortFiles& files, const DbSortPreamble& preamble) {
  int source = 0;
  // The readers' chunks are taken only now, once the caller's reading of the items is done.
  if (runs_.size() > 1 && !readers_) {
    try {
      readers_ = std::make_unique<DbMergeReaders>();
    } catch (const std::bad_alloc&) {
      DbRaiseError(DbError::kNoMemory);
      return -1;
    }
  }
  while (runs_.size() > 1) {
    int target = 1 - source;
    if (!RewindWithPreamble(files.files[target], preamble) ||
        !MergePass(files.files[source], files.files[target]))
      return -1;
    source = target;
    ++g_lastSort.passes;
  }
  return source;
}
