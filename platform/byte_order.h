// Little-endian 16- and 32-bit integers, the byte order of every binary format the system reads
// and writes (the grade tables and their indexes, pictures, the problem index, sound files, the
// icon, the stream protocol): read from and written to a byte buffer, or appended to a
// std::string or a std::vector<uint8_t>. Header only, so that the lowest layers can use it.
#pragma once
#include <cstdint>

namespace pf {

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// From text bytes, each read as unsigned.
inline uint16_t ReadLe16(const char* p) { return ReadLe16(reinterpret_cast<const uint8_t*>(p)); }
inline uint32_t ReadLe32(const char* p) { return ReadLe32(reinterpret_cast<const uint8_t*>(p)); }

inline void WriteLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends to a std::string or a std::vector<uint8_t>.
template <typename Bytes>
void AppendLe16(Bytes& out, uint16_t v) {
  uint8_t bytes[2];
  WriteLe16(bytes, v);
  out.insert(out.end(), bytes, bytes + 2);
}

template <typename Bytes>
void AppendLe32(Bytes& out, uint32_t v) {
  uint8_t bytes[4];
  WriteLe32(bytes, v);
  out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace pf
