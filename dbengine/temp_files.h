// The two temporary files of a sort, named after its target: the target's name with its
// extension replaced by "$$1" and "$$2" ("SEITODB.NDX" -> "SEITODB.$$1"), or with ".$$1"
// appended when the file name has no extension. Both are closed and deleted when the
// DbSortFiles goes away, whatever happened in between. Their sequential writes and reads go
// through a large buffer each, so that a pass over them takes few system calls.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

constexpr size_t kDbSortFileBuffer = 262144;

std::string DbTempName(const std::string& target, int number);  // number 1 or 2

struct DbSortFiles {
  std::string names[2];
  std::FILE* files[2] = {nullptr, nullptr};
  std::unique_ptr<char[]> buffers[2];  // the streams' buffers; they outlive the streams

  DbSortFiles() = default;
  DbSortFiles(const DbSortFiles&) = delete;
  DbSortFiles& operator=(const DbSortFiles&) = delete;
  ~DbSortFiles();

  // Creates (truncating) both files; raises code 5 and leaves none behind on failure.
  bool Create(const std::string& target);
  // Creates both without names, in the system's temporary directory, so that nothing is left
  // however the process ends; raises code 5 on failure.
  bool CreateUnnamed();
  // Closes file i and keeps it on disk (the table sort renames it to its target).
  bool Keep(int i);

 private:
  // Gives file i, just opened, its buffer; false after raising code 5 when it was not opened.
  bool Buffered(int i);
};
