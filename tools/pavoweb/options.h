// The command line of the web server:
//   pavoweb [--listen ADDR:PORT] [--host NAME]... [--token TOKEN] [--max-sessions N]
//           [--tls-cert FILE --tls-key FILE] [--trusted-proxy ADDR] [--accounts FILE] [-cN] DIR
#pragma once
#include <string>
#include <vector>

namespace pavoweb {

struct Options {
  std::string address = "127.0.0.1";  // only this machine unless told otherwise
  unsigned short port = 8098;
  std::string token;  // empty: no token asked
  int maxSessions = 40;
  std::string configNumber;        // N of -cN, handed to every drill program; empty: none
  std::vector<std::string> hosts;  // names of --host, lower case, beside the listen address
  std::string tlsCert, tlsKey;     // PEM files; both empty: plain HTTP
  std::string trustedProxy;        // the reverse proxy's address, normalised; empty: none
  std::string courseDir;
  std::string accountsFile;  // the class list; empty: STUDENTS.CSV in the course directory
  std::string configFile;    // --config: the classes and settings are there, not here
};

// Fills options from argv; on a mistake returns false with a message in error. --help sets
// help and returns true.
bool ParseOptions(
    const std::vector<std::string>& args, Options& options, bool& help, std::string& error);

// One option that takes a value ("--listen", "--host" ...) taken into the options; false with the
// message in error. The configuration file's settings are checked here too.
bool TakeOptionValue(
    const std::string& option, const std::string& value, Options& options, std::string& error);

extern const char* const kUsage;

}  // namespace pavoweb
