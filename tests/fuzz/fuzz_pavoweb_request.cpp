// Fuzzes the web server's reading of a request: the input is the bytes of a connection, read
// under the server's limits; a request that is read is then judged as the server judges it
// (its host, its token in the address or the cookie, the Origin of a WebSocket, the address a
// proxy forwards, the path). A judgement that lets in what it should not stops the run.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "tools/pavoweb/access.h"
#include "tools/pavoweb/server.h"

namespace {

using namespace pavoweb;

constexpr std::string_view kToken = "sesame12345";

void Judge(const Request& request) {
  std::string_view host = request[http::field::host], cookie = request[http::field::cookie];
  std::string_view origin = request[http::field::origin], target = request.target();
  const std::vector<std::string> names = {"192.168.1.5", "localhost", "drill.school.example"};
  if (HostAccepted(host, names)) {
    std::string name = HostName(host);
    if (std::find(names.begin(), names.end(), name) == names.end()) std::abort();
    if (host.size() < name.size()) std::abort();
  }
  if (TokenAccepted(kToken, target, cookie) && QueryValue(target, "token") != kToken &&
      CookieValue(cookie, kTokenCookie) != kToken)
    std::abort();
  if (!origin.empty() && OriginAccepted(origin, host) &&
      (host.empty() || origin.substr(origin.size() - std::min(origin.size(), host.size())) != host))
    std::abort();
  std::string forwarded = ForwardedAddress(request["X-Forwarded-For"]);
  if (forwarded.find_first_of(" ,") != std::string::npos) std::abort();
  ForwardedHttps(request["X-Forwarded-Proto"]);
  if (TargetPath(target).find('?') != std::string_view::npos) std::abort();
  websocket::is_upgrade(request);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  beast::flat_buffer buffer;
  auto bytes = net::buffer(data, size);
  // Requests one after the other, as on a kept-alive connection.
  while (bytes.size() > 0) {
    http::request_parser<http::string_body> parser;
    LimitRequest(parser);
    parser.eager(true);
    beast::error_code ec;
    while (!ec && !parser.is_done()) {
      size_t used = bytes.size() == 0 ? 0 : parser.put(bytes, ec);
      bytes += used;
      if (ec == http::error::need_more) ec = {};
      if (!ec && used == 0) {  // the connection ends here
        parser.put_eof(ec);
        break;
      }
    }
    if (ec || !parser.is_done()) return 0;
    Judge(parser.get());
    if (!parser.get().keep_alive()) return 0;
  }
  return 0;
}
