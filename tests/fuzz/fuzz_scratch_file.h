// Shared by the fuzzers of text files: a scratch directory of the fuzzer's own (one per
// process), into which each input is written as a file that the reader under test opens.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz_support {

// The scratch directory, created at the first call and removed when the fuzzer ends; each run
// overwrites the files it writes.
inline const std::string& ScratchDir() {
  struct Directory {
    Directory()
        : path(
              (std::filesystem::temp_directory_path() / ("fuzz_text_" + std::to_string(::getpid())))
                  .string()) {
      std::filesystem::create_directories(path);
    }
    ~Directory() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
    std::string path;
  };
  static const Directory directory;
  return directory.path;
}

// Writes the bytes as the file name in the scratch directory; returns its path ("" on failure).
inline std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchDir() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

}  // namespace fuzz_support
