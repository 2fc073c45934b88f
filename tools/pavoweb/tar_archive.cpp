#include "tools/pavoweb/tar_archive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pavoweb {
namespace {

constexpr size_t kBlock = 512;

void Octal(char* field, size_t width, unsigned long long value) {
  std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1), value);
}

}  // namespace

void TarArchive::Add(const std::string& name, const std::string& bytes, std::time_t modified) {
  char header[kBlock] = {};
  std::memcpy(header, name.data(), std::min(name.size(), size_t{99}));
  Octal(header + 100, 8, 0644);
  Octal(header + 108, 8, 0);
  Octal(header + 116, 8, 0);
  Octal(header + 124, 12, bytes.size());
  Octal(header + 136, 12, static_cast<unsigned long long>(modified));
  header[156] = '0';
  std::memcpy(header + 257, "ustar", 6);
  std::memcpy(header + 263, "00", 2);
  std::memset(header + 148, ' ', 8);
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  std::snprintf(header + 148, 8, "%06o", sum);  // then NUL, and the space left in place
  header[155] = ' ';
  bytes_.append(header, kBlock);
  bytes_ += bytes;
  bytes_.append((kBlock - bytes.size() % kBlock) % kBlock, '\0');
}

std::string TarArchive::Finish() {
  bytes_.append(2 * kBlock, '\0');
  return std::move(bytes_);
}

}  // namespace pavoweb
