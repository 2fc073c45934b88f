// A picture file held open for reading and closed at the end of its scope.
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "platform/dos.h"

namespace media {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// The file opened for binary reading (looked up case-insensitively), or null.
inline OpenFile OpenForReading(const std::string& name) { return OpenFile(dos::Open(name, "rb")); }

}  // namespace media
