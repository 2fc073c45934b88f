// Shared by the picture fuzzers: a headless platform, and the input written to a file that a
// loader then draws at a position taken from the input's first bytes.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/frontend/headless.h"
#include "platform/platform.h"

namespace fuzz_media {

inline void RunLoader(const uint8_t* data, size_t size, const char* extension,
    int (*loader)(const std::string&, int, int)) {
  static bool started = false;
  if (!started) {
    pf::StartWith(pf::MakeHeadless(pf::StringLines(""), {}));
    started = true;
  }
  if (size < 3) return;
  const int x = (data[0] | data[1] << 8) % 640, y = data[2] * 400 / 256;
  static const std::string path = "/tmp/fuzz_media_" + std::to_string(::getpid()) + extension;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(data + 3, 1, size - 3, f);
  std::fclose(f);
  loader(path, x, y);
}

}  // namespace fuzz_media
