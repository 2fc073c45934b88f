#include "dbengine/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "dbengine/error_codes.h"

// Positioned transfers go straight to the file descriptor (one system call each, the file
// offset untouched); buffered data of the stream (its own buffer and the gathered writes) is
// handed over first so that every view agrees. Sequential transfers use the stream's buffer.

namespace {

// Notes why a system call on the stream failed, for the error its caller raises; false.
bool Failed(std::FILE* stream) {
  DbNoteFileFailure(errno, fileno(stream));
  return false;
}

// Writes gathered for one stream: bytes that go to the file from `offset` on.
struct GatheredWrites {
  uint64_t offset = 0;
  std::vector<uint8_t> bytes;
};

// Only streams with gathered bytes have an entry.
std::unordered_map<std::FILE*, GatheredWrites>& AllGatheredWrites() {
  static std::unordered_map<std::FILE*, GatheredWrites> writes;
  return writes;
}

bool WriteAt(std::FILE* stream, uint64_t offset, const void* buffer, size_t length) {
  auto* at = static_cast<const char*>(buffer);
  while (length > 0) {
    ssize_t n = pwrite(fileno(stream), at, length, static_cast<off_t>(offset));
    if (n <= 0) return n < 0 ? Failed(stream) : false;
    at += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Hands the stream's buffer and its gathered writes to the system. Gathered writes that fail
// stay gathered: dropped, they would leave a hole that a later write past them (the end
// marker) turns into records of zeros; kept, they are tried again at the next hand-over, and a
// disk that is still full fails the commit of the write, which then puts the files back.
bool HandOver(std::FILE* stream) {
  if (std::fflush(stream) != 0) return Failed(stream);
  auto found = AllGatheredWrites().find(stream);
  if (found == AllGatheredWrites().end()) return true;
  if (!WriteAt(
          stream, found->second.offset, found->second.bytes.data(), found->second.bytes.size()))
    return false;
  AllGatheredWrites().erase(found);
  return true;
}

}  // namespace

bool IoSeek(std::FILE* stream, uint64_t offset) {
  return stream && HandOver(stream) && fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool IoRead(std::FILE* stream, void* buffer, size_t length) {
  return stream && std::fread(buffer, 1, length, stream) == length;
}

bool IoWrite(std::FILE* stream, const void* buffer, size_t length) {
  if (!stream) return false;
  return std::fwrite(buffer, 1, length, stream) == length || Failed(stream);
}

size_t IoReadUpTo(std::FILE* stream, uint64_t offset, void* buffer, size_t length) {
  if (!stream || !HandOver(stream)) return 0;
  auto* at = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < length) {
    ssize_t n = pread(fileno(stream), at + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0) Failed(stream);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool IoReadAt(std::FILE* stream, uint64_t offset, void* buffer, size_t length) {
  return stream && IoReadUpTo(stream, offset, buffer, length) == length;
}

bool IoWriteAt(std::FILE* stream, uint64_t offset, const void* buffer, size_t length) {
  return stream && HandOver(stream) && WriteAt(stream, offset, buffer, length);
}

bool IoWriteBuffered(std::FILE* stream, uint64_t offset, const void* buffer, size_t length) {
  if (!stream) return false;
  auto found = AllGatheredWrites().find(stream);
  if (found != AllGatheredWrites().end() &&
      found->second.offset + found->second.bytes.size() != offset && !HandOver(stream))
    return false;
  GatheredWrites& gathered = AllGatheredWrites()[stream];
  if (gathered.bytes.empty()) {
    gathered.offset = offset;
    gathered.bytes.reserve(kIoChunkSize + length);  // a chunk's room at once, not doubled up to it
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  gathered.bytes.insert(gathered.bytes.end(), bytes, bytes + length);
  return gathered.bytes.size() < kIoChunkSize || HandOver(stream);
}

bool IoClose(std::FILE* stream) {
  if (!stream) return true;
  bool written = HandOver(stream);
  AllGatheredWrites().erase(stream);  // a later stream may get the same address
  return std::fclose(stream) == 0 && written;
}

uint64_t IoFileSize(std::FILE* stream) {
  struct stat info {};
  if (!stream || !HandOver(stream) || fstat(fileno(stream), &info) != 0) return 0;
  return static_cast<uint64_t>(info.st_size);
}

bool IoTruncate(std::FILE* stream, uint64_t size) {
  if (!stream) return false;
  // Gathered bytes past the cut would be cut off at once: they are dropped unwritten.
  auto found = AllGatheredWrites().find(stream);
  if (found != AllGatheredWrites().end()) {
    GatheredWrites& gathered = found->second;
    gathered.bytes.resize(size > gathered.offset
                              ? std::min<uint64_t>(size - gathered.offset, gathered.bytes.size())
                              : 0);
    if (gathered.bytes.empty()) AllGatheredWrites().erase(found);
  }
  bool handedOver = HandOver(stream);  // cut all the same: a failed write may have left a tail
  return (ftruncate(fileno(stream), static_cast<off_t>(size)) == 0 || Failed(stream)) && handedOver;
}

bool IoCommit(std::FILE* stream) {
  return stream && HandOver(stream) && (fsync(fileno(stream)) == 0 || Failed(stream));
}

IoChunkReader::IoChunkReader(std::FILE* stream, uint64_t offset, uint64_t limit, size_t chunkSize)
    : chunk_(static_cast<size_t>(std::max<uint64_t>(1, std::min<uint64_t>(chunkSize, limit)))) {
  Start(stream, offset, limit);
}

void IoChunkReader::Start(std::FILE* stream, uint64_t offset, uint64_t limit) {
  stream_ = stream;
  next_ = offset;
  left_ = limit;
  held_ = used_ = 0;
}

// One read of up to a chunk; the file may end before it is full.
bool IoChunkReader::Fill() {
  size_t wanted = static_cast<size_t>(std::min<uint64_t>(chunk_.size(), left_));
  size_t n = wanted == 0 ? 0 : IoReadUpTo(stream_, next_, chunk_.data(), wanted);
  next_ += n;
  left_ -= n;
  held_ = n;
  used_ = 0;
  return n > 0;
}

bool IoChunkReader::Read(void* buffer, size_t length) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (length > 0) {
    if (held_ == used_ && !Fill()) return false;
    size_t take = std::min(length, held_ - used_);
    std::memcpy(out, chunk_.data() + used_, take);
    used_ += take;
    out += take;
    length -= take;
  }
  return true;
}
