#include "tools/pavoweb/language.h"

#include <cctype>
#include <charconv>

#include "tools/pavoweb/access.h"

namespace pavoweb {
namespace {

// The weight of one item of the header ("en-US;q=0.8" gives 800), in thousandths; a weight
// that cannot be read counts as 0.
int Weight(std::string_view parameters) {
  parameters = Trimmed(parameters);
  if (parameters.empty()) return 1000;
  if (parameters.substr(0, 2) != "q=" && parameters.substr(0, 2) != "Q=") return 0;
  std::string_view number = parameters.substr(2);
  int whole = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), whole);
  if (ec != std::errc() || whole > 1) return 0;
  int thousandths = whole * 1000, digit = 100;
  if (end != number.data() + number.size() && *end == '.') {
    for (++end;
         end != number.data() + number.size() && std::isdigit(static_cast<unsigned char>(*end));
         ++end) {
      thousandths += (*end - '0') * digit;
      digit /= 10;
    }
  }
  return end == number.data() + number.size() && thousandths <= 1000 ? thousandths : 0;
}

bool PrimaryIs(std::string_view tag, std::string_view language) {
  if (tag.size() < language.size()) return false;
  for (size_t i = 0; i < language.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tag[i])) != language[i]) return false;
  return tag.size() == language.size() || tag[language.size()] == '-';
}

}  // namespace

Language PageLanguage(std::string_view header) {
  int japanese = 0, english = 0;
  bool englishFirst = false;
  while (!header.empty()) {
    size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    size_t semicolon = item.find(';');
    std::string_view tag = Trimmed(item.substr(0, semicolon));
    int weight = semicolon == std::string_view::npos ? 1000 : Weight(item.substr(semicolon + 1));
    if (PrimaryIs(tag, "ja") && weight > japanese) {
      japanese = weight;
    } else if (PrimaryIs(tag, "en") && weight > english) {
      englishFirst = englishFirst || japanese == 0;
      english = weight;
    }
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  bool useEnglish = english > japanese || (english > 0 && english == japanese && englishFirst);
  return useEnglish ? Language::kEnglish : Language::kJapanese;
}

}  // namespace pavoweb
