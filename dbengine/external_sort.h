// The external merge sort behind index builds and table sorts. Memory is one work buffer of
// 24,576 bytes: the first phase sorts as many items as fit and writes them as a run to the
// first temporary file; each merge pass then merges runs two by two into the other file
// (through three 8,192-byte areas: input A, input B, output) until one run is left.
//
// Layer: sort, build, check, maintenance (dbengine/dbengine.h). Offers: the external merge sort.
// May use: bytes and file I/O, the temporary files (temp_files.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "dbengine/file_io.h"
#include "dbengine/temp_files.h"

constexpr size_t kDbSortBufferSize = 24576;
constexpr size_t kDbMergeAreaSize = 8192;

struct DbRun {
  uint32_t count;   // items in the run
  uint64_t offset;  // where its first item lies in the file that holds it
};

// Negative, zero or positive, like memcmp, for two items.
using DbItemCompare = std::function<int(const uint8_t* a, const uint8_t* b)>;
// Fills the next item of the input; false after reporting a failure.
using DbItemSource = std::function<bool(uint8_t* item)>;
// Writes what comes before the items at the start of a rewound sort file; false on failure.
using DbSortPreamble = std::function<bool(std::FILE* file)>;

// What the most recent sort did: items sorted, runs of the first phase, merge passes.
struct DbSortReport {
  uint32_t items = 0;
  uint32_t runs = 0;
  int passes = 0;
};
DbSortReport DbLastSortReport();

// The two runs of a merge are read through these, a large piece of the file at a time, and
// handed to their areas from there. A sort takes one pair at its first merge, for all of them.
struct DbMergeReaders {
  IoChunkReader a;
  IoChunkReader b;
};

// Merges runs a and b of the source into the target at its current position. Returns true
// when it FAILED (a short read raises DBE_READ, a short write DBE_WRITE).
bool NdxMerge(std::FILE* source, std::FILE* target, const DbRun& a, const DbRun& b, uint8_t* work,
    size_t itemSize, const DbItemCompare& compare, DbMergeReaders& readers);

// One sort of itemCount items of itemSize bytes, laid out from byte `start` of the files.
class DbExternalSort {
 public:
  DbExternalSort(size_t itemSize, uint64_t start, DbItemCompare compare);

  // False when the work memory could not be had (DBE_NOMEM raised).
  bool Ready() const { return !work_.empty(); }
  // The first phase: reads every item and writes the sorted runs to the first file.
  bool WriteRuns(DbSortFiles& files, uint32_t itemCount, const DbItemSource& next,
      const DbSortPreamble& preamble);
  // Merge passes until one run is left. Returns the number (0 or 1) of the file holding
  // it, or -1 after a failure.
  int MergeAll(DbSortFiles& files, const DbSortPreamble& preamble);

 private:
  bool MergePass(std::FILE* source, std::FILE* target);
  bool CopyRun(std::FILE* source, std::FILE* target, const DbRun& run);
  bool SortAndWrite(std::FILE* file, uint32_t count);

  size_t itemSize_;
  size_t areaSize_;
  uint32_t itemsPerRun_;
  uint64_t start_;
  DbItemCompare compare_;
  std::vector<uint8_t> work_;
  std::unique_ptr<DbMergeReaders> readers_;
  std::vector<DbRun> runs_;
};
