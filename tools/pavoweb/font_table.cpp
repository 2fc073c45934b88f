/*
 * Packs the platform font into one string and computes where a character's glyph stands in it.
 * BuildFontTable must append glyphs in just the order FontGlyphIndex counts; LeadIndex and
 * LeadOfIndex, inverses of each other, keep the two in step.
 */
#include "tools/pavoweb/font_table.h"

#include "platform/font.h"
#include "platform/sjis.h"

namespace pavoweb {
namespace {

constexpr char kMagic[] = "PAVOFNT1";

int LeadIndex(uint8_t lead) {
  if (lead >= 0x81 && lead <= 0x9F) return lead - 0x81;
  // The first range fills 0 to 30, so 0xE0 becomes 31 and 0xFC becomes 59.
  if (lead >= 0xE0 && lead <= 0xFC) return 31 + lead - 0xE0;
  return -1;
}

uint8_t LeadOfIndex(int index) {
  return static_cast<uint8_t>(index < 31 ? 0x81 + index : 0xE0 + index - 31);
}

void AppendGlyph(std::string& out, const pf::Glyph& g) {
  out += static_cast<char>(g.width);
  for (uint16_t row : g.rows) {
    out += static_cast<char>(row >> 8);
    out += static_cast<char>(row & 0xFF);
  }
}

}  // namespace

int FontGlyphIndex(uint8_t b1, uint8_t b2) {
  if (b2 == 0) return b1;
  int lead = LeadIndex(b1);
  if (lead < 0 || b2 < 0x40 || b2 > 0xFC) return -1;
  // The bytes 0x82 0xA0 give lead 1 and trail 96, so 256 + 189 + 96 = 541.
  return 256 + lead * kFontTrails + (b2 - 0x40);
}

std::string BuildFontTable() {
  // The length leaves out the literal's closing zero byte.
  std::string out(kMagic, 8);
  out.reserve(8 + (256 + kFontLeads * kFontTrails) * kFontGlyphBytes);
  for (int b = 0; b < 256; ++b) AppendGlyph(out, pf::GlyphOf(static_cast<uint8_t>(b), 0));
  for (int lead = 0; lead < kFontLeads; ++lead)
    for (int trail = 0x40; trail <= 0xFC; ++trail)
      AppendGlyph(out, pf::GlyphOf(LeadOfIndex(lead), static_cast<uint8_t>(trail)));
  return out;
}

}  // namespace pavoweb
