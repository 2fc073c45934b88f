// The write journal: what the files of one running write held before the write changed them,
// kept by file and offset, so that the first failed write can put every file back as it was
// when the write began. It knows files and byte ranges only: which bytes to keep, and what a
// file's layer must do to its memory once the bytes are back, the table and index layers say.
//
// Its memory is bounded: past kDbJournalMemory the bytes kept go to an anonymous temporary
// file (gone with the journal or the process), and come back from there only to be put back.
// Should that file fail, they stay in memory.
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

constexpr size_t kDbJournalMemory = 1 << 18;

class DbJournal {
 public:
  DbJournal() = default;
  DbJournal(const DbJournal&) = delete;
  DbJournal& operator=(const DbJournal&) = delete;
  ~DbJournal();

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
  // The bytes kept at offset 0, the file's header (none when nothing is); a header is always
  // kept in memory.
  const std::vector<uint8_t>* KeptHeader(const void* owner) const;

  // The bytes kept in memory, of every file.
  size_t HeldInMemory() const { return heldBytes_; }
  // After the first failure of the write: later writes of it do nothing.
  bool Stopped() const { return stopped_; }
  // Stops the write and puts every file back, the one taken last first: the file cut to its
  // size at the start, the bytes kept written back and committed, and only when all that took,
  // the bytes kept at offset 0 (the header, which says whether the file is whole) and a commit.
  // Then each file's afterPutBack. Once only.
  void StopAndPutBack();

 private:
  // Bytes kept in the temporary file: where they are there, and how many.
  struct Spilled {
    uint64_t at;
    size_t length;
  };
  struct File {
    const void* owner;
    std::FILE* stream;
    uint64_t sizeAtStart;
    std::function<void()> afterPutBack;
    std::map<uint64_t, std::vector<uint8_t>> images;  // by offset
    std::map<uint64_t, Spilled> spilled;              // by offset
  };
  File* Find(const void* owner);
  const File* Find(const void* owner) const;
  bool Spill(File& file, uint64_t offset, const std::vector<uint8_t>& image);
  bool PutBack(const File& file);

  std::vector<File> files_;
  bool stopped_ = false;
  size_t heldBytes_ = 0;        // of the images in memory
  std::FILE* spill_ = nullptr;  // the temporary file, once needed
  uint64_t spillSize_ = 0;
  bool spillFailed_ = false;
};

// A write of a file failed: inside a write (journal given) every file of it is put back and
// the write stops; then DBE_WRITE is raised (only for the first failure of a write).
void FailWrite(DbJournal* journal);
