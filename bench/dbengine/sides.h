// The two sides of the benchmark. Each function returns its time in seconds and a checksum
// (records seen) so that both sides can be seen to do the same work.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bench_data.h"

struct Timing {
  double seconds;
  uint64_t work;  // records appended, read or indexed
};

class EngineSide {
 public:
  explicit EngineSide(std::string directory) : dir_(std::move(directory)) {}
  Timing Append(const std::vector<BenchRecord>& records);  // into a new table with its index
  Timing Lookups(const std::vector<std::pair<std::string, std::string>>& keys);
  Timing Walk();
  Timing Build(const std::vector<BenchRecord>& records);  // table first, then the index, timed

 private:
  std::string dir_;
};

class SqliteSide {
 public:
  explicit SqliteSide(std::string directory) : dir_(std::move(directory)) {}
  Timing Append(const std::vector<BenchRecord>& records);
  Timing Lookups(const std::vector<std::pair<std::string, std::string>>& keys);
  Timing Walk();
  Timing Build(const std::vector<BenchRecord>& records);

 private:
  std::string dir_;
};
