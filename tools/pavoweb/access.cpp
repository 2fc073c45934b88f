#include "tools/pavoweb/access.h"

#include <algorithm>
#include <cctype>

#include <boost/asio/ip/address.hpp>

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

std::string_view TargetPath(std::string_view target) { return target.substr(0, target.find('?')); }

// The value after "name=" in a list of "name=value" items separated by the separator.
std::string ValueInList(std::string_view list, std::string_view name, char separator) {
  while (!list.empty()) {
    size_t end = list.find(separator);
    std::string_view item = list.substr(0, end);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    if (item.size() > name.size() && item.substr(0, name.size()) == name &&
        item[name.size()] == '=')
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

bool TokenAccepted(
    std::string_view expected, std::string_view target, std::string_view cookieHeader) {
  if (expected.empty()) return true;
  // Both are compared, whatever the first gives, so the time tells nothing about either.
  bool inQuery = SameSecret(QueryValue(target, "token"), expected);
  bool inCookie = SameSecret(CookieValue(cookieHeader, kTokenCookie), expected);
  return inQuery || inCookie;
}

bool OriginAccepted(std::string_view origin, std::string_view host) {
  if (origin.empty()) return true;
  if (host.empty()) return false;
  for (std::string_view scheme : {"http://", "https://"})
    if (origin.size() == scheme.size() + host.size() && origin.substr(0, scheme.size()) == scheme &&
        origin.substr(scheme.size()) == host)
      return true;
  return false;
}

namespace {

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Letters, digits, '-' and '.': what a DNS name or an IPv4 address is made of.
bool NameCharacters(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
      [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string AddressText(const boost::asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6())
        .to_string();
  return address.to_string();
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string HostName(std::string_view header) {
  std::string_view name, port;
  if (!header.empty() && header.front() == '[') {  // an IPv6 address
    size_t close = header.find(']');
    if (close == std::string_view::npos) return "";
    name = header.substr(1, close - 1);
    std::string_view rest = header.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return "";
    port = rest.empty() ? rest : rest.substr(1);
    boost::system::error_code ec;
    boost::asio::ip::make_address_v6(std::string(name), ec);
    if (ec) return "";
  } else {
    size_t colon = header.find(':');
    name = header.substr(0, colon);
    port = colon == std::string_view::npos ? std::string_view() : header.substr(colon + 1);
    if (colon != std::string_view::npos && port.empty()) return "";
    if (!NameCharacters(name)) return "";
  }
  if (name.empty() || port.size() > 5 || !AllDigits(port)) return "";
  return Lowered(name);
}

bool HostAccepted(std::string_view header, const std::vector<std::string>& names) {
  std::string name = HostName(header);
  return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

std::string ForwardedAddress(std::string_view forwardedFor) {
  size_t comma = forwardedFor.rfind(',');
  std::string last(
      Trimmed(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1)));
  boost::system::error_code ec;
  auto address = boost::asio::ip::make_address(last, ec);
  return ec ? "" : AddressText(address);
}

bool ForwardedHttps(std::string_view forwardedProto) {
  return Lowered(Trimmed(forwardedProto)) == "https";
}

}  // namespace pavoweb
