#include "tests/support/screen_dumps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_support {
namespace {

std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::map<std::string, std::string> DumpFiles(const std::string& dumpDir) {
  std::map<std::string, std::string> dumps;
  for (const auto& entry : std::filesystem::directory_iterator(dumpDir)) {
    const std::string extension = entry.path().extension();
    if (extension == ".txt" || extension == ".attr")
      dumps[entry.path().filename()] = Bytes(entry.path());
  }
  return dumps;
}

void ExpectSameDumps(const std::map<std::string, std::string>& expected,
    const std::map<std::string, std::string>& actual) {
  EXPECT_EQ(actual.size(), expected.size());
  for (const auto& [name, bytes] : expected) {
    auto it = actual.find(name);
    if (it == actual.end()) {
      ADD_FAILURE() << "no dump " << name;
      continue;
    }
    EXPECT_EQ(it->second, bytes) << "dump " << name;
  }
}

void UseLfLineEnds(const std::string& path) {
  const std::string bytes = Bytes(path);
  std::string lf;
  // A CR is dropped only when an LF follows: "a\r\nb\rc" becomes "a\nb\rc".
  for (size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) lf += bytes[i];
  // Each CR LF loses one byte, so an equal size means none was found.
  EXPECT_LT(lf.size(), bytes.size()) << path << " has no CR LF";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << lf;
}

}  // namespace testing_support
