#include "bench_data.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace {

std::string Padded(std::string text, size_t fieldLength) {
  text.resize(fieldLength - 1, ' ');
  return text;
}

std::string Number(const char* format, int a, int b = 0, int c = 0) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

}  // namespace

std::vector<BenchRecord> BenchRecords(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  size_t students = std::max<size_t>(count / 50, 10);
  std::vector<BenchRecord> records;
  records.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    BenchRecord r;
    r.name = Padded("Student" + std::to_string(random() % students), 31);
    r.id = Number("%02d", int(random() % 20 + 1));
    r.date = Padded(Number("%04d.%02d.%02d", int(1996 + random() % 5), int(random() % 12 + 1),
                        int(random() % 28 + 1)),
        11);
    r.stime = Number("%02d:%02d:%02d", int(random() % 24), int(random() % 60), int(random() % 60));
    r.etime = r.stime;
    r.kekka = Padded(std::string(40, 'o') + std::string(20, 'x'), 101);
    records.push_back(r);
  }
  return records;
}

std::vector<uint8_t> BenchImage(const BenchRecord& r) {
  std::vector<uint8_t> image;
  for (const std::string* field : {&r.name, &r.id, &r.date, &r.stime, &r.etime, &r.kekka}) {
    image.insert(image.end(), field->begin(), field->end());
    image.push_back(0);
  }
  return image;
}

std::vector<std::pair<std::string, std::string>> BenchLookups(
    const std::vector<BenchRecord>& records, size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::pair<std::string, std::string>> lookups;
  for (size_t i = 0; i < count; ++i) {
    const BenchRecord& r = records[random() % records.size()];
    lookups.push_back({r.name, r.id});
  }
  return lookups;
}
