// Pieces of the sign-in and console pages: answers with the server's safety headers, HTML
// escaping, a page in Japanese, and the fields of a posted form (URL-encoded, or multipart with
// an uploaded file).
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tools/pavoreport/report_text.h"
#include "tools/pavoweb/net.h"

namespace pavoweb {

using Response = http::response<http::string_body>;

// An answer with the headers every answer of the server carries (no caching, no sniffing, no
// framing, scripts and styles from the server alone).
Response Answer(
    const Request& request, http::status status, std::string_view contentType, std::string body);
// A page of the class at basePath (where its style sheet accounts.css is): <title> and <h1> the
// title, then the body (HTML).
Response PageAnswer(const Request& request, http::status status, const std::string& basePath,
    const std::string& title, const std::string& bodyHtml);
// 303 See Other to a path of this server.
Response RedirectAnswer(const Request& request, const std::string& location);
// A file to save: Content-Disposition attachment with the (ASCII) file name.
Response DownloadAnswer(const Request& request, std::string_view contentType,
    const std::string& fileName, std::string body);

// The class report's escaping serves the server's own pages too.
using report::HtmlEscaped;
// "%XX" and "+" decoded; none for a broken "%".
std::optional<std::string> UrlDecoded(std::string_view text);
// Percent-encoding of everything but letters, digits and "-_.~" (for a query value).
std::string UrlEncoded(std::string_view text);

// A cookie header value: NAME=VALUE; Path=PATH; HttpOnly; SameSite=Strict, with Max-Age when
// seconds is given (0 removes the cookie).
std::string CookieSetting(std::string_view name, std::string_view value, std::string_view path,
    std::optional<long> seconds);

using FormFields = std::map<std::string, std::string>;

// The fields of a posted form: application/x-www-form-urlencoded ("a=1&b=%E3%81%82"), or
// multipart/form-data, where an uploaded file's field holds the file's bytes. None for a body of
// another type or one that is malformed.
std::optional<FormFields> PostedForm(const Request& request);

}  // namespace pavoweb
