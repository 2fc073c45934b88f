#include "dbengine/pair_stamp.h"

#include <sys/stat.h>

#include <array>
#include <cstring>

#include "dbengine/byte_order.h"
#include "dbengine/file_io.h"
#include "dbengine/work_area_state.h"

namespace {

constexpr size_t kStampAt = 488;
constexpr size_t kStampSize = 24;
constexpr char kStampMark[4] = {'T', 'S', 'T', 'M'};
static_assert(kStampAt + kStampSize == kNdxBlockSize);

void Put64(uint8_t* at, uint64_t value) {
  LePut32(at, static_cast<uint32_t>(value));
  LePut32(at + 4, static_cast<uint32_t>(value >> 32));
}

// The stamp of the table file as it is now; false when the file cannot be asked.
bool StampOf(DbTable* table, std::array<uint8_t, kStampSize>& stamp) {
  struct stat info {};
  if (!table->stream || fstat(fileno(table->stream), &info) != 0) return false;
  uint64_t modified = static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                      static_cast<uint64_t>(info.st_mtim.tv_nsec);
  std::memcpy(stamp.data(), kStampMark, sizeof kStampMark);
  LePut32(stamp.data() + 4, DbfRecCount(table));
  Put64(stamp.data() + 8, static_cast<uint64_t>(info.st_size));
  Put64(stamp.data() + 16, modified);
  return true;
}

}  // namespace

void DbStampIndexes(DbArea* area) {
  std::array<uint8_t, kStampSize> stamp{};
  if (!StampOf(area->table, stamp)) return;
  for (int i = 0; i < area->indexCount; ++i) {
    DbIndex* index = area->indexes[i];
    std::memcpy(index->header + kStampAt, stamp.data(), kStampSize);
    IoWriteAt(index->stream, kStampAt, stamp.data(), kStampSize);
  }
}

bool DbStampAgrees(DbTable* table, const DbIndex* index) {
  std::array<uint8_t, kStampSize> stamp{};
  return StampOf(table, stamp) &&
         std::memcmp(index->header + kStampAt, stamp.data(), kStampSize) == 0;
}
