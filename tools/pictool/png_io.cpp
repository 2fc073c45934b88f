#include "tools/pictool/png_io.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "platform/atomic_file.h"

namespace pictool {
namespace {

// unique_ptr skips the deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Adding 127 before dividing rounds to the nearest level: 8 gives 247 / 255 = 0, 9 gives 262 / 255
// = 1. A level written by WritePng comes back unchanged, for example 8 * 17 = 136 gives 2167 / 255
// = 8.
uint8_t Level4(int level8) { return static_cast<uint8_t>((level8 * 15 + 127) / 255); }

// Distinct colours numbered in the order they first appear.
bool NumberColours(const std::vector<uint8_t>& rgb, IndexedImage& image, std::string& error) {
  // Needs image.pixels already sized and three bytes in rgb for each pixel; ReadRows provides
  // both.
  int used = 0;
  std::array<std::array<uint8_t, 3>, 16> seen{};
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const std::array<uint8_t, 3> c = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    int n = 0;
    while (n < used && seen[n] != c) ++n;
    // The comparison uses the full 8-bit values, so two shades that round to the same 4-bit level
    // still take two of the 16 numbers.
    if (n == used) {
      if (used == 16) {
        error = "the picture has more than 16 colours";
        return false;
      }
      seen[used++] = c;
      image.palette[n] = pf::Rgb4{Level4(c[0]), Level4(c[1]), Level4(c[2])};
    }
    image.pixels[i] = static_cast<uint8_t>(n);
  }
  return true;
}

// The rows as one byte per pixel (palette) or three (red, green, blue). libpng reports errors by
// longjmp, so nothing with a destructor is created between setjmp and the end of the reading.
bool ReadRows(std::FILE* file, IndexedImage& image, std::vector<uint8_t>& samples, bool& indexed,
    std::string& error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "not a readable PNG file";
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  png_colorp plte = nullptr;
  int entries = 0;
  png_get_PLTE(png, info, &plte, &entries);
  indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && entries <= 16;
  if (indexed) {
    png_set_packing(png);
    for (int i = 0; i < entries; ++i)
      image.palette[i] = pf::Rgb4{Level4(plte[i].red), Level4(plte[i].green), Level4(plte[i].blue)};
  } else {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
  }
  png_read_update_info(png, info);
  const int perPixel = indexed ? 1 : 3;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, 0);
  samples.assign(static_cast<size_t>(width) * height * perPixel, 0);
  rows.resize(height);
  for (int y = 0; y < height; ++y)
    rows[y] = samples.data() + static_cast<size_t>(y) * width * perPixel;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool ReadPng(const std::string& path, IndexedImage& image, std::string& error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  image = IndexedImage{};
  std::vector<uint8_t> samples;
  bool indexed = false;
  if (!ReadRows(file.get(), image, samples, indexed, error)) return false;
  if (!indexed) return NumberColours(samples, image, error);
  for (size_t i = 0; i < samples.size(); ++i) {
    // An 8-bit palette PNG can hold pixel numbers larger than its palette, so the short palette
    // alone does not guarantee values below 16.
    if (samples[i] > 15) {
      error = "colour number beyond the palette";
      return false;
    }
    image.pixels[i] = samples[i];
  }
  return true;
}

bool WritePng(const std::string& path, const IndexedImage& image, std::string& error) {
  pf::AtomicFile file;  // an earlier picture of that name stays until this one is whole
  if (!file.Open(path)) {
    error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  png_color plte[16];
  for (int i = 0; i < 16; ++i)
    plte[i] = png_color{static_cast<png_byte>(image.palette[i].r * 17),
        static_cast<png_byte>(image.palette[i].g * 17),
        static_cast<png_byte>(image.palette[i].b * 17)};
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot write " + path;
    return false;
  }
  png_init_io(png, file.Stream());
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
      PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, plte, 16);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.pixels.data() + static_cast<size_t>(y) * image.width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (file.Commit()) return true;
  error = "cannot write " + path;
  return false;
}

}  // namespace pictool
