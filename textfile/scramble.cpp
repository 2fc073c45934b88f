/*
 * Maps bytes between their plain and stored forms, one at a time and without state, so a text
 * keeps its length and can be handled in pieces.
 */
#include "textfile/scramble.h"

#include <array>

namespace cai {
namespace {

constexpr uint8_t kXor = 0xA7;
constexpr int kBitSource[8] = {5, 2, 7, 0, 6, 1, 4, 3};

constexpr uint8_t Permute(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << kBitSource[i])) r |= static_cast<uint8_t>(1 << i);
  return r;
}

// Undoes Permute only while kBitSource names each bit once. For a CR, 0x0D becomes 0xA1 here, and
// the XOR then stores 0x06.
constexpr uint8_t Unpermute(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) r |= static_cast<uint8_t>(1 << kBitSource[i]);
  return r;
}

}  // namespace

uint8_t DescrambleByte(uint8_t b) { return Permute(b ^ kXor); }
uint8_t ScrambleByte(uint8_t b) { return Unpermute(b) ^ kXor; }

std::string Scramble(std::string_view plain) {
  std::string out(plain);
  for (char& c : out) c = static_cast<char>(ScrambleByte(static_cast<uint8_t>(c)));
  return out;
}

std::string Descramble(std::string_view scrambled) {
  std::string out(scrambled);
  for (char& c : out) c = static_cast<char>(DescrambleByte(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace cai
