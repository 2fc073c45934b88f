// Who may use the server: the token (when one is set) from the page's address or the cookie
// the page was given, compared in constant time; and WebSocket connections only from pages the
// server itself served (the Origin names the same host as the request).
#pragma once
#include <string>
#include <string_view>

namespace pavoweb {

// Equal strings, in a time that depends only on their lengths.
bool SameSecret(std::string_view a, std::string_view b);

// The value of a query parameter of a request target ("/path?a=1&b=2"); empty when absent.
std::string QueryValue(std::string_view target, std::string_view name);
// The path of a request target, without the query.
std::string_view TargetPath(std::string_view target);
// The value of a cookie in a Cookie header ("a=1; b=2"); empty when absent.
std::string CookieValue(std::string_view header, std::string_view name);

inline constexpr std::string_view kTokenCookie = "pavoweb_token";

// True when no token is set, or the request carries it in its query or its cookie.
bool TokenAccepted(std::string_view expected, std::string_view target, std::string_view cookieHeader);

// True when the Origin header is absent (not a browser's script) or names the host of the Host
// header: "http://" + host.
bool OriginAccepted(std::string_view origin, std::string_view host);

}  // namespace pavoweb
