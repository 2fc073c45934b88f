#include "tools/pavoweb/web_forms.h"

#include <cctype>

namespace pavoweb {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::optional<FormFields> UrlEncodedForm(std::string_view body) {
  FormFields fields;
  while (!body.empty()) {
    size_t end = body.find('&');
    std::string_view item = body.substr(0, end);
    size_t equals = item.find('=');
    auto name = UrlDecoded(item.substr(0, equals));
    auto value = UrlDecoded(equals == std::string_view::npos ? "" : item.substr(equals + 1));
    if (!name || !value) return std::nullopt;
    if (!name->empty()) fields[*name] = *value;
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return fields;
}

// The value of a parameter in a header value ('multipart/form-data; boundary=X', 'form-data;
// name="csv"; filename="a.csv"'), quotes taken off.
std::string HeaderParameter(std::string_view header, std::string_view name) {
  const std::string key = std::string(name) + "=";
  size_t at = 0;
  while ((at = header.find(key, at)) != std::string_view::npos) {
    if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';') break;
    at += key.size();
  }
  if (at == std::string_view::npos) return "";
  std::string_view value = header.substr(at + key.size());
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    return std::string(value.substr(0, value.find('"')));
  }
  return std::string(value.substr(0, value.find(';')));
}

// multipart/form-data (RFC 7578): parts between "--BOUNDARY" lines, each with its headers, an
// empty line and its bytes, the last boundary followed by "--".
std::optional<FormFields> MultipartForm(std::string_view body, const std::string& boundary) {
  if (boundary.empty() || boundary.size() > 70) return std::nullopt;
  const std::string delimiter = "--" + boundary;
  FormFields fields;
  size_t at = body.find(delimiter);
  if (at != 0) return std::nullopt;
  for (;;) {
    at += delimiter.size();
    if (body.substr(at, 2) == "--") return fields;
    if (body.substr(at, 2) != "\r\n") return std::nullopt;
    const size_t headersEnd = body.find("\r\n\r\n", at);
    const size_t next = body.find("\r\n" + delimiter, at);
    if (headersEnd == std::string_view::npos || next == std::string_view::npos || headersEnd > next)
      return std::nullopt;
    std::string_view headers = body.substr(at + 2, headersEnd - at - 2);
    std::string name = HeaderParameter(headers, "name");
    if (!name.empty())
      fields[name] = std::string(body.substr(headersEnd + 4, next - headersEnd - 4));
    at = next + 2;
  }
}

}  // namespace

std::optional<std::string> UrlDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] != '%') {
      out += text[i];
    } else {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return out;
}

Response Answer(
    const Request& request, http::status status, std::string_view contentType, std::string body) {
  Response r{status, request.version()};
  r.set(http::field::server, "pavoweb");
  r.set(http::field::content_type, contentType);
  r.set(http::field::cache_control, "no-store");
  r.set("X-Content-Type-Options", "nosniff");
  r.set("Referrer-Policy", "no-referrer");
  r.set(
      "Content-Security-Policy", "default-src 'self'; connect-src 'self'; frame-ancestors 'none'");
  r.keep_alive(request.keep_alive());
  r.body() = std::move(body);
  r.prepare_payload();
  if (request.method() == http::verb::head) r.body().clear();
  return r;
}

Response PageAnswer(const Request& request, http::status status, const std::string& basePath,
    const std::string& title, const std::string& bodyHtml) {
  return Answer(request, status, "text/html; charset=utf-8",
      "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<link rel=\"stylesheet\" href=\"" +
          HtmlEscaped(basePath) +
          "accounts.css\">"
          "<title>" +
          HtmlEscaped(title) + "</title></head>\n<body><h1>" + HtmlEscaped(title) + "</h1>\n" +
          bodyHtml + "</body></html>\n");
}

Response RedirectAnswer(const Request& request, const std::string& location) {
  Response r = Answer(request, http::status::see_other, "text/plain; charset=utf-8", "");
  r.set(http::field::location, location);
  return r;
}

Response DownloadAnswer(const Request& request, std::string_view contentType,
    const std::string& fileName, std::string body) {
  Response r = Answer(request, http::status::ok, contentType, std::move(body));
  r.set(http::field::content_disposition, "attachment; filename=\"" + fileName + "\"");
  return r;
}

std::string UrlEncoded(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string CookieSetting(std::string_view name, std::string_view value, std::string_view path,
    std::optional<long> seconds) {
  std::string cookie = std::string(name) + "=" + std::string(value) +
                       "; Path=" + std::string(path) + "; HttpOnly; SameSite=Strict";
  if (seconds) cookie += "; Max-Age=" + std::to_string(*seconds);
  return cookie;
}

std::optional<FormFields> PostedForm(const Request& request) {
  std::string_view type = request[http::field::content_type];
  std::string_view kind = type.substr(0, type.find(';'));
  if (kind == "application/x-www-form-urlencoded") return UrlEncodedForm(request.body());
  if (kind == "multipart/form-data")
    return MultipartForm(request.body(), HeaderParameter(type, "boundary"));
  return std::nullopt;
}

}  // namespace pavoweb
