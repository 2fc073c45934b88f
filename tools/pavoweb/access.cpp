/*
 * Compares what a request carries with what the server expects, keeping no state between calls.
 * TokenAccepted draws its candidates from the target and the Cookie header through QueryValue and
 * CookieValue, which share one list parser, and compares them with SameSecret. OriginAccepted
 * stands apart and needs only the two header values.
 */
#include "tools/pavoweb/access.h"

namespace pavoweb {

bool SameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Differing bits gather here over the whole length; volatile keeps the compiler from leaving the
  // loop early.
  volatile unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i)
    difference = difference | static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

std::string_view TargetPath(std::string_view target) {
  return target.substr(0, target.find('?'));
}

// The value after "name=" in a list of "name=value" items separated by the separator.
std::string ValueInList(std::string_view list, std::string_view name, char separator) {
  while (!list.empty()) {
    size_t end = list.find(separator);
    std::string_view item = list.substr(0, end);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    // The equals sign must follow the name directly, so "token" does not match "token2=x"; the
    // size test keeps that index inside the item.
    if (item.size() > name.size() && item.substr(0, name.size()) == name && item[name.size()] == '=')
      return std::string(item.substr(name.size() + 1));
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return "";
}

std::string QueryValue(std::string_view target, std::string_view name) {
  size_t q = target.find('?');
  if (q == std::string_view::npos) return "";
  return ValueInList(target.substr(q + 1), name, '&');
}

std::string CookieValue(std::string_view header, std::string_view name) {
  return ValueInList(header, name, ';');
}

bool TokenAccepted(std::string_view expected, std::string_view target, std::string_view cookieHeader) {
  if (expected.empty()) return true;
  // Both are compared, whatever the first gives, so the time tells nothing about either.
  bool inQuery = SameSecret(QueryValue(target, "token"), expected);
  bool inCookie = SameSecret(CookieValue(cookieHeader, kTokenCookie), expected);
  return inQuery || inCookie;
}

bool OriginAccepted(std::string_view origin, std::string_view host) {
  if (origin.empty()) return true;
  constexpr std::string_view kScheme = "http://";
  return origin.size() == kScheme.size() + host.size() && origin.substr(0, kScheme.size()) == kScheme &&
         origin.substr(kScheme.size()) == host;
}

}  // namespace pavoweb
