// The language of the server's own pages: Japanese, the students' language, unless the browser
// asks for English before Japanese (its Accept-Language header).
#pragma once
#include <string>
#include <string_view>

namespace pavoweb {

enum class Language { kJapanese, kEnglish };

// English when the header gives English ("en", "en-US" ...) a higher weight than Japanese, or
// the same weight and names it first; Japanese otherwise, and when neither is named.
Language PageLanguage(std::string_view acceptLanguage);

// A text of the server in both languages.
struct Words {
  std::string ja, en;
  const std::string& In(Language language) const {
    return language == Language::kEnglish ? en : ja;
  }
};

}  // namespace pavoweb
