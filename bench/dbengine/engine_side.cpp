#include <cstring>
#include <filesystem>

#include "dbengine/batch_append.h"
#include "dbengine/work_area.h"
#include "sides.h"

namespace {

const DbFieldSpec kGradeFields[] = {
    {"name", 'C', 31, 0}, {"id", 'C', 3, 0},    {"date", 'C', 11, 0},
    {"stime", 'C', 9, 0}, {"etime", 'C', 9, 0}, {"kekka", 'C', 101, 0},
};

DbArea* openGrades(const std::string& dir)
{
    DbArea* area = Db_Use(dir + "/SEITODB.DBF");
    if (area) Db_SetIndex(area, dir + "/SEITODB.NDX");
    return area;
}

// The first 34 bytes of a key: name (31) and id (3), zero bytes included.
std::vector<uint8_t> studentCourse(const std::pair<std::string, std::string>& key)
{
    std::vector<uint8_t> prefix(key.first.begin(), key.first.end());
    prefix.push_back(0);
    prefix.insert(prefix.end(), key.second.begin(), key.second.end());
    prefix.push_back(0);
    return prefix;
}

}  // namespace

Timing EngineSide::append(const std::vector<BenchRecord>& records)
{
    std::vector<std::vector<uint8_t>> images;
    for (const BenchRecord& r : records) images.push_back(Bench_Image(r));
    Stopwatch clock;
    DbArea* area = Db_Create(dir_ + "/SEITODB.DBF", kGradeFields, 6);
    Db_MakeIndex(area, dir_ + "/SEITODB.NDX", "name+id+date+stime", false);
    Db_AppendBatch(area, images);  // one write, as dbftool append makes it
    Timing t{0, Db_RecCount(area)};
    Db_Close(area);
    t.seconds = clock.seconds();
    return t;
}

Timing EngineSide::lookups(const std::vector<std::pair<std::string, std::string>>& keys)
{
    DbArea* area = openGrades(dir_);
    std::vector<uint8_t> data(Db_RecLen(area) - 1u);
    Stopwatch clock;
    uint64_t read = 0;
    for (const auto& key : keys) {
        std::vector<uint8_t> prefix = studentCourse(key);
        uint32_t count = Db_Count(area, prefix.data(), prefix.size());
        Db_Seek(area, prefix.data(), prefix.size());
        for (uint32_t i = 0; i < count; ++i, ++read) {
            Db_Get(area, data.data());
            Db_Skip(area, 1);
        }
    }
    Timing t{clock.seconds(), read};
    Db_Close(area);
    return t;
}

Timing EngineSide::walk()
{
    DbArea* area = openGrades(dir_);
    std::vector<uint8_t> data(Db_RecLen(area) - 1u);
    Stopwatch clock;
    uint64_t read = 0;
    for (Db_GoTop(area); !Db_Eof(area); Db_Skip(area, 1), ++read) Db_Get(area, data.data());
    Timing t{clock.seconds(), read};
    Db_Close(area);
    return t;
}

Timing EngineSide::build(const std::vector<BenchRecord>& records)
{
    DbArea* area = Db_Create(dir_ + "/BUILD.DBF", kGradeFields, 6);
    std::vector<std::vector<uint8_t>> images;
    for (const BenchRecord& r : records) images.push_back(Bench_Image(r));
    Db_AppendBatch(area, images);
    Db_Close(area);
    area = Db_Use(dir_ + "/BUILD.DBF");
    Stopwatch clock;
    Db_MakeIndex(area, dir_ + "/BUILD.NDX", "name+id+date+stime", false);
    Db_Flush(area);
    Timing t{clock.seconds(), Db_RecCount(area)};
    Db_Close(area);
    std::filesystem::remove(dir_ + "/BUILD.DBF");
    std::filesystem::remove(dir_ + "/BUILD.NDX");
    return t;
}
