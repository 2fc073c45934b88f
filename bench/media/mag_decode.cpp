// Time to decode a full-screen 640 x 400 MAG picture onto the graphics plane, for a picture of
// noise (every unit from the pixel data) and one of smooth bands (mostly copies).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "media/picture_loaders.h"
#include "platform/frontend/headless.h"
#include "platform/platform.h"
#include "tools/pictool/mag_encoder.h"

namespace {

std::string WriteMag(const char* name, const pictool::IndexedImage& image) {
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  const std::vector<uint8_t> bytes = pictool::EncodeMag(image);
  std::ofstream(path, std::ios::binary)
      .write(
          reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

pictool::IndexedImage Noise() {
  pictool::IndexedImage image(640, 400);
  std::mt19937 random(1);
  // The 16 colours in random order leave few repeats to copy. The fixed seed gives the same
  // picture in every run.
  for (auto& p : image.pixels) p = static_cast<uint8_t>(random() % 16);
  return image;
}

pictool::IndexedImage Bands() {
  pictool::IndexedImage image(640, 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) image.At(x, y) = static_cast<uint8_t>((x / 40 + y / 25) % 16);
  return image;
}

void Decode(benchmark::State& state, const std::string& path) {
  for (auto _ : state) benchmark::DoNotOptimize(media::PicLoadMag(path, 0, 0));
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BmMagDecodeNoise(benchmark::State& state) {
  static const std::string path = WriteMag("bench_mag_noise.mag", Noise());
  Decode(state, path);
}
void BmMagDecodeBands(benchmark::State& state) {
  static const std::string path = WriteMag("bench_mag_bands.mag", Bands());
  Decode(state, path);
}
BENCHMARK(BmMagDecodeNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BmMagDecodeBands)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The platform is started before any benchmark runs, because the pictures are decoded onto its
  // graphics plane, and stopped after the last one. Headless, it needs no display.
  pf::StartWith(pf::MakeHeadless(pf::StringLines(""), {}));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  pf::Stop();
  return 0;
}
