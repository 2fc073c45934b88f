// Reading and writing PNG pictures of up to 16 colours.
#pragma once
#include <string>

#include "tools/pictool/indexed_image.h"

namespace pictool {

// Reads a PNG. A palette PNG of at most 16 entries keeps its colour numbers; any other PNG gets
// its distinct colours (alpha ignored) numbered in the order they first appear, and is refused
// with more than 16. Levels are cut from 8 to 4 bits (rounded). False with a message on failure.
bool ReadPng(const std::string& path, IndexedImage& image, std::string& error);

// Writes a palette PNG with 16 entries (levels 0-15 scaled to 0-255) and 8-bit colour numbers.
bool WritePng(const std::string& path, const IndexedImage& image, std::string& error);

}  // namespace pictool
