#include "selector/sel_failure.h"

#include <map>

#include "platform/sjis.h"

void SelRefuse(std::string message, bool clearScreen) {
  throw SelFailure{std::move(message), clearScreen};
}

const std::string& SelText(const char* utf8) {
  // Keyed by the literal's address: each text is converted the first time it is used.
  static std::map<const char*, std::string> converted;
  auto it = converted.find(utf8);
  if (it == converted.end()) it = converted.emplace(utf8, pf::Sjis(utf8)).first;
  return it->second;
}
