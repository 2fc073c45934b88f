// Little-endian integers: the low byte first, every byte read unsigned, whatever the buffer's
// character type, and the same bytes whether put into a buffer or appended to one.
#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pf {
namespace {

TEST(ByteOrder, SixteenBitValuesAreTheLowByteFirst) {
  struct Case {
    uint16_t value;
    uint8_t bytes[2];
  } cases[] = {{0x0000, {0x00, 0x00}}, {0x0102, {0x02, 0x01}}, {0x00FF, {0xFF, 0x00}},
      {0xFF00, {0x00, 0xFF}}, {0x8081, {0x81, 0x80}}, {0xFFFF, {0xFF, 0xFF}}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLe16(c.bytes), c.value) << std::hex << c.value;
    const std::string asChars(reinterpret_cast<const char*>(c.bytes), 2);
    EXPECT_EQ(ReadLe16(asChars.data()), c.value) << "read from chars " << std::hex << c.value;
    uint8_t put[2] = {0xAA, 0xAA};
    WriteLe16(put, c.value);
    EXPECT_EQ(std::vector<uint8_t>(put, put + 2), std::vector<uint8_t>(c.bytes, c.bytes + 2))
        << std::hex << c.value;
    std::string appended = "x";
    AppendLe16(appended, c.value);
    EXPECT_EQ(appended, "x" + asChars) << std::hex << c.value;
  }
}

TEST(ByteOrder, ThirtyTwoBitValuesAreTheLowByteFirst) {
  struct Case {
    uint32_t value;
    uint8_t bytes[4];
  } cases[] = {{0x00000000, {0x00, 0x00, 0x00, 0x00}}, {0x01020304, {0x04, 0x03, 0x02, 0x01}},
      {0x000000FF, {0xFF, 0x00, 0x00, 0x00}}, {0x80000000, {0x00, 0x00, 0x00, 0x80}},
      {0x00FF8000, {0x00, 0x80, 0xFF, 0x00}}, {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReadLe32(c.bytes), c.value) << std::hex << c.value;
    const std::string asChars(reinterpret_cast<const char*>(c.bytes), 4);
    EXPECT_EQ(ReadLe32(asChars.data()), c.value) << "read from chars " << std::hex << c.value;
    uint8_t put[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    WriteLe32(put, c.value);
    EXPECT_EQ(std::vector<uint8_t>(put, put + 4), std::vector<uint8_t>(c.bytes, c.bytes + 4))
        << std::hex << c.value;
    std::vector<uint8_t> appended = {0x7E};
    AppendLe32(appended, c.value);
    std::vector<uint8_t> expected = {0x7E};
    expected.insert(expected.end(), c.bytes, c.bytes + 4);
    EXPECT_EQ(appended, expected) << std::hex << c.value;
  }
}

TEST(ByteOrder, PuttingAValueTouchesOnlyItsOwnBytes) {
  uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  WriteLe16(buffer + 1, 0xBEEF);
  WriteLe32(buffer + 3, 0xDEADBEEF);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8),
      (std::vector<uint8_t>{1, 0xEF, 0xBE, 0xEF, 0xBE, 0xAD, 0xDE, 8}));
}

}  // namespace
}  // namespace pf
