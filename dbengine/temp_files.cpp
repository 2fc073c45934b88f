#include "dbengine/temp_files.h"

#include <cerrno>
#include <new>

#include "dbengine/error_codes.h"
#include "platform/atomic_file.h"

std::string DbTempName(const std::string& target, int number) {
  std::string suffix = "$$" + std::to_string(number);
  // Only a dot in the file name itself starts an extension, not one in a directory name.
  size_t nameStart = target.find_last_of("/\\");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = target.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return target + "." + suffix;
  return target.substr(0, dot + 1) + suffix;
}

DbSortFiles::~DbSortFiles() {
  for (int i = 0; i < 2; ++i) {
    if (!files[i]) continue;
    std::fclose(files[i]);
    if (!names[i].empty()) pf::Discard(names[i]);
  }
}

bool DbSortFiles::Create(const std::string& target) {
  for (int i = 0; i < 2; ++i) {
    names[i] = DbTempName(target, i + 1);
    pf::KeepTrackOf(names[i]);
    files[i] = std::fopen(names[i].c_str(), "w+b");
    if (!Buffered(i)) return false;
  }
  return true;
}

bool DbSortFiles::CreateUnnamed() {
  for (int i = 0; i < 2; ++i) {
    files[i] = std::tmpfile();
    if (!Buffered(i)) return false;
  }
  return true;
}

bool DbSortFiles::Buffered(int i) {
  if (!files[i]) {
    DbNoteFileFailure(errno, names[i].empty() ? "a temporary file" : names[i]);
    DbRaiseError(DbError::kTempFile);
    return false;
  }
  buffers[i].reset(new (std::nothrow) char[kDbSortFileBuffer]);
  if (buffers[i]) std::setvbuf(files[i], buffers[i].get(), _IOFBF, kDbSortFileBuffer);
  return true;
}

bool DbSortFiles::Keep(int i) {
  bool closed = std::fclose(files[i]) == 0;
  files[i] = nullptr;
  pf::Forget(names[i]);
  return closed;
}
