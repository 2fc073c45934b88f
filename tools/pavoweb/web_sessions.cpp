#include "tools/pavoweb/web_sessions.h"

#include "tools/pavoweb/class_list.h"
#include "tools/pavoweb/secret.h"

namespace pavoweb {
namespace {

constexpr size_t kForgetFrom = 1024;  // sessions before expired ones are looked for

}  // namespace

std::string WebSessions::Open(WebSession session) {
  ForgetExpired(Clock::now());
  std::string token = RandomToken();
  session.formToken = RandomToken();
  byDigest_[TokenDigest(token)] = std::move(session);
  return token;
}

std::optional<WebSession> WebSessions::Find(std::string_view token, Clock::time_point now) {
  if (token.empty()) return std::nullopt;
  auto it = byDigest_.find(TokenDigest(token));
  if (it == byDigest_.end()) return std::nullopt;
  if (it->second.expires <= now) {
    byDigest_.erase(it);
    return std::nullopt;
  }
  return it->second;
}

void WebSessions::Close(std::string_view token) { byDigest_.erase(TokenDigest(token)); }

void WebSessions::CloseStudent(std::string_view student) {
  std::erase_if(byDigest_, [&](const auto& entry) {
    return !entry.second.teacher && SameStudent(entry.second.student, student);
  });
}

void WebSessions::ForgetExpired(Clock::time_point now) {
  if (byDigest_.size() < kForgetFrom) return;
  std::erase_if(byDigest_, [&](const auto& entry) { return entry.second.expires <= now; });
}

}  // namespace pavoweb
