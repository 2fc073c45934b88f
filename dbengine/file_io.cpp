#include "dbengine/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

bool Io_Seek(std::FILE* stream, uint64_t offset)
{
    return stream && fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool Io_Read(std::FILE* stream, void* buffer, size_t length)
{
    return stream && std::fread(buffer, 1, length, stream) == length;
}

bool Io_Write(std::FILE* stream, const void* buffer, size_t length)
{
    return stream && std::fwrite(buffer, 1, length, stream) == length;
}

bool Io_ReadAt(std::FILE* stream, uint64_t offset, void* buffer, size_t length)
{
    return Io_Seek(stream, offset) && Io_Read(stream, buffer, length);
}

bool Io_WriteAt(std::FILE* stream, uint64_t offset, const void* buffer, size_t length)
{
    // Positioned writes are the engine's write-through: the bytes reach the file at once.
    return Io_Seek(stream, offset) && Io_Write(stream, buffer, length) && std::fflush(stream) == 0;
}

uint64_t Io_FileSize(std::FILE* stream)
{
    struct stat info {};
    if (!stream || std::fflush(stream) != 0 || fstat(fileno(stream), &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}

bool Io_Truncate(std::FILE* stream, uint64_t size)
{
    return stream && std::fflush(stream) == 0 &&
           ftruncate(fileno(stream), static_cast<off_t>(size)) == 0;
}

bool Io_Commit(std::FILE* stream)
{
    return stream && std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
}
