#include "tools/pavoweb/favicon.h"

#include <cstdint>

#include "platform/byte_order.h"
#include "platform/font.h"
#include "platform/sjis.h"

namespace pavoweb {
namespace {

constexpr int kSize = 32;
constexpr uint32_t kPixelBytes = kSize * kSize * 4;
constexpr uint32_t kMaskBytes = kSize * 4;
constexpr uint32_t kInfoBytes = 40;
constexpr uint32_t kImageOffset = 6 + 16;

// The glyph doubled, as rows of 32 on/off pixels, top first.
bool GlyphDot(const pf::Glyph& g, int x, int y) {
  int gx = x / 2, gy = y / 2;
  if (g.width == 8) gx -= 4;  // a narrow glyph in the middle
  return gx >= 0 && gx < g.width && (g.rows[gy] >> (15 - gx) & 1);
}

}  // namespace

std::string BuildFavicon() {
  std::string sjis = pf::Sjis("英");
  const pf::Glyph& glyph =
      pf::GlyphOf(static_cast<uint8_t>(sjis[0]), static_cast<uint8_t>(sjis[1]));
  std::string ico;
  pf::AppendLe16(ico, 0);
  pf::AppendLe16(ico, 1);
  pf::AppendLe16(ico, 1);
  ico += static_cast<char>(kSize);
  ico += static_cast<char>(kSize);
  ico += std::string(2, '\0');
  pf::AppendLe16(ico, 1);
  pf::AppendLe16(ico, 32);
  pf::AppendLe32(ico, kInfoBytes + kPixelBytes + kMaskBytes);
  pf::AppendLe32(ico, kImageOffset);
  pf::AppendLe32(ico, kInfoBytes);
  pf::AppendLe32(ico, kSize);
  pf::AppendLe32(ico, kSize * 2);
  pf::AppendLe16(ico, 1);
  pf::AppendLe16(ico, 32);
  pf::AppendLe32(ico, 0);
  pf::AppendLe32(ico, kPixelBytes);
  ico += std::string(16, '\0');
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; ++x) {
      bool on = GlyphDot(glyph, x, y);
      ico +=
          on ? std::string("\xFF\xFF\xFF\xFF", 4) : std::string("\xAA\x22\x00\xFF", 4);  // B G R A
    }
  }
  ico += std::string(kMaskBytes, '\0');
  return ico;
}

}  // namespace pavoweb
