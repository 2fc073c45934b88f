#include "platform/whole_file.h"

#include <memory>

namespace pf {

std::optional<std::string> ReadToEnd(std::FILE* stream) {
  std::string bytes;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) bytes.append(buffer, n);
  if (std::ferror(stream)) return std::nullopt;
  return bytes;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  return ReadToEnd(file.get());
}

}  // namespace pf
