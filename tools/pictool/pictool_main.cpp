// pictool: makes course pictures from PNG files and turns them back into PNG.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/command_options.h"
#include "platform/frontend/headless.h"
#include "platform/platform.h"
#include "platform/program_info.h"
#include "tools/pictool/colour_mapping.h"
#include "tools/pictool/mag_encoder.h"
#include "tools/pictool/picture_decoding.h"
#include "tools/pictool/planar_encoders.h"
#include "tools/pictool/png_io.h"

namespace {

constexpr const char* kUsage =
    "usage: pictool [--8] INPUT OUTPUT\n"
    "\n"
    "Converts a picture for a course, or a course picture back to PNG:\n"
    "  INPUT.png  -> OUTPUT.pck   three bit planes, shown in the standard palette (colours 0-7)\n"
    "  INPUT.png  -> OUTPUT.krc   16 colours with the picture's palette; with --8, 8 colours in\n"
    "                             the standard palette; at most 65,535 bytes\n"
    "  INPUT.png  -> OUTPUT.mag   MAG picture, 16 colours with palette, at most 640 x 400\n"
    "  INPUT.pck|.krc|.mag -> OUTPUT.png\n"
    "The PNG may have at most 16 colours; a palette PNG keeps its colour numbers. Pictures\n"
    "without a palette take the nearest of the standard colours 0-7 for each colour.\n"
    "Exit status 0 on success, 1 on any error, 2 on a wrong command line.\n";

// Upper and lower case count as the same, so "A.PCK" is a .pck file. The length is tested first,
// as a shorter name would put the pointer before its start.
bool EndsWith(const std::string& name, const char* extension) {
  const size_t n = std::strlen(extension);
  return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, extension) == 0;
}

// Returns the exit status for errors, so callers can report and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "pictool: %s\n", message.c_str());
  return 1;
}

// Written whole or not at all: an earlier file of that name stays when this one fails.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  pf::AtomicFile out;
  return out.Open(path) &&
         std::fwrite(bytes.data(), 1, bytes.size(), out.Stream()) == bytes.size() && out.Commit();
}

// The picture in the format the output name asks for, or an error.
bool Encode(const pictool::IndexedImage& image, const std::string& output, bool eightColours,
    std::vector<uint8_t>& bytes, std::string& error) {
  using namespace pictool;
  if (EndsWith(output, ".mag")) {
    if (image.width > kMaxMagWidth || image.height > kMaxMagHeight) {
      error = "a MAG picture is at most 640 x 400";
      return false;
    }
    bytes = EncodeMag(image);
    return true;
  }
  if (image.width > kMaxPlanarSide || image.height > kMaxPlanarSide) {
    error = "a .pck or .krc picture is at most 65536 pixels wide and high";
    return false;
  }
  if (EndsWith(output, ".pck")) {
    bytes = EncodePck(ToStandardColours(image, StandardPalette()));
    return true;
  }
  if (!EndsWith(output, ".krc")) {
    error = "the output must be a .pck, .krc or .mag file";
    return false;
  }
  bytes =
      eightColours ? EncodeKrc8(ToStandardColours(image, StandardPalette())) : EncodeKrc16(image);
  if (static_cast<long long>(bytes.size()) > kMaxKrcBytes) {
    error = "the picture is too large for a .krc file (" + std::to_string(bytes.size()) +
            " bytes, at most 65,535)";
    return false;
  }
  return true;
}

// The input's name decides the direction. With .png on both sides the picture goes to Encode,
// which refuses the output name. The output of an encoding is opened only once all bytes are
// ready, so a refused picture leaves an existing file as it was.
int Convert(const std::string& input, const std::string& output, bool eightColours) {
  pictool::IndexedImage image;
  std::string error;
  if (EndsWith(input, ".png")) {
    std::vector<uint8_t> bytes;
    if (!pictool::ReadPng(input, image, error)) return Fail(input + ": " + error);
    if (!Encode(image, output, eightColours, bytes, error)) return Fail(error);
    if (!WriteBytes(output, bytes)) return Fail("cannot write " + output);
    return 0;
  }
  if (!EndsWith(output, ".png")) return Fail("one of INPUT and OUTPUT must be a .png file");
  if (!pictool::DecodePicture(input, image, error)) return Fail(error);
  if (!pictool::WritePng(output, image, error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  pf::AnswerInfoOption(argc, argv, {"pictool", kUsage});
  std::vector<pf::GivenArgument> given;
  if (auto refusal =
          pf::SplitCommandLine({argv + 1, argv + argc}, {{"--8"}, {"--help"}, {"-h"}}, given)) {
    std::fprintf(stderr, "pictool: %s\n%s", refusal->c_str(), kUsage);
    return 2;
  }
  bool eightColours = false;
  std::vector<std::string> args;
  for (const auto& [name, value] : given) {
    if (name == "--help" || name == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    eightColours = eightColours || name == "--8";
    if (name.empty()) args.push_back(value);
  }
  if (args.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // The loaders and the standard palette live on the graphics plane of a platform.
  pf::StartWith(pf::MakeHeadless(pf::StringLines(""), {}));
  const int status = Convert(args[0], args[1], eightColours);
  pf::Stop();
  return status;
}
