// The web server: the page, its script and style, the font, and a WebSocket at ws that starts
// a drill program of its own for every browser, for each class at its own path ("/" for the
// one class of the command line, "/NAME/" for each class of the configuration file), with its
// sign-in and teacher's console below the same path. A path of no class is not found. One
// thread; every drill program is a child process, reaped as soon as it ends.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tools/pavoweb/class_state.h"
#include "tools/pavoweb/drill_session.h"
#include "tools/pavoweb/options.h"

namespace pavoweb {

// One class: the drill programs of its course directory, its class list and teacher's console.
struct ClassConfig {
  SessionSettings session;
  ClassSettings accounts;  // its basePath is the class's path
};

struct ServerConfig {
  Options options;  // the limits are the whole server's
  std::vector<ClassConfig> classes;
  std::map<std::string, std::string> files;  // "/index.html" ... : their contents
};

// Serves until SIGTERM, SIGINT or SIGHUP; then every browser is told, every drill program hung
// up (and killed after the grace period). Prints "listening on http://ADDR:PORT/" once ready.
// Returns the exit status (1 when it cannot listen or the class list is not usable).
int RunServer(const ServerConfig& config);

// The limits every request is read under: the size of its head and of its body.
void LimitRequest(http::request_parser<http::string_body>& parser);

}  // namespace pavoweb
