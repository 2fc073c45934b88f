// The write journal puts back every byte a failed write overwrote, however many: past its
// memory bound the bytes wait in a temporary file.
#include "dbengine/write_journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "db_test_support.h"
#include "dbengine/file_io.h"

namespace {

class WriteJournalTest : public DbTest {};

TEST_F(WriteJournalTest, EveryOverwrittenByteIsPutBackPastTheMemoryBound) {
  constexpr size_t kBlock = 512, kBlocks = 3 * kDbJournalMemory / kBlock;
  std::vector<uint8_t> original(kBlocks * kBlock);
  for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<uint8_t>(i * 31 / 7);
  WriteFileBytes(Path("f.bin"), original);
  std::FILE* stream = std::fopen(Path("f.bin").c_str(), "r+b");
  ASSERT_NE(stream, nullptr);
  bool putBack = false;
  {
    DbJournal journal;
    int owner = 0;
    journal.AddFile(&owner, stream, original.size(), [&] { putBack = true; });
    std::vector<uint8_t> changed(kBlock, 0xEE);
    // Every other block from the end down, then the others down to the header (the index
    // wraps past 0): each kept as it was before its first overwrite, read from the file or
    // handed in, and kept once only.
    for (size_t pass = 0; pass < 2; ++pass) {
      for (size_t b = kBlocks - 1 - pass; b < kBlocks; b -= 2) {
        const bool handedIn = b % 3 == 0;
        journal.Keep(&owner, b * kBlock, kBlock, handedIn ? &original[b * kBlock] : nullptr);
        ASSERT_TRUE(IoWriteAt(stream, b * kBlock, changed.data(), kBlock));
        journal.Keep(&owner, b * kBlock, kBlock, changed.data());  // already kept: no change
      }
    }
    EXPECT_LE(journal.HeldInMemory(), kDbJournalMemory + kBlock) << "past the header, in a file";
    ASSERT_NE(journal.KeptHeader(&owner), nullptr);
    EXPECT_EQ(*journal.KeptHeader(&owner),
        std::vector<uint8_t>(original.begin(), original.begin() + kBlock));
    ASSERT_TRUE(IoWriteAt(stream, original.size(), changed.data(), kBlock));  // grown past the end
    journal.StopAndPutBack();
    EXPECT_TRUE(journal.Stopped());
  }
  std::fclose(stream);
  EXPECT_TRUE(putBack);
  EXPECT_EQ(ReadFileBytes(Path("f.bin")), original);
}

}  // namespace
