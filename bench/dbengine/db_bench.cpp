// Timings of the grade database engine beside SQLite doing the same work, and of an index
// build beside sorting the same keys in memory and copying the table file sequentially.
//   db_bench [DIRECTORY] [--quick]   (--quick leaves out the build over 1,000,000 records)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench_data.h"
#include "dbengine/error_codes.h"
#include "sides.h"

namespace {

void Report(const char* what, const Timing& engine, const Timing& sqlite) {
  std::printf("%-44s %9.3f s %9.3f s %8.2f   (%llu / %llu)\n", what, engine.seconds, sqlite.seconds,
      sqlite.seconds / engine.seconds, static_cast<unsigned long long>(engine.work),
      static_cast<unsigned long long>(sqlite.work));
}

// Sorting the build's items (record number + 54-byte key) in memory.
double SortInMemory(const std::vector<BenchRecord>& records) {
  constexpr size_t kItemSize = 58;
  std::vector<uint8_t> items(records.size() * kItemSize);
  for (size_t i = 0; i < records.size(); ++i) {
    std::vector<uint8_t> image = BenchImage(records[i]);
    uint32_t recno = static_cast<uint32_t>(i + 1);
    std::memcpy(&items[i * kItemSize], &recno, 4);
    std::memcpy(&items[i * kItemSize + 4], image.data(), 54);
  }
  std::vector<const uint8_t*> order(records.size());
  for (size_t i = 0; i < records.size(); ++i) order[i] = &items[i * kItemSize];
  Stopwatch clock;
  std::sort(order.begin(), order.end(), [](const uint8_t* a, const uint8_t* b) {
    int c = std::memcmp(a + 4, b + 4, 54);
    return c != 0 ? c < 0 : std::memcmp(a, b, 4) < 0;
  });
  return clock.Seconds();
}

// Reading a file of the table's size and writing it again, in 64 KB pieces.
double CopyFile(const std::string& dir, size_t bytes) {
  std::string from = dir + "/copy.in", to = dir + "/copy.out";
  std::vector<char> chunk(65536, 'x');
  FILE* out = std::fopen(from.c_str(), "wb");
  for (size_t done = 0; done < bytes; done += chunk.size())
    std::fwrite(chunk.data(), 1, chunk.size(), out);
  std::fclose(out);
  Stopwatch clock;
  FILE* in = std::fopen(from.c_str(), "rb");
  out = std::fopen(to.c_str(), "wb");
  size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0)
    std::fwrite(chunk.data(), 1, n, out);
  std::fclose(in);
  std::fclose(out);
  double seconds = clock.Seconds();
  std::filesystem::remove(from);
  std::filesystem::remove(to);
  return seconds;
}

void BuildComparison(const std::string& dir, size_t count, EngineSide& engine, SqliteSide& sqlite) {
  std::vector<BenchRecord> records = BenchRecords(count, 7 + count);
  char what[64];
  std::snprintf(what, sizeof what, "index build over %zu records", count);
  Timing ours = engine.Build(records);
  Report(what, ours, sqlite.Build(records));
  double sort = SortInMemory(records);
  double copy = CopyFile(dir, count * 165);
  std::printf(
      "    in-memory sort of the same keys %.3f s (build / sort %.1f); "
      "sequential copy of the table file %.3f s (build / copy %.1f)\n",
      sort, ours.seconds / sort, copy, ours.seconds / copy);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = "/tmp/db_bench";
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0)
      quick = true;
    else
      dir = argv[i];
  }
  std::filesystem::create_directories(dir);
  DbErrorScope recorded;
  EngineSide engine(dir);
  SqliteSide sqlite(dir);
  std::printf("%-44s %11s %11s %8s   (work)\n", "operation", "engine", "sqlite", "sqlite/engine");

  std::vector<BenchRecord> records = BenchRecords(100000, 1);
  Report("100,000 appends with index maintenance", engine.Append(records), sqlite.Append(records));
  auto keys = BenchLookups(records, 10000, 2);
  Report(
      "10,000 count + seek + read of student+course", engine.Lookups(keys), sqlite.Lookups(keys));
  Report("full walk in index order (100,000)", engine.Walk(), sqlite.Walk());
  BuildComparison(dir, 100000, engine, sqlite);
  if (!quick) BuildComparison(dir, 1000000, engine, sqlite);
  std::filesystem::remove_all(dir);
  std::vector<DbFailure> failures = recorded.Take();
  if (failures.empty()) return 0;
  DbError first = failures.front().code;
  std::fprintf(stderr, "engine error %d %s\n", DbErrorNumber(first), DbErrorName(first));
  return 1;
}
