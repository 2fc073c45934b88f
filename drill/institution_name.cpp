#include "drill/institution_name.h"

#include <array>
#include <string_view>

#include "platform/sjis.h"

#ifndef PAVO_INSTITUTION
#define PAVO_INSTITUTION ""
#endif

namespace cai {
namespace {

// The step by which the name is stored: each byte XOR its position's key byte.
constexpr uint8_t KeyByte(size_t i) { return static_cast<uint8_t>(0x5A + 17 * i); }

template <size_t N>
struct ScrambledText {
  std::array<uint8_t, N> bytes{};
  constexpr explicit ScrambledText(const char (&plain)[N]) {
    for (size_t i = 0; i < N; ++i) bytes[i] = static_cast<uint8_t>(plain[i]) ^ KeyByte(i);
  }
};

constexpr ScrambledText kStoredName(PAVO_INSTITUTION);

}  // namespace

std::string CaiInstitutionName() {
  std::array<char, kInstitutionNameBytes * 3 + 1> buffer{};  // the UTF-8 form may be longer
  size_t n = 0;
  for (; n + 1 < kStoredName.bytes.size() && n + 1 < buffer.size(); ++n)
    buffer[n] = static_cast<char>(kStoredName.bytes[n] ^ KeyByte(n));
  return pf::SjisCut(pf::Sjis(std::string_view(buffer.data(), n)), kInstitutionNameBytes);
}

}  // namespace cai
