#include "tools/pavoweb/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <boost/asio/ip/address.hpp>

#include "platform/command_options.h"
#include "tools/pavoweb/access.h"

namespace pavoweb {

const char* const kUsage =
    "usage: pavoweb [--listen ADDR:PORT] [--host NAME]... [--token TOKEN] [--max-sessions N]\n"
    "               [--tls-cert FILE --tls-key FILE] [--trusted-proxy ADDR] [--accounts FILE]\n"
    "               [-cN] DIR\n"
    "       pavoweb --config FILE\n"
    "       pavoweb passwd DIR   sets the teacher's password (read from the terminal or stdin)\n"
    "       pavoweb passwd --config FILE PATH   the same for the class at PATH of the file\n"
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
    "  -cN                 each drill program reads PAVOCAIN.CFG\n"
    "  --config FILE       one server for a school (installed: /etc/pavo/pavoweb.conf): the\n"
    "                      settings and any number of classes, each at a path /NAME/ of its\n"
    "                      own with its own course folder, class list and teacher's password.\n"
    "                      TOML; its keys are the options' names (hosts = [...] for --host),\n"
    "                      then one [[class]] table each: path, courses, and optionally\n"
    "                      accounts, teacher-password, drill-config (N of -cN). A mistake is\n"
    "                      named with its line and the server does not start (status 2)\n";

namespace {

// The whole text must be a number: "8098x" stops at the x, short of the end, and fails, as does an
// empty text. The value may already be overwritten when the range check fails, so it means nothing
// after false.
bool ParseNumber(const std::string& text, int low, int high, int& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

bool ParseListen(const std::string& text, Options& o) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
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

// How a value option's value goes into the options; false with the message in error.
using TakeValue = bool (*)(const std::string& value, Options& o, std::string& error);

struct ValueOption {
  const char* name;
  TakeValue take;
};

bool Refuse(std::string& error, const std::string& message) {
  error = message;
  return false;
}

// Every option with a value, in the order of the usage text.
const ValueOption kValueOptions[] = {
    {"--listen",
        [](const std::string& v, Options& o, std::string& error) {
          return ParseListen(v, o) ||
                 Refuse(error, "--listen wants ADDR:PORT, e.g. 0.0.0.0:8098, not \"" + v + "\"");
        }},
    {"--host",
        [](const std::string& v, Options& o, std::string& error) {
          std::string name = HostName(v);
          if (name.empty() || v.find(':') != std::string::npos)
            return Refuse(error,
                "--host wants a host name without a port, e.g. drill.school.example, not \"" + v +
                    "\"");
          o.hosts.push_back(name);
          return true;
        }},
    {"--token",
        [](const std::string& v, Options& o, std::string& error) {
          if (!TokenCharacters(v))
            return Refuse(error, "--token wants 8 to 128 letters, digits, '-', '_', '.' or '~'");
          o.token = v;
          return true;
        }},
    {"--max-sessions",
        [](const std::string& v, Options& o, std::string& error) {
          return ParseNumber(v, 1, 1000, o.maxSessions) ||
                 Refuse(error, "--max-sessions wants a number from 1 to 1000, not \"" + v + "\"");
        }},
    {"--tls-cert",
        [](const std::string& v, Options& o, std::string&) {
          o.tlsCert = v;
          return true;
        }},
    {"--tls-key",
        [](const std::string& v, Options& o, std::string&) {
          o.tlsKey = v;
          return true;
        }},
    {"--trusted-proxy",
        [](const std::string& v, Options& o, std::string& error) {
          boost::system::error_code ec;
          auto address = boost::asio::ip::make_address(v, ec);
          if (ec)
            return Refuse(error, "--trusted-proxy wants the proxy's IP address, not \"" + v + "\"");
          o.trustedProxy = AddressText(address);
          return true;
        }},
    {"--accounts",
        [](const std::string& v, Options& o, std::string&) {
          o.accountsFile = v;
          return true;
        }},
    {"--config",
        [](const std::string& v, Options& o, std::string&) {
          o.configFile = v;
          return true;
        }},
};

std::vector<pf::OptionSpec> OptionTable() {
  std::vector<pf::OptionSpec> table = {{"--help"}, {"-h"}, {"-c", pf::OptionKind::kConfigChar}};
  for (const ValueOption& option : kValueOptions)
    table.push_back({option.name, pf::OptionKind::kValue});
  return table;
}

// One argument as split, taken into the options; false with the message in error.
bool Take(const pf::GivenArgument& a, Options& o, std::string& error) {
  if (a.name == "-c") {
    o.configNumber = a.value;
    return true;
  }
  if (a.name.empty()) {
    if (!o.courseDir.empty()) return Refuse(error, "only one course directory, please");
    o.courseDir = a.value;
    return true;
  }
  for (const ValueOption& option : kValueOptions)
    if (a.name == option.name) return option.take(a.value, o, error);
  return true;
}

}  // namespace

bool TakeOptionValue(
    const std::string& option, const std::string& value, Options& o, std::string& error) {
  for (const ValueOption& known : kValueOptions)
    if (option == known.name) return known.take(value, o, error);
  return false;
}

bool ParseOptions(
    const std::vector<std::string>& args, Options& o, bool& help, std::string& error) {
  help = false;
  std::vector<pf::GivenArgument> given;
  if (auto refusal = pf::SplitCommandLine(args, OptionTable(), given))
    return Refuse(error, *refusal);
  for (const pf::GivenArgument& a : given) {
    if (a.name == "--help" || a.name == "-h") {
      help = true;
      return true;
    }
    if (!Take(a, o, error)) return false;
  }
  if (!o.configFile.empty() && args.size() != 2)
    return Refuse(error, "--config FILE goes alone: the file holds every other setting");
  if (o.courseDir.empty() && o.configFile.empty()) {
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
