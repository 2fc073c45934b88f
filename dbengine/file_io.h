// Positioned reads and writes on the engine's binary streams (a positioned write is handed
// to the system at once; sequential writes of the sort files are buffered). Every function returns false
// for a null stream or a short transfer; the caller raises the matching engine error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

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
