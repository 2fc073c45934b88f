// Fuzzes the reader of the selector's set and group files.
//
// Input layout: byte 0 chooses the kind (even: group files, odd: set files); the rest is split
// at every NUL byte into at most seven files, written as f0, f1, ... with the kind's extension
// (so that a sixth file and its refusal can be reached), then loaded as the selector loads them.
#include <cstdint>
#include <filesystem>
#include <string>

#include "selector/sel_cards.h"
#include "selector/sel_failure.h"
#include "tests/fuzz/fuzz_scratch_file.h"

namespace {

constexpr int kMaxFiles = 7;

// Writes the files of this run into a directory of their own, emptied first.
std::string WriteCardFiles(const uint8_t* data, size_t size, const char* extension) {
  const std::string dir = fuzz_support::ScratchDir() + "/cards";
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::create_directories(dir, ignored);
  size_t start = 0;
  for (int n = 0; n < kMaxFiles && start <= size; ++n) {
    size_t end = start;
    while (end < size && data[end] != 0) ++end;
    const std::string name = "cards/f" + std::to_string(n) + extension;
    fuzz_support::WriteScratchFile(
        name, {reinterpret_cast<const char*>(data) + start, end - start});
    start = end + 1;
  }
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const SelCardKind kind = data[0] % 2 ? SelCardKind::kSets : SelCardKind::kGroups;
  const char* extension = kind == SelCardKind::kSets ? ".set" : ".GRP";
  const std::string dir = WriteCardFiles(data + 1, size - 1, extension);
  SelCardTable table;
  try {
    SelLoadCards(table, kind, dir, std::string("*") + extension);
  } catch (const SelFailure&) {
  }
  return 0;
}
