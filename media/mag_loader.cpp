// The MAG picture, decoded straight onto the graphics plane (format in media/mag_format.h).
// The plane itself holds the decoded pixels: a copy nibble reads its unit back from the plane,
// where a source off the plane reads as colour 0. Buffers: flag A, flag B and two flag lines.
#include <array>
#include <vector>

#include "media/mag_format.h"
#include "media/mag_header.h"
#include "media/open_file.h"
#include "media/picture_loaders.h"
#include "media/planar_rows.h"
#include "platform/graphics.h"
#include "platform/platform.h"

namespace media {
namespace {

using namespace media::mag;

class MagDecoder {
 public:
  MagDecoder(std::FILE* file, const Header& header, int originX, int originY)
      : file_(file), header_(header), originX_(originX), originY_(originY) {}

  // Reads both flag streams and positions the file at the pixel data.
  bool ReadFlags() {
    const long long flagABytes = header_.FlagABytes();
    if (flagABytes < 0 || flagABytes > kMaxFlagABytes || header_.flagBSize > kMaxFlagBBytes)
      return false;
    flagA_.resize(static_cast<size_t>(flagABytes));
    flagB_.resize(header_.flagBSize);
    return ReadAt(header_.flagAOffset, flagA_) && ReadAt(header_.flagBOffset, flagB_) &&
           Seek(header_.pixelOffset);
  }

  bool DecodeLines() {
    const int n = header_.FlagBytesPerLine();
    for (int line = 0; line < header_.Lines() && originY_ + line < pf::kGraphHeight; ++line) {
      if (!BuildFlagLine(n, line > 0)) return false;
      for (int pos = 0; pos < n; ++pos) {
        if (!DecodeUnit(flags_[pos] >> 4, 8 * pos, originY_ + line)) return false;
        if (!DecodeUnit(flags_[pos] & 0x0F, 8 * pos + 4, originY_ + line)) return false;
      }
    }
    return true;
  }

 private:
  bool Seek(uint32_t offset) {
    const long long position = static_cast<long long>(header_.base) + offset;
    return position <= 0x7FFFFFFF && std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
  }

  bool ReadAt(uint32_t offset, std::vector<uint8_t>& bytes) {
    return Seek(offset) && std::fread(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  }

  // The line's flag bytes: a flag A bit of 1 takes the next flag B byte; from the second line on
  // each byte is exclusive-ored with the one above it (flags_ still holds the line above).
  bool BuildFlagLine(int n, bool xorWithAbove) {
    for (int pos = 0; pos < n; ++pos) {
      if (flagABit_ >= flagA_.size() * 8) return false;
      const bool fromB = (flagA_[flagABit_ / 8] >> (7 - flagABit_ % 8)) & 1;
      ++flagABit_;
      uint8_t flag = 0;
      if (fromB) {
        if (flagBNext_ >= flagB_.size()) return false;
        flag = flagB_[flagBNext_++];
      }
      flags_[pos] = xorWithAbove ? flags_[pos] ^ flag : flag;
    }
    return true;
  }

  // One unit of 4 pixels at picture column x on plane line y.
  bool DecodeUnit(int nibble, int x, int y) {
    std::array<uint8_t, kPixelsPerUnit> colours;
    if (nibble == 0) {
      const int high = std::fgetc(file_), low = std::fgetc(file_);
      if (high == EOF || low == EOF) return false;
      const uint8_t values[] = {static_cast<uint8_t>(high >> 4), static_cast<uint8_t>(high & 15),
          static_cast<uint8_t>(low >> 4), static_cast<uint8_t>(low & 15)};
      for (int k = 0; k < kPixelsPerUnit; ++k) colours[k] = ColourOf(values[k]);
    } else {
      const CopyVector v = kCopyVectors[nibble];
      const int sourceX = originX_ + x - kPixelsPerUnit * v.dx;
      for (int k = 0; k < kPixelsPerUnit; ++k)
        colours[k] = static_cast<uint8_t>(gfx::GetPixel(sourceX + k, y - v.dy));
    }
    for (int k = 0; k < kPixelsPerUnit; ++k) gfx::PutPixel(originX_ + x + k, y, colours[k]);
    return true;
  }

  std::FILE* file_;
  const Header& header_;
  const int originX_, originY_;
  std::vector<uint8_t> flagA_, flagB_;
  size_t flagABit_ = 0, flagBNext_ = 0;
  std::array<uint8_t, kMaxFlagBytesPerLine> flags_{};
};

// Palette entry ColourOf(m) gets the picture's entry m, each 8-bit level cut to 4 bits.
void SetMagPalette(const Header& header) {
  for (int m = 0; m < 16; ++m) {
    const Rgb8& c = header.palette[m];
    gfx::SetRgbPalette(ColourOf(static_cast<uint8_t>(m)), c.red >> 4, c.green >> 4, c.blue >> 4);
  }
}

bool SizeAccepted(const Header& header) {
  const int n = header.FlagBytesPerLine(), h = header.Lines();
  return n >= 1 && n <= kMaxFlagBytesPerLine && h >= 1 && h <= kMaxLines;
}

}  // namespace

int PicLoadMag(const std::string& fileName, int x, int y) {
  if (!OnPlane(x, y)) return 1;
  OpenFile file = OpenForReading(fileName);
  if (!file) return 1;
  pf::CurrentMachine().graphics.shown = false;
  Header header;
  if (!ReadHeader(file.get(), header) || !SizeAccepted(header)) return 1;
  SetMagPalette(header);
  MagDecoder decoder(file.get(), header, x / 8 * 8, y);
  if (!decoder.ReadFlags() || !decoder.DecodeLines()) return 1;
  pf::CurrentMachine().graphics.shown = true;
  return 0;
}

}  // namespace media
