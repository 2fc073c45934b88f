// The scrambling of problem and lecture files. Every byte of such a file is stored scrambled;
// reading descrambles it with an XOR with a fixed byte followed by a fixed permutation of its
// eight bits, so that the files cannot be read (or answers looked up) with an ordinary viewer.
//
//   descramble(b) = permute(b XOR 0xA7)
//   permute: bit i of the result is bit kBitSource[i] of its argument
//            kBitSource = {5, 2, 7, 0, 6, 1, 4, 3}   (bit 0 is the least significant)
//   scramble(b)   = unpermute(b) XOR 0xA7
//
// Both directions are bijections of the 256 byte values, so any file survives a round trip.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace cai {

uint8_t DescrambleByte(uint8_t b);
uint8_t ScrambleByte(uint8_t b);
std::string Scramble(std::string_view plain);
std::string Descramble(std::string_view scrambled);

}  // namespace cai
