#include "dbengine/write_journal.h"

#include <algorithm>

#include "dbengine/error_codes.h"
#include "dbengine/file_io.h"

void DbJournal::AddFile(const void* owner, std::FILE* stream, uint64_t sizeAtStart,
    std::function<void()> afterPutBack) {
  File file{owner, stream, sizeAtStart, std::move(afterPutBack), {}, {}};
  if (File* taken = Find(owner)) {
    for (const auto& kept : taken->images) heldBytes_ -= kept.second.size();
    *taken = std::move(file);
  } else
    files_.push_back(std::move(file));
}

DbJournal::File* DbJournal::Find(const void* owner) {
  auto it = std::find_if(
      files_.begin(), files_.end(), [owner](const File& f) { return f.owner == owner; });
  return it == files_.end() ? nullptr : &*it;
}

const DbJournal::File* DbJournal::Find(const void* owner) const {
  return const_cast<DbJournal*>(this)->Find(owner);
}

DbJournal::~DbJournal() {
  if (spill_) std::fclose(spill_);
}

void DbJournal::Keep(const void* owner, uint64_t offset, size_t length, const uint8_t* now) {
  File* file = Find(owner);
  if (!file || offset >= file->sizeAtStart || file->images.count(offset) ||
      file->spilled.count(offset))
    return;
  std::vector<uint8_t> image(length);
  if (now)
    std::copy(now, now + length, image.begin());
  else if (!IoReadAt(file->stream, offset, image.data(), length))
    return;
  if (offset != 0 && heldBytes_ + length > kDbJournalMemory && Spill(*file, offset, image)) return;
  heldBytes_ += length;
  file->images.emplace(offset, std::move(image));
}

// Writes the image to the temporary file; false (nothing spilled) when that cannot be done.
bool DbJournal::Spill(File& file, uint64_t offset, const std::vector<uint8_t>& image) {
  if (!spill_ && !spillFailed_) spill_ = std::tmpfile();
  if (!spill_ || spillFailed_ || !IoWriteAt(spill_, spillSize_, image.data(), image.size())) {
    spillFailed_ = true;
    return false;
  }
  file.spilled.emplace(offset, Spilled{spillSize_, image.size()});
  spillSize_ += image.size();
  return true;
}

const std::vector<uint8_t>* DbJournal::KeptHeader(const void* owner) const {
  const File* file = Find(owner);
  if (!file) return nullptr;
  auto it = file->images.find(0);
  return it == file->images.end() ? nullptr : &it->second;
}

bool DbJournal::PutBack(const File& file) {
  if (!file.stream) return true;
  bool whole = IoTruncate(file.stream, file.sizeAtStart);
  const std::vector<uint8_t>* header = nullptr;
  for (const auto& [offset, image] : file.images) {
    if (offset == 0)
      header = &image;
    else
      whole &= IoWriteAt(file.stream, offset, image.data(), image.size());
  }
  std::vector<uint8_t> image;
  for (const auto& [offset, spilled] : file.spilled) {
    image.resize(spilled.length);
    whole &= IoReadAt(spill_, spilled.at, image.data(), image.size()) &&
             IoWriteAt(file.stream, offset, image.data(), image.size());
  }
  whole &= IoCommit(file.stream);
  if (whole && header)
    whole = IoWriteAt(file.stream, 0, header->data(), header->size()) && IoCommit(file.stream);
  return whole;
}

void DbJournal::StopAndPutBack() {
  if (stopped_) return;
  stopped_ = true;
  // Should a file not take its old contents (the disk gives nothing back), the table's flag
  // stays set on disk and the next open repairs the pair.
  for (auto file = files_.rbegin(); file != files_.rend(); ++file) PutBack(*file);
  for (auto file = files_.rbegin(); file != files_.rend(); ++file)
    if (file->afterPutBack) file->afterPutBack();
}

void FailWrite(DbJournal* journal) {
  if (journal && journal->Stopped()) return;
  if (journal) journal->StopAndPutBack();
  DbRaiseError(DbError::kWrite);
}
