// Who may use the server: the token (when one is set) from the page's address or the cookie
// the page was given, compared in constant time; requests only for a host name the server goes
// by (against DNS rebinding); WebSocket connections only from pages the server itself served
// (the Origin names the same host as the request); and the client's address and scheme as a
// trusted reverse proxy forwards them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address.hpp>

namespace pavoweb {

// Equal strings, in a time that depends only on their lengths.
bool SameSecret(std::string_view a, std::string_view b);

// An address as a browser writes it: an IPv4 client of a server that listens on IPv6 as its
// IPv4 address, not as ::ffff:a.b.c.d.
std::string AddressText(const boost::asio::ip::address& address);

// The text without the spaces and tabs around it, as they stand around header values.
std::string_view Trimmed(std::string_view text);

// The value of a query parameter of a request target ("/path?a=1&b=2"); empty when absent.
std::string QueryValue(std::string_view target, std::string_view name);
// The path of a request target, without the query.
std::string_view TargetPath(std::string_view target);
// The value of a cookie in a Cookie header ("a=1; b=2"); empty when absent.
std::string CookieValue(std::string_view header, std::string_view name);

// Where a request comes from.
struct Client {
  std::string address;  // the client's IP address (forwarded by the trusted proxy, if so)
  std::string local;    // the server's own address the connection reached
  bool https = false;   // TLS to the server, or to the trusted proxy in front of it
};

inline constexpr std::string_view kTokenCookie = "pavoweb_token";

// True when no token is set, or the request carries it in its query or its cookie.
bool TokenAccepted(
    std::string_view expected, std::string_view target, std::string_view cookieHeader);

// True when the Origin header is absent (not a browser's script) or names the host of the Host
// header: "http://" + host, or "https://" + host (the page served through TLS, the server's own
// or a reverse proxy's in front of it).
bool OriginAccepted(std::string_view origin, std::string_view host);

// The name of a Host header without its port ("[::1]:8098" gives "::1", "Example.org" gives
// "example.org"); empty when the header is no host name or address with an optional port.
std::string HostName(std::string_view hostHeader);

// True when the Host header names one of the names (lower case; IPv6 addresses without
// brackets), whatever its port.
bool HostAccepted(std::string_view hostHeader, const std::vector<std::string>& names);

// The client's address as the proxy that sent the request saw it: the last address of the
// X-Forwarded-For header (the one the proxy added); empty when there is none or it is no IP
// address.
std::string ForwardedAddress(std::string_view forwardedFor);

// True when X-Forwarded-Proto says the client spoke https to the proxy.
bool ForwardedHttps(std::string_view forwardedProto);

}  // namespace pavoweb
