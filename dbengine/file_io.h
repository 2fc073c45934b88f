// Reads and writes on the engine's binary streams. Positioned transfers reach the file at
// once (the engine is write-through); sequential ones, for the sort files, are buffered. Every function returns false
// for a null stream or a short transfer; the caller raises the matching engine error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

bool Io_ReadAt(std::FILE* stream, uint64_t offset, void* buffer, size_t length);
bool Io_WriteAt(std::FILE* stream, uint64_t offset, const void* buffer, size_t length);
bool Io_Read(std::FILE* stream, void* buffer, size_t length);    // at the current position
bool Io_Write(std::FILE* stream, const void* buffer, size_t length);
bool Io_Seek(std::FILE* stream, uint64_t offset);
uint64_t Io_FileSize(std::FILE* stream);
// Hands buffered data to the system and cuts the file to size.
bool Io_Truncate(std::FILE* stream, uint64_t size);
// Hands buffered data to the system and asks it to put the file on disk.
bool Io_Commit(std::FILE* stream);

// Reads a file front to back from an offset, a chunk at a time (for whole-table passes).
class IoChunkReader {
public:
    IoChunkReader(std::FILE* stream, uint64_t offset, size_t chunkSize = 32768);
    bool read(void* buffer, size_t length);  // false at a short read

private:
    std::FILE* stream_;
    uint64_t next_;
    std::vector<uint8_t> chunk_;
    size_t held_ = 0;
    size_t used_ = 0;
};
