// Reading a whole file into memory, for the files that are small enough to be taken in one go
// (sources, sheets, class lists, course files).
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace pf {

// The bytes of the stream from where it stands to its end; nothing when a read fails.
std::optional<std::string> ReadToEnd(std::FILE* stream);

// The bytes of the file at path; nothing when it cannot be opened or read (a folder, say).
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace pf
