// Files read whole: every byte of any size, and nothing for what cannot be read.
#include "platform/whole_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

TEST(WholeFile, EveryByteOfAFileOfAnySize) {
  TempDir dir;
  std::string large;
  for (int i = 0; i < 300000; ++i) large += static_cast<char>(i * 7 % 256);
  const std::string cases[] = {"", std::string("a\0b\r\n\x1A", 6), large};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    std::ofstream(dir / "f", std::ios::binary) << bytes;
    EXPECT_EQ(pf::ReadWholeFile(dir / "f"), bytes);
  }
}

TEST(WholeFile, NothingForAMissingFileOrAFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  EXPECT_EQ(pf::ReadWholeFile(dir / "missing"), std::nullopt);
  EXPECT_EQ(pf::ReadWholeFile(dir / "folder"), std::nullopt);
}

TEST(WholeFile, AStreamIsReadFromWhereItStands) {
  TempDir dir;
  std::ofstream(dir / "f", std::ios::binary) << "header|rest";
  std::FILE* stream = std::fopen((dir / "f").c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  std::fseek(stream, 7, SEEK_SET);
  EXPECT_EQ(pf::ReadToEnd(stream), "rest");
  EXPECT_EQ(pf::ReadToEnd(stream), "");
  std::fclose(stream);
}

}  // namespace
