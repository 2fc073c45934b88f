#include "textfile/plain_text.h"

#include <memory>

#include "platform/dos.h"
#include "platform/whole_file.h"
#include "text/sjis.h"
#include "text/utf8.h"

namespace cai {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kDosEndOfFile = '\x1A';

// A stream over a copy of the bytes, at their start; the copy is freed when the stream is closed.
// The buffer has a byte more than the text: a stream opened for writing keeps its last byte for
// a terminating zero.
std::FILE* MemoryStream(const std::string& bytes) {
  std::FILE* stream = fmemopen(nullptr, bytes.size() + 1, "w+");
  if (!stream) return nullptr;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    std::fclose(stream);
    return nullptr;
  }
  std::rewind(stream);
  return stream;
}

}  // namespace

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  return bytes;
}

TextEncoding EncodingOf(std::string_view bytes) {
  if (!text::LooksLikeUtf8(bytes)) return TextEncoding::kShiftJis;
  std::string unused;
  return text::Utf8ToSjis(bytes, unused) ? TextEncoding::kUtf8 : TextEncoding::kUtf8WithoutShiftJis;
}

std::string PlainTextAsShiftJis(std::string_view fileBytes) {
  std::string_view content = WithoutByteOrderMark(fileBytes);
  while (content.ends_with(kDosEndOfFile)) content.remove_suffix(1);
  std::string sjis;
  if (EncodingOf(content) == TextEncoding::kUtf8)
    text::Utf8ToSjis(content, sjis);
  else
    sjis = std::string(content);
  if (!sjis.empty() && sjis.back() != '\n' && sjis.back() != '\r') sjis += "\r\n";
  return sjis;
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(dos::Open(path, "rb"), &std::fclose);
  if (!file) return std::nullopt;
  return pf::ReadToEnd(file.get());
}

std::FILE* OpenPlainText(const std::string& path) {
  const std::optional<std::string> bytes = ReadFileBytes(path);
  return bytes ? MemoryStream(PlainTextAsShiftJis(*bytes)) : nullptr;
}

}  // namespace cai
