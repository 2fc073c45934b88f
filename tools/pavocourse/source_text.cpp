#include "tools/pavocourse/source_text.h"

#include "platform/sjis.h"
#include "textfile/fread.h"
#include "textfile/plain_text.h"

namespace course_tool {
namespace {

std::vector<std::string_view> SplitAtLf(std::string_view bytes) {
  std::vector<std::string_view> lines;
  // "a", LF, "b" gives two lines with or without a final LF, as the loop stops when nothing is
  // left; empty input gives none.
  while (!bytes.empty()) {
    size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

// Shift-JIS form of one line, or an issue.
bool ConvertLine(
    std::string_view line, bool utf8, int number, std::string& sjis, std::vector<Issue>& issues) {
  if (line.find('\r') != std::string_view::npos) {
    issues.push_back({number, "a carriage return stands inside the line"});
    return false;
  }
  if (line.find('\0') != std::string_view::npos) {
    issues.push_back({number, "the line holds a zero byte"});
    return false;
  }
  if (!utf8) {
    sjis = std::string(line);
  } else if (!pf::Utf8ToSjis(line, sjis)) {
    issues.push_back({number, "the line holds a character that has no Shift-JIS code"});
    return false;
  }
  if (sjis.size() > static_cast<size_t>(cai::Fread::kMaxLineBytes)) {
    issues.push_back(
        {number, std::string(cai::Fread::kLineTooLongMessage) + " (the line is " +
                     std::to_string(sjis.size()) + " bytes long in Shift-JIS; at most " +
                     std::to_string(cai::Fread::kMaxLineBytes) + " are allowed)"});
    return false;
  }
  return true;
}

}  // namespace

SourceText DecodeSource(std::string_view bytes) {
  SourceText text;
  bytes = cai::WithoutByteOrderMark(bytes);
  // A UTF-8 source with a character that Shift-JIS lacks is named line by line, not garbled.
  text.wasUtf8 = cai::EncodingOf(bytes) != cai::TextEncoding::kShiftJis;
  int number = 0;
  for (std::string_view line : SplitAtLf(bytes)) {
    std::string sjis;
    if (ConvertLine(line, text.wasUtf8, ++number, sjis, text.issues))
      text.lines.push_back(sjis);
    else
      text.lines.emplace_back();
  }
  return text;
}

std::string JoinWithCrLf(const std::vector<std::string>& sjisLines) {
  std::string joined;
  for (const auto& line : sjisLines) joined += line + "\r\n";
  return joined;
}

std::string ToUtf8Lines(std::string_view sjisText) {
  std::string out;
  while (!sjisText.empty()) {
    const size_t cr = sjisText.find('\r');
    out += pf::SjisToUtf8(sjisText.substr(0, cr));
    if (cr == std::string_view::npos) break;
    out += '\n';
    // The min covers text ending in a bare CR, where cr + 2 lies past the end and remove_prefix
    // must not go.
    sjisText.remove_prefix(std::min(cr + 2, sjisText.size()));
  }
  return out;
}

}  // namespace course_tool
