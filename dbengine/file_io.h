// Reads and writes on the engine's binary streams. Positioned transfers reach the file at
// once; appended records (IoWriteBuffered) and the sort files' sequential writes are buffered, and
// every positioned transfer hands the buffered data to the system first. Every
// function returns false for a null stream or a short transfer; the caller raises the matching
// engine error.
//
// Layer: bytes and file I/O (dbengine/dbengine.h). Offers: positioned and buffered transfers,
// sizes, cuts, commits. May use: the error codes (error_codes.h) only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

bool IoReadAt(std::FILE* stream, uint64_t offset, void* buffer, size_t length);
// Reads as much of length as the file holds from offset on; returns the bytes read (0 also
// for a null stream or a failure).
size_t IoReadUpTo(std::FILE* stream, uint64_t offset, void* buffer, size_t length);
bool IoWriteAt(std::FILE* stream, uint64_t offset, const void* buffer, size_t length);
// Writes at offset later: writes that continue one another (appended records) are gathered
// and reach the system together, at the latest at the next transfer, seek, size query,
// truncation, commit or close of the stream through these functions (or when a chunk has
// gathered). A failure may therefore show only there.
bool IoWriteBuffered(std::FILE* stream, uint64_t offset, const void* buffer, size_t length);
// Hands the gathered writes to the system and closes the stream; false when a write failed.
// A stream that may have gathered writes is closed only through this, so that none of them is
// left behind for a later stream at the same address.
bool IoClose(std::FILE* stream);
bool IoRead(std::FILE* stream, void* buffer, size_t length);  // at the current position
bool IoWrite(std::FILE* stream, const void* buffer, size_t length);
bool IoSeek(std::FILE* stream, uint64_t offset);
uint64_t IoFileSize(std::FILE* stream);
// Hands buffered data to the system and cuts the file to size.
bool IoTruncate(std::FILE* stream, uint64_t size);
// Hands buffered data to the system and asks it to put the file on disk.
bool IoCommit(std::FILE* stream);

// How much a chunk reader takes from the file at a time: large pieces keep the system calls
// few on whole-file passes.
constexpr size_t kIoChunkSize = 262144;

// Reads a stretch of a file front to back, a chunk at a time (for whole-table passes and the
// runs of a merge). A reader can be started again on another stretch, keeping its chunk.
class IoChunkReader {
 public:
  explicit IoChunkReader(size_t chunkSize = kIoChunkSize) : chunk_(chunkSize) {}
  // Reads from offset on, at most limit bytes in all, through a chunk no larger than that.
  IoChunkReader(std::FILE* stream, uint64_t offset, uint64_t limit = UINT64_MAX,
      size_t chunkSize = kIoChunkSize);
  void Start(std::FILE* stream, uint64_t offset, uint64_t limit = UINT64_MAX);
  bool Read(void* buffer, size_t length);  // false at a short read

 private:
  bool Fill();

  std::FILE* stream_ = nullptr;
  uint64_t next_ = 0;  // file offset of the byte after the chunk
  uint64_t left_ = 0;  // bytes of the stretch not in a chunk yet
  std::vector<uint8_t> chunk_;
  size_t held_ = 0;
  size_t used_ = 0;
};
