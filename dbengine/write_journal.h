// The write journal: what the files of one running write held before the write changed them,
// kept by file and offset, so that the first failed write can put every file back as it was
// when the write began. It knows files and byte ranges only: which bytes to keep, and what a
// file's layer must do to its memory once the bytes are back, the table and index layers say.
//
// Offers: DbJournal and FailWrite, for the table and index files and the write above them.
// May use: the file I/O (file_io.h) and the error codes (error_codes.h), nothing above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

class DbJournal {
 public:
  // Takes a file into the write, named by its owner (the layer's own object): a roll-back
  // cuts it to sizeAtStart, writes back what was kept of it and then runs afterPutBack. Taking
  // an owner again (its file was replaced by a rename) starts that file afresh, in its place.
  void AddFile(const void* owner, std::FILE* stream, uint64_t sizeAtStart,
      std::function<void()> afterPutBack);

  // Keeps the length bytes at offset as they are before their first overwrite in the write:
  // `now` when the caller has them (what the file holds, or is to hold there once put back),
  // else they are read from the file. Nothing is kept at or past the file's size at the start
  // (the cut removes it), or where bytes at that offset are kept already.
  void Keep(const void* owner, uint64_t offset, size_t length, const uint8_t* now = nullptr);
  // The bytes kept at offset (none when nothing is).
  const std::vector<uint8_t>* Kept(const void* owner, uint64_t offset) const;

  // After the first failure of the write: later writes of it do nothing.
  bool Stopped() const { return stopped_; }
  // Stops the write and puts every file back, the one taken last first: the file cut to its
  // size at the start, the bytes kept written back and committed, and only when all that took,
  // the bytes kept at offset 0 (the header, which says whether the file is whole) and a commit.
  // Then each file's afterPutBack. Once only.
  void StopAndPutBack();

 private:
  struct File {
    const void* owner;
    std::FILE* stream;
    uint64_t sizeAtStart;
    std::function<void()> afterPutBack;
    std::map<uint64_t, std::vector<uint8_t>> images;  // by offset
  };
  File* Find(const void* owner);
  const File* Find(const void* owner) const;
  static bool PutBack(const File& file);

  std::vector<File> files_;
  bool stopped_ = false;
};

// A write of a file failed: inside a write (journal given) every file of it is put back and
// the write stops; then DBE_WRITE is raised (only for the first failure of a write).
void FailWrite(DbJournal* journal);
