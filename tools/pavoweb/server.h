// The web server: the page, its script and style, the font, and a WebSocket at /ws that starts
// a drill program of its own for every browser. One thread; every drill program is a child
// process, reaped as soon as it ends.
#pragma once
#include <map>
#include <string>

#include "tools/pavoweb/class_state.h"
#include "tools/pavoweb/drill_session.h"
#include "tools/pavoweb/options.h"

namespace pavoweb {

struct ServerConfig {
  Options options;
  SessionSettings session;
  std::map<std::string, std::string> files;  // "/index.html" ... : their contents
  ClassSettings accounts;  // the class list and the teacher's console of the course directory
};

// Serves until SIGTERM, SIGINT or SIGHUP; then every browser is told, every drill program hung
// up (and killed after the grace period). Prints "listening on http://ADDR:PORT/" once ready.
// Returns the exit status (1 when it cannot listen or the class list is not usable).
int RunServer(const ServerConfig& config);

// The limits every request is read under: the size of its head and of its body.
void LimitRequest(http::request_parser<http::string_body>& parser);

}  // namespace pavoweb
