#include <cstring>
#include <filesystem>

#include "dbengine/batch_append.h"
#include "dbengine/work_area.h"
#include "sides.h"

namespace {

const DbFieldSpec kGradeFields[] = {
    {"name", 'C', 31, 0},
    {"id", 'C', 3, 0},
    {"date", 'C', 11, 0},
    {"stime", 'C', 9, 0},
    {"etime", 'C', 9, 0},
    {"kekka", 'C', 101, 0},
};

DbArea* OpenGrades(const std::string& dir) {
  DbArea* area = DbUse(dir + "/SEITODB.DBF");
  if (area) DbSetIndex(area, dir + "/SEITODB.NDX");
  return area;
}

// The first 34 bytes of a key: name (31) and id (3), zero bytes included.
std::vector<uint8_t> StudentCourse(const std::pair<std::string, std::string>& key) {
  std::vector<uint8_t> prefix(key.first.begin(), key.first.end());
  prefix.push_back(0);
  prefix.insert(prefix.end(), key.second.begin(), key.second.end());
  prefix.push_back(0);
  return prefix;
}

}  // namespace

Timing EngineSide::Append(const std::vector<BenchRecord>& records) {
  std::vector<std::vector<uint8_t>> images;
  for (const BenchRecord& r : records) images.push_back(BenchImage(r));
  Stopwatch clock;
  DbArea* area = DbCreate(dir_ + "/SEITODB.DBF", kGradeFields, 6);
  DbMakeIndex(area, dir_ + "/SEITODB.NDX", "name+id+date+stime", false);
  DbAppendBatch(area, images);  // one write, as dbftool append makes it
  Timing t{0, DbRecCount(area)};
  DbClose(area);
  t.seconds = clock.Seconds();
  return t;
}

Timing EngineSide::Lookups(const std::vector<std::pair<std::string, std::string>>& keys) {
  DbArea* area = OpenGrades(dir_);
  std::vector<uint8_t> data(DbRecLen(area) - 1u);
  Stopwatch clock;
  uint64_t read = 0;
  for (const auto& key : keys) {
    std::vector<uint8_t> prefix = StudentCourse(key);
    uint32_t count = DbCount(area, prefix.data(), prefix.size());
    DbSeek(area, prefix.data(), prefix.size());
    for (uint32_t i = 0; i < count; ++i, ++read) {
      DbGet(area, data.data());
      DbSkip(area, 1);
    }
  }
  Timing t{clock.Seconds(), read};
  DbClose(area);
  return t;
}

Timing EngineSide::Walk() {
  DbArea* area = OpenGrades(dir_);
  std::vector<uint8_t> data(DbRecLen(area) - 1u);
  Stopwatch clock;
  uint64_t read = 0;
  for (DbGoTop(area); !DbEof(area); DbSkip(area, 1), ++read) DbGet(area, data.data());
  Timing t{clock.Seconds(), read};
  DbClose(area);
  return t;
}

Timing EngineSide::Build(const std::vector<BenchRecord>& records) {
  DbArea* area = DbCreate(dir_ + "/BUILD.DBF", kGradeFields, 6);
  std::vector<std::vector<uint8_t>> images;
  for (const BenchRecord& r : records) images.push_back(BenchImage(r));
  DbAppendBatch(area, images);
  DbClose(area);
  area = DbUse(dir_ + "/BUILD.DBF");
  Stopwatch clock;
  DbMakeIndex(area, dir_ + "/BUILD.NDX", "name+id+date+stime", false);
  DbFlush(area);
  Timing t{clock.Seconds(), DbRecCount(area)};
  DbClose(area);
  std::filesystem::remove(dir_ + "/BUILD.DBF");
  std::filesystem::remove(dir_ + "/BUILD.NDX");
  return t;
}
