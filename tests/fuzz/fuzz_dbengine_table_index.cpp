// Fuzzes opening and walking a grade table with its index, and changing them.
// Input: a 2-byte little-endian length n, then n bytes of table file, then the index file.
// Every engine error is absorbed; the fuzzer looks for crashes, hangs and memory faults.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dbengine/index_check.h"
#include "dbengine/work_area.h"

namespace {

std::string workDirectory()
{
    // In memory when the system offers it: the engine commits every flush to disk.
    static std::string dir = [] {
        char inMemory[] = "/dev/shm/fuzz-dbengine-XXXXXX";
        if (mkdtemp(inMemory)) return std::string(inMemory);
        char onDisk[] = "/tmp/fuzz-dbengine-XXXXXX";
        return std::string(mkdtemp(onDisk) ? onDisk : "/tmp");
    }();
    static bool cleanupRegistered = [] {
        return std::atexit([] { std::filesystem::remove_all(dir); }) == 0;
    }();
    (void)cleanupRegistered;
    return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void walk(DbArea* area)
{
    uint32_t limit = Db_RecCount(area) + 4;
    uint32_t steps = 0;
    for (Db_GoTop(area); !Db_Eof(area) && steps < limit; Db_Skip(area, 1), ++steps) {
        std::vector<uint8_t> data(Db_RecLen(area));
        Db_Get(area, data.data());
    }
    steps = 0;
    for (Db_GoBottom(area); !Db_Bof(area) && steps < limit; Db_Skip(area, -1), ++steps) {}
}

void exercise(DbArea* area, const uint8_t* key, size_t keyLength)
{
    walk(area);
    Db_Count(area, key, keyLength);
    Db_Seek(area, key, keyLength);
    if (DbIndex* index = Db_Index(area, 1)) Db_CheckIndex(Db_Table(area), index);
    std::vector<uint8_t> record(Db_RecLen(area), ' ');
    for (size_t i = 0; i < record.size() - 1 && i < keyLength; ++i) record[i] = key[i];
    Db_Append(area, record.data());
    Db_Seek(area, key, keyLength);
    if (!Db_Eof(area) && !Db_Bof(area)) Db_Remove(area);
    Db_Skip(area, 2);
    if (!Db_Eof(area) && !Db_Bof(area)) Db_Delete(area);
    Db_Reindex(area);
    walk(area);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    size_t tableSize = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
    const uint8_t* table = data + 2;
    const uint8_t* index = table + tableSize;
    size_t indexSize = size - 2 - tableSize;
    std::string dir = workDirectory();
    writeFile(dir + "/t.dbf", table, tableSize);
    writeFile(dir + "/t.ndx", index, indexSize);

    Db_SetErrorHandler([](int) {});
    DbArea* area = Db_Use(dir + "/t.dbf");
    if (area) {
        Db_SetIndex(area, dir + "/t.ndx");
        // The search key: the first bytes of the table's records, if there are any.
        const uint8_t* key = table + std::min<size_t>(tableSize, 226);
        size_t keyLength = std::min<size_t>(34, table + tableSize - key);
        uint8_t blank[34] = {};
        if (keyLength == 0) {
            key = blank;
            keyLength = sizeof blank;
        }
        exercise(area, key, keyLength);
    }
    Db_CloseAll();
    return 0;
}
