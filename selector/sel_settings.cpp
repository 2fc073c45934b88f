#include "selector/sel_settings.h"

#include <memory>

#include "platform/sjis.h"
#include "selector/sel_failure.h"
#include "selector/sel_line_reader.h"
#include "textfile/plain_text.h"

SelSettings::SelSettings() : menuTitle(SelText("ＫＬＵドリル ﾒﾆｭｰ ")) {}

int16_t SelParseNumber(std::string_view text) {
  size_t i = 0;
  // Blanks as the C conversion knows them: space, tab, line feed, vertical tab, form feed, CR.
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT16_MAX) value = INT16_MAX + 1L;  // stays out of range, never overflows
  }
  if (negative) value = -value;
  if (value > INT16_MAX) value = INT16_MAX;
  if (value < INT16_MIN) value = INT16_MIN;
  return static_cast<int16_t>(value);
}

namespace {

std::string_view ValueOf(std::string_view line) {
  return line.size() > 2 ? line.substr(2) : std::string_view();
}

// The first 27 bytes, padded with spaces; like every fixed-width field of the system it never
// ends in half a double-byte character (the top line would show a broken one).
std::string PaddedTitle(std::string_view value) { return pf::SjisFit(value, kSelMenuTitleBytes); }

void AddKeyLine(SelSettings& settings, std::string_view line) {
  const std::string quoted = "'" + std::string(line) + "'\n";
  if (static_cast<int>(settings.keyLines.size()) >= kSelMaxKeyLines)
    SelRefuse(SelText("KLUSEL.CFG のキー行が１０行を超えました") + "\n" + quoted);
  if (static_cast<int>(line.size()) > kSelMaxKeyLineBytes)
    SelRefuse(SelText("KLUSEL.CFG のキー行が８０文字を越しています") + "\n" + quoted);
  settings.keyLines.emplace_back(line);
}

}  // namespace

void SelApplyConfigLine(SelSettings& settings, std::string_view line) {
  if (line.empty()) return;  // no first byte: nothing to classify, not a key line
  switch (line[0]) {
    case '#':
      if (static_cast<int>(ValueOf(line).size()) > kSelMaxPatternBytes)
        SelRefuse(SelText("KLUSEL.CFG のファイル名パターンが８０文字を越しています") + "\n'" +
                  std::string(line) + "'\n");
      settings.setPattern = std::string(ValueOf(line));
      break;
    case '$': settings.colour = SelParseNumber(ValueOf(line)); break;
    case '%': settings.frameColour = SelParseNumber(ValueOf(line)); break;
    case '&': settings.titleColour = SelParseNumber(ValueOf(line)); break;
    case ';': break;
    case '?': settings.menuTitle = PaddedTitle(ValueOf(line)); break;
    default: AddKeyLine(settings, line); break;
  }
}

void SelReadConfig(SelSettings& settings) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      cai::OpenPlainText(settings.configPath), &std::fclose);
  if (!file) SelRefuse(settings.configPath + SelText(" がありません\n"));
  std::string line;
  while (SelReadLine(file.get(), line) >= 0) SelApplyConfigLine(settings, line);
  if (settings.keyLines.empty())
    SelRefuse(settings.configPath + SelText(" にデータが入っていません"));
}
