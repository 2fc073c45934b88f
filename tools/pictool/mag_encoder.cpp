#include "tools/pictool/mag_encoder.h"

#include <string_view>

#include "media/mag_format.h"
#include "platform/byte_order.h"

namespace pictool {
namespace {

using namespace media::mag;

// The free text before the header: signature, machine, user name (18 bytes), end of comment.
constexpr std::string_view kFreeText = "MAKI02  PAVOpictool           \x1A";

// The picture as units of four MAG pixel values (high nibble leftmost), padded with 0 at the right.
class Units {
 public:
  explicit Units(const IndexedImage& image)
      : perLine_(((image.width - 1) / 8 + 1) * 2),
        lines_(image.height),
        values_(static_cast<size_t>(perLine_) * lines_, 0) {
    for (int y = 0; y < lines_; ++y)
      for (int u = 0; u < perLine_; ++u) {
        uint16_t unit = 0;
        for (int k = 0; k < kPixelsPerUnit; ++k) {
          const int x = u * kPixelsPerUnit + k;
          const uint8_t value = x < image.width ? ColourOf(image.At(x, y)) : 0;
          unit = static_cast<uint16_t>(unit << 4 | value);
        }
        values_[static_cast<size_t>(y) * perLine_ + u] = unit;
      }
  }
  int PerLine() const { return perLine_; }
  int Lines() const { return lines_; }
  uint16_t At(int u, int y) const { return values_[static_cast<size_t>(y) * perLine_ + u]; }

  // The first copy vector whose source inside the picture holds the same unit, else 0.
  uint8_t Nibble(int u, int y) const {
    for (uint8_t v = 1; v < 16; ++v) {
      const int su = u - kCopyVectors[v].dx, sy = y - kCopyVectors[v].dy;
      if (su >= 0 && sy >= 0 && At(su, sy) == At(u, y)) return v;
    }
    return 0;
  }

 private:
  int perLine_, lines_;
  std::vector<uint16_t> values_;
};

struct Streams {
  std::vector<uint8_t> flagA, flagB, pixels;
};

Streams BuildStreams(const Units& units, MagStatistics* statistics) {
  Streams s;
  const int n = units.PerLine() / 2;
  std::vector<uint8_t> above(n, 0), flags(n);
  int bit = 0;
  for (int y = 0; y < units.Lines(); ++y) {
    for (int pos = 0; pos < n; ++pos) {
      uint8_t byte = 0;
      for (int half = 0; half < 2; ++half) {
        const int u = 2 * pos + half;
        const uint8_t nibble = units.Nibble(u, y);
        if (statistics) ++statistics->units[nibble];
        if (nibble == 0) {  // two bytes, the unit's first two pixels in the first
          s.pixels.push_back(static_cast<uint8_t>(units.At(u, y) >> 8));
          s.pixels.push_back(static_cast<uint8_t>(units.At(u, y) & 0xFF));
        }
        byte = static_cast<uint8_t>(byte << 4 | nibble);
      }
      flags[pos] = byte;
      const uint8_t stored = y == 0 ? byte : byte ^ above[pos];
      if (bit % 8 == 0) s.flagA.push_back(0);
      if (stored != 0) {
        s.flagA.back() |= static_cast<uint8_t>(0x80 >> (bit % 8));
        s.flagB.push_back(stored);
      }
      ++bit;
    }
    above = flags;
  }
  return s;
}

}  // namespace

std::vector<uint8_t> EncodeMag(const IndexedImage& image, MagStatistics* statistics) {
  const Units units(image);
  const Streams s = BuildStreams(units, statistics);
  std::vector<uint8_t> out(kFreeText.begin(), kFreeText.end());
  const uint32_t flagA = kHeaderBytes + kPaletteBytes;
  const uint32_t flagB = flagA + static_cast<uint32_t>(s.flagA.size());
  const uint32_t pixels = flagB + static_cast<uint32_t>(s.flagB.size());
  pf::AppendLe32(
      out, 0);  // header start, machine code, machine flags, screen mode (16 colours, 400 lines)
  pf::AppendLe16(out, 0);
  pf::AppendLe16(out, 0);
  pf::AppendLe16(out, static_cast<uint16_t>(image.width - 1));
  pf::AppendLe16(out, static_cast<uint16_t>(image.height - 1));
  pf::AppendLe32(out, flagA);
  pf::AppendLe32(out, flagB);
  pf::AppendLe32(out, static_cast<uint32_t>(s.flagB.size()));
  pf::AppendLe32(out, pixels);
  pf::AppendLe32(out, static_cast<uint32_t>(s.pixels.size()));
  for (int m = 0; m < 16; ++m) {  // the entry of MAG value m is the colour stored as ColourOf(m)
    const pf::Rgb4& c = image.palette[ColourOf(static_cast<uint8_t>(m))];
    out.insert(out.end(), {static_cast<uint8_t>(c.g * 17), static_cast<uint8_t>(c.r * 17),
                              static_cast<uint8_t>(c.b * 17)});
  }
  for (const auto* stream : {&s.flagA, &s.flagB, &s.pixels})
    out.insert(out.end(), stream->begin(), stream->end());
  return out;
}

}  // namespace pictool
