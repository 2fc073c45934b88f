#include "tools/pavoweb/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <boost/asio/ip/address.hpp>

#include "tools/pavoweb/access.h"

namespace pavoweb {

const char* const kUsage =
    "usage: pavoweb [--listen ADDR:PORT] [--host NAME]... [--token TOKEN] [--max-sessions N]\n"
    "               [--tls-cert FILE --tls-key FILE] [--trusted-proxy ADDR] [--accounts FILE]\n"
    "               [-cN] DIR\n"
    "       pavoweb passwd DIR   sets the teacher's password (read from the terminal or stdin)\n"
    "Serves the drill program on the courses in DIR to web browsers: every browser that opens\n"
    "the page gets a drill program of its own.\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8098, this machine only;\n"
    "                      0.0.0.0:8098 for every network of the machine)\n"
    "  --host NAME         a name the server is reached by (repeatable); requests for any\n"
    "                      name other than these, the listen address and localhost get 421\n"
    "  --token TOKEN       the page must be opened as http://ADDR:PORT/?token=TOKEN\n"
    "                      (letters, digits, '-', '_', '.', '~'; 8 to 128 of them)\n"
    "  --max-sessions N    at most N drill programs at once (default 40)\n"
    "  --tls-cert FILE     HTTPS with this certificate chain (PEM) and the key of\n"
    "  --tls-key FILE      --tls-key (PEM); plain HTTP on the port is then sent to https://\n"
    "  --trusted-proxy ADDR  the reverse proxy at ADDR tells the client's address and\n"
    "                      scheme (X-Forwarded-For, X-Forwarded-Proto); nobody else does\n"
    "  --accounts FILE     the class list (CSV: 氏名, パスコード); students sign in with\n"
    "                      their name and passcode (default DIR/STUDENTS.CSV when it exists;\n"
    "                      without one any student can act as any other)\n"
    "  -cN                 each drill program reads PAVOCAIN.CFG\n";

namespace {

bool ParseNumber(const std::string& text, int low, int high, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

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

bool TokenCharacters(const std::string& token) {
  return token.size() >= 8 && token.size() <= 128 &&
         std::all_of(token.begin(), token.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
         });
}

// A value option's value taken into the options; false with the message in error.
bool TakeValue(const std::string& option, const std::string& v, Options& o, std::string& error) {
  if (option == "--listen" && !ParseListen(v, o)) {
    error = "--listen wants ADDR:PORT, e.g. 0.0.0.0:8098, not \"" + v + "\"";
  } else if (option == "--token") {
    if (TokenCharacters(v))
      o.token = v;
    else
      error = "--token wants 8 to 128 letters, digits, '-', '_', '.' or '~'";
  } else if (option == "--max-sessions" && !ParseNumber(v, 1, 1000, o.maxSessions)) {
    error = "--max-sessions wants a number from 1 to 1000, not \"" + v + "\"";
  } else if (option == "--host") {
    std::string name = HostName(v);
    if (name.empty() || v.find(':') != std::string::npos)
      error = "--host wants a host name without a port, e.g. drill.school.example, not \"" + v + "\"";
    else
      o.hosts.push_back(name);
  } else if (option == "--trusted-proxy") {
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(v, ec);
    if (ec)
      error = "--trusted-proxy wants the proxy's IP address, not \"" + v + "\"";
    else
      o.trustedProxy = AddressText(address);
  } else if (option == "--tls-cert") {
    o.tlsCert = v;
  } else if (option == "--tls-key") {
    o.tlsKey = v;
  } else if (option == "--accounts") {
    o.accountsFile = v;
  }
  return error.empty();
}

bool TakesValue(const std::string& a) {
  for (const char* option : {"--listen", "--token", "--max-sessions", "--host", "--trusted-proxy",
                             "--tls-cert", "--tls-key", "--accounts"})
    if (a == option) return true;
  return false;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options& o, bool& help, std::string& error) {
  help = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      help = true;
      return true;
    }
    if (TakesValue(a)) {
      if (!hasValue) {
        error = a + " needs a value";
        return false;
      }
      if (!TakeValue(a, args[++i], o, error)) return false;
      continue;
    }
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
  if (o.tlsCert.empty() != o.tlsKey.empty()) {
    error = "--tls-cert and --tls-key go together";
    return false;
  }
  return true;
}

}  // namespace pavoweb
