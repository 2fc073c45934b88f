/*
 * Reads the arguments once from left to right and stops at the first mistake, leaving a message
 * for the caller to show. Values go into the Options as they are met, so after a failure it may
 * already hold some of them. A repeated option takes its last value, while a second directory is
 * refused.
 */
#include "tools/pavoweb/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pavoweb {

const char* const kUsage =
    "usage: pavoweb [--listen ADDR:PORT] [--token TOKEN] [--max-sessions N] [-cN] DIR\n"
    "Serves the drill program on the courses in DIR to web browsers: every browser that opens\n"
    "the page gets a drill program of its own.\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8098, this machine only;\n"
    "                      0.0.0.0:8098 for every network of the machine)\n"
    "  --token TOKEN       the page must be opened as http://ADDR:PORT/?token=TOKEN\n"
    "                      (letters, digits, '-', '_', '.', '~'; 8 to 128 of them)\n"
    "  --max-sessions N    at most N drill programs at once (default 40)\n"
    "  -cN                 each drill program reads PAVOCAIN.CFG\n";

namespace {

// The whole text must be a number: "8098x" stops at the x, short of the end, and fails, as does an
// empty text. The value may already be overwritten when the range check fails, so it means nothing
// after false.
bool ParseNumber(const std::string& text, int low, int high, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// Splits at the last colon, because an IPv6 address has colons of its own: "[::1]:8098" gives the
// host "::1", without brackets, and port 8098. Whether the host is an IP address shows only in
// Server::Listen.
bool ParseListen(const std::string& text, Options& o) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int port = 0;
  if (!ParseNumber(text.substr(colon + 1), 0, 65535, port)) return false;  // 0: any free port
  o.address = host;
  o.port = static_cast<unsigned short>(port);
  return true;
}

// These characters need no escaping in a web address or in the cookie that carries the token.
bool TokenCharacters(const std::string& token) {
  return token.size() >= 8 && token.size() <= 128 &&
         std::all_of(token.begin(), token.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
         });
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& o, bool& help, std::string& error) {
  help = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    // Returns at once, so later arguments are not checked and no directory is needed.
    if (a == "--help" || a == "-h") {
      help = true;
      return true;
    }
    if (a == "--listen" || a == "--token" || a == "--max-sessions") {
      if (!hasValue) {
        error = a + " needs a value";
        return false;
      }
      const std::string& v = args[++i];
      if (a == "--listen" && !ParseListen(v, o)) {
        error = "--listen wants ADDR:PORT, e.g. 0.0.0.0:8098, not \"" + v + "\"";
        return false;
      }
      if (a == "--token") {
        if (!TokenCharacters(v)) {
          error = "--token wants 8 to 128 letters, digits, '-', '_', '.' or '~'";
          return false;
        }
        o.token = v;
      }
      if (a == "--max-sessions" && !ParseNumber(v, 1, 1000, o.maxSessions)) {
        error = "--max-sessions wants a number from 1 to 1000, not \"" + v + "\"";
        return false;
      }
      continue;
    }
    // Must come before the test for unknown options, which would refuse -cN too.
    if (a.size() == 3 && a[0] == '-' && a[1] == 'c' && std::isalnum(static_cast<unsigned char>(a[2]))) {
      o.configNumber = a.substr(2);
      continue;
    }
    if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return false;
    }
    if (!o.courseDir.empty()) {
      error = "only one course directory, please";
      return false;
    }
    o.courseDir = a;
  }
  if (o.courseDir.empty()) {
    error = "the course directory is missing";
    return false;
  }
  return true;
}

}  // namespace pavoweb
