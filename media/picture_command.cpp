#include "media/picture_command.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>

#include "media/command_line.h"
#include "media/picture_loaders.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/sjis.h"

namespace media {
namespace {

using Loader = int (*)(const std::string&, int, int);

// The loader for the extension (from the first '.', compared over four characters without regard
// to case), or null.
Loader LoaderFor(const char* extension) {
  static const struct {
    const char* extension;
    Loader loader;
  } kLoaders[] = {{".pck", PicLoadPck}, {".krc", PicLoadKrc}, {".mag", PicLoadMag}};
  for (const auto& entry : kLoaders)
    if (strncasecmp(extension, entry.extension, 4) == 0) return entry.loader;
  return nullptr;
}

PicResult Refused(const char* utf8Message, bool temporary) {
  return PicResult{false, pf::Sjis(utf8Message), temporary};
}

// The file a relative name stands for when the current directory is pictureDirectory.
std::string PicturePath(const std::string& name, const std::string& pictureDirectory) {
  // HostPath runs first so that a leading backslash also counts as absolute; such a name is left
  // as it is.
  if (pictureDirectory.empty() || dos::HostPath(name).starts_with('/')) return name;
  return dos::JoinPath(pictureDirectory, name);
}

}  // namespace

PicResult PicShow(cai::Fread& reader, const std::string& pictureDirectory) {
  const int count = reader.Split(kCommandSeparators);
  const bool temporary = count == 4;
  if (count != 4 && count != 5) return Refused("パラメータの数は３または４です\n", temporary);

  const long x = std::strtol(reader.Token(1), nullptr, 10);
  const long y = std::strtol(reader.Token(2), nullptr, 10);
  if (x < 0 || x >= pf::kGraphWidth) return Refused("Ｘは、０から６３９の範囲です\n", temporary);
  if (y < 0 || y >= pf::kGraphHeight) return Refused("Ｙは、０から３９９の範囲です\n", temporary);

  const std::string fileName = reader.Token(3);
  const size_t dot = fileName.find('.');
  if (dot == std::string::npos)
    return Refused("ファイル名に拡張子が指定されていません\n", temporary);
  const Loader loader = LoaderFor(fileName.c_str() + dot);
  if (!loader) return Refused("無効な拡張子です\n", temporary);
  if (loader(PicturePath(fileName, pictureDirectory), static_cast<int>(x), static_cast<int>(y)) !=
      0)
    return Refused("ファイルがありません\n", temporary);

  pf::CurrentMachine().graphics.shown = true;
  return PicResult{true, "", temporary};
}

}  // namespace media
