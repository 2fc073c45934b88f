#include "dbengine/table_sort.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "dbengine/error_codes.h"
#include "dbengine/external_sort.h"
#include "dbengine/file_io.h"

namespace {

// Header image, descriptors and 0x0D, then zeros up to the header length where the records
// start.
bool writeTableHead(const DbTable* table, std::FILE* file)
{
    std::vector<uint8_t> head(table->header, table->header + kDbfHeaderSize);
    head.insert(head.end(), table->descriptors.begin(), table->descriptors.end());
    head.push_back(kDbfTerminator);
    head.resize(std::max<size_t>(head.size(), Dbf_HeaderLength(table)), 0);
    if (Io_Write(file, head.data(), head.size())) return true;
    Db_RaiseError(DbError::Write);
    return false;
}

// Ends the sorted file with the marker and puts it in the target's place.
bool finish(DbSortFiles& files, int holder, const DbTable* table, const std::string& target)
{
    static const uint8_t marker = kDbfEndMarker;
    if (!Io_WriteAt(files.files[holder], Dbf_RecordOffset(table, Dbf_RecCount(table) + 1),
                    &marker, 1) ||
        !files.keep(holder)) {
        Db_RaiseError(DbError::Write);
        return false;
    }
    std::remove(target.c_str());
    if (std::rename(files.names[holder].c_str(), target.c_str()) == 0) return true;
    std::remove(files.names[holder].c_str());
    Db_RaiseError(DbError::Write);
    return false;
}

}  // namespace

void Db_Sort(DbTable* table, const std::string& targetPath, const char* fieldName)
{
    const DbField* field = Dbf_Field(table, fieldName);
    if (!field) {
        Db_RaiseError(DbError::NoKey);
        return;
    }
    size_t offset = field->offset, length = field->length;
    auto compare = [offset, length](const uint8_t* a, const uint8_t* b) {
        return std::memcmp(a + offset, b + offset, length);
    };
    DbSortFiles files;
    if (!files.create(targetPath)) return;
    size_t recordLength = Dbf_RecordLength(table);
    DbExternalSort sort(recordLength, Dbf_HeaderLength(table), compare);
    if (!sort.ready()) return;
    auto preamble = [table](std::FILE* file) { return writeTableHead(table, file); };

    IoChunkReader records(table->stream, Dbf_HeaderLength(table),
                          uint64_t{Dbf_RecCount(table)} * recordLength);
    auto nextRecord = [&](uint8_t* item) {
        if (records.read(item, recordLength)) return true;
        Db_RaiseError(DbError::Read);
        return false;
    };
    table->cachedRecord = 0;
    if (!sort.writeRuns(files, Dbf_RecCount(table), nextRecord, preamble)) return;
    int holder = sort.mergeAll(files, preamble);
    if (holder >= 0) finish(files, holder, table, targetPath);
}
