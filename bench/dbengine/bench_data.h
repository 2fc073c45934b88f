// The data both sides of the benchmark work on: grade records as the drill program writes
// them, for a few thousand students and twenty courses, in a shuffled order.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct BenchRecord {
  std::string name, id, date, stime, etime, kekka;  // each padded to its field length - 1
};

std::vector<BenchRecord> BenchRecords(size_t count, uint32_t seed);
// The 164-byte record image: every field's text, blanks, then a zero byte.
std::vector<uint8_t> BenchImage(const BenchRecord& record);
// Student and course pairs to look up, drawn from the records.
std::vector<std::pair<std::string, std::string>> BenchLookups(
    const std::vector<BenchRecord>& records, size_t count, uint32_t seed);

class Stopwatch {
 public:
  Stopwatch() : start_(std::chrono::steady_clock::now()) {}
  double Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_;
};
