// Fuzzes the .mag loader: any bytes as the file, drawn anywhere on the plane.
#include "media/picture_loaders.h"
#include "tests/fuzz/fuzz_media_picture_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_media::RunLoader(data, size, ".mag", media::PicLoadMag);
  return 0;
}
