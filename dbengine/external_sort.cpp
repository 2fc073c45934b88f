#include "dbengine/external_sort.h"

#include <algorithm>
#include <cstring>
#include <new>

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

    bool empty() const { return next == held; }
    const uint8_t* item(size_t itemSize) const { return data + next * itemSize; }
};

MergeArea startArea(uint8_t* data, IoChunkReader& reader, std::FILE* source, const DbRun& run,
                    size_t itemSize)
{
    reader.start(source, run.offset, uint64_t{run.count} * itemSize);
    return MergeArea{data, reader, run.count};
}

bool refill(MergeArea& area, uint32_t chunk, size_t itemSize)
{
    if (!area.empty() || area.unread == 0) return true;
    uint32_t n = std::min(chunk, area.unread);
    if (!area.file.read(area.data, n * itemSize)) {
        Db_RaiseError(DbError::Read);
        return false;
    }
    area.unread -= n;
    area.held = n;
    area.next = 0;
    return true;
}

bool writeItems(std::FILE* target, const uint8_t* data, size_t bytes)
{
    if (bytes == 0 || Io_Write(target, data, bytes)) return true;
    Db_RaiseError(DbError::Write);
    return false;
}

// Areas hold at least one item, even for records longer than an area.
size_t areaSizeFor(size_t itemSize) { return std::max(kDbMergeAreaSize, itemSize); }

bool rewindWithPreamble(std::FILE* file, const DbSortPreamble& preamble)
{
    if (!Io_Seek(file, 0)) {
        Db_RaiseError(DbError::Write);
        return false;
    }
    return !preamble || preamble(file);
}

}  // namespace

DbSortReport Db_LastSortReport() { return g_lastSort; }

bool Ndx_Merge(std::FILE* source, std::FILE* target, const DbRun& a, const DbRun& b,
               uint8_t* work, size_t itemSize, const DbItemCompare& compare,
               DbMergeReaders& readers)
{
    size_t areaSize = areaSizeFor(itemSize);
    uint32_t chunk = static_cast<uint32_t>(areaSize / itemSize);
    MergeArea runA = startArea(work, readers.a, source, a, itemSize);
    MergeArea runB = startArea(work + areaSize, readers.b, source, b, itemSize);
    uint8_t* output = work + 2 * areaSize;
    uint32_t outputHeld = 0;
    uint64_t total = uint64_t{a.count} + b.count;
    for (uint64_t t = 0; t < total; ++t) {
        if (!refill(runA, chunk, itemSize) || !refill(runB, chunk, itemSize))
            return true;
        bool takeB = runA.empty() ||
                     (!runB.empty() && compare(runA.item(itemSize), runB.item(itemSize)) > 0);
        MergeArea& from = takeB ? runB : runA;
        std::memcpy(output + outputHeld * itemSize, from.item(itemSize), itemSize);
        ++from.next;
        if (++outputHeld == chunk) {
            if (!writeItems(target, output, outputHeld * itemSize)) return true;
            outputHeld = 0;
        }
    }
    return !writeItems(target, output, outputHeld * itemSize);
}

DbExternalSort::DbExternalSort(size_t itemSize, uint64_t start, DbItemCompare compare)
    : itemSize_(itemSize), areaSize_(areaSizeFor(itemSize)), start_(start),
      compare_(std::move(compare))
{
    size_t bufferSize = std::max(kDbSortBufferSize, 3 * areaSize_);
    itemsPerRun_ = static_cast<uint32_t>(bufferSize / itemSize_);
    try {
        work_.assign(bufferSize, 0);
        readers_ = std::make_unique<DbMergeReaders>();
    } catch (const std::bad_alloc&) {
        Db_RaiseError(DbError::NoMemory);
    }
}

bool DbExternalSort::sortAndWrite(std::FILE* file, uint32_t count)
{
    std::vector<const uint8_t*> order(count);
    for (uint32_t i = 0; i < count; ++i) order[i] = work_.data() + i * itemSize_;
    std::sort(order.begin(), order.end(),
              [this](const uint8_t* a, const uint8_t* b) { return compare_(a, b) < 0; });
    for (const uint8_t* item : order)
        if (!writeItems(file, item, itemSize_)) return false;
    return true;
}

bool DbExternalSort::writeRuns(DbSortFiles& files, uint32_t itemCount, const DbItemSource& next,
                               const DbSortPreamble& preamble)
{
    std::FILE* file = files.files[0];
    if (!rewindWithPreamble(file, preamble)) return false;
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
        if (!sortAndWrite(file, count)) return false;
    }
    return true;
}

bool DbExternalSort::copyRun(std::FILE* source, std::FILE* target, const DbRun& run)
{
    IoChunkReader& reader = readers_->a;
    reader.start(source, run.offset, uint64_t{run.count} * itemSize_);
    for (uint32_t left = run.count; left > 0;) {
        uint32_t n = std::min(itemsPerRun_, left);
        if (!reader.read(work_.data(), n * itemSize_)) {
            Db_RaiseError(DbError::Read);
            return false;
        }
        if (!writeItems(target, work_.data(), n * itemSize_)) return false;
        left -= n;
    }
    return true;
}

bool DbExternalSort::mergePass(std::FILE* source, std::FILE* target)
{
    size_t runCount = runs_.size();
    for (size_t j = 0; j < runCount / 2; ++j) {
        const DbRun& a = runs_[2 * j];
        const DbRun& b = runs_[2 * j + 1];
        if (Ndx_Merge(source, target, a, b, work_.data(), itemSize_, compare_, *readers_))
            return false;
        runs_[j] = DbRun{a.count + b.count, a.offset};
    }
    if (runCount % 2 == 1) {
        DbRun last = runs_[runCount - 1];
        if (!copyRun(source, target, last)) return false;
        runs_[runCount / 2] = last;
    }
    runs_.resize((runCount + 1) / 2);
    return true;
}

int DbExternalSort::mergeAll(DbSortFiles& files, const DbSortPreamble& preamble)
{
    int source = 0;
    while (runs_.size() > 1) {
        int target = 1 - source;
        if (!rewindWithPreamble(files.files[target], preamble) ||
            !mergePass(files.files[source], files.files[target]))
            return -1;
        source = target;
        ++g_lastSort.passes;
    }
    return source;
}
