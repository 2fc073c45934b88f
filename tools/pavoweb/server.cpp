#include "tools/pavoweb/server.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "tools/pavoweb/access.h"
#include "tools/pavoweb/connection_count.h"
#include "tools/pavoweb/language.h"
#include "tools/pavoweb/transport.h"
#include "tools/pavoweb/web_accounts.h"
#include "tools/pavoweb/web_forms.h"

namespace pavoweb {
namespace {

// Limits of the page side: a request's head and body; the time to send the head (counted from
// the connection, or from the answer before, so an idle or slow connection cannot keep its
// place) and then the body (longer: an upload from a slow network); the connections at once from
// one address and in all (WebSockets not among them: they have their places of their own,
// --max-sessions).
constexpr size_t kMaxHeaderBytes = 8192;
constexpr size_t kMaxBodyBytes = 64 << 10;  // a class list uploaded to the teacher's console
constexpr auto kRequestDeadline = std::chrono::seconds(5);
constexpr auto kBodyDeadline = std::chrono::seconds(30);
// The time an answer has to go out, counted from its start (the time to make it is not counted:
// some answers wait, e.g. a sign-in slowed down after failures).
constexpr auto kAnswerDeadline = std::chrono::seconds(30);
constexpr int kMaxConnectionsPerAddress = 64;
constexpr int kMaxConnections = 1024;
// After a failed accept (no file descriptor left) the next is tried after this pause.
constexpr auto kAcceptPause = std::chrono::milliseconds(50);

struct Page {
  const char* contentType;
};

const std::map<std::string, Page>& ServedTypes() {
  static const std::map<std::string, Page> types = {
      {"/index.html", {"text/html; charset=utf-8"}},
      {"/pavoweb.js", {"text/javascript; charset=utf-8"}},
      {"/pavoweb.css", {"text/css; charset=utf-8"}},
      {"/font.bin", {"application/octet-stream"}},
      {"/favicon.ico", {"image/x-icon"}},
  };
  return types;
}

std::string MessagePage(Language language, const std::string& title, const std::string& text) {
  return std::string("<!DOCTYPE html>\n<html lang=\"") +
         (language == Language::kEnglish ? "en" : "ja") +
         "\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" +
         title +
         "</title></head>"
         "<body style=\"background:#000;color:#fff;font-family:sans-serif;padding:2em\">"
         "<h1>" +
         title + "</h1><p>" + text + "</p></body></html>\n";
}

class Server;

// A class as the server serves it: its settings and its accounts (the class list, who is signed
// in, the teacher's console).
struct ServedClass {
  ServedClass(net::io_context& io, const ClassConfig& c) : config(c), accounts(io, c.accounts) {}
  const std::string& Base() const { return config.accounts.basePath; }

  const ClassConfig& config;
  WebAccounts accounts;
};

// One page connection: with TLS configured, its first bytes tell a TLS handshake (made) from
// plain HTTP (answered with the way to https); then requests, one after the other.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // The server outlives every handler that runs; the session may be destroyed after it. The
  // connection has its place in the server's count under countedAs.
  HttpSession(tcp::socket socket, const std::shared_ptr<Server>& server, std::string countedAs);
  ~HttpSession();
  void Start();

 private:
  void OnDetected(beast::error_code ec, bool tls);
  void Read();
  void OnHead(beast::error_code ec);
  void OnRead(beast::error_code ec);
  void Write(http::response<http::string_body> response);
  void Close();
  Client ClientOf(const Request& request) const;

  Transport stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Server& server_;
  std::weak_ptr<Server> serverAlive_;
  std::string countedAs_;
  std::string peer_, local_;  // the addresses of the connection's two ends
  bool plainToTls_ = false;   // plain HTTP on a TLS port
};

class Server final : public SessionHost, public std::enable_shared_from_this<Server> {
 public:
  Server(net::io_context& io, const ServerConfig& config)
      : io_(io),
        config_(config),
        acceptor_(io),
        childSignal_(io, SIGCHLD),
        stopSignals_(io, SIGTERM, SIGINT, SIGHUP),
        stopTimer_(io),
        acceptPause_(io) {
    for (const ClassConfig& c : config.classes) {
      classes_.push_back(std::make_unique<ServedClass>(io, c));
      const ServedClass* served = classes_.back().get();
      classes_.back()->accounts.SetWorking([this, served] { return Working(served); });
    }
  }

  bool LoadTls(std::string& error);
  bool Listen(std::string& error);
  void Run();

  void ChildStarted(pid_t pid, DrillSession* s) override { children_[pid] = s; }
  void SessionGone(DrillSession* s, pid_t pid) override {
    sessions_.erase(s);
    if (pid > 0) children_.erase(pid);
    if (stopping_ && sessions_.empty()) Finish();
  }

  // The answer to a request that is no WebSocket upgrade: the sign-in and console pages from
  // the class's accounts (perhaps later), every other one at once (Respond, NoClass).
  void Serve(const Request& request, const Client& client, const pavoweb::Reply& reply);
  // The answer to a request that comes as plain HTTP to a TLS port: the https address.
  http::response<http::string_body> ToHttps(const Request& request, const Client& client);
  void Upgrade(Transport transport, Request request, const Client& client);
  ConnectionCount& Connections() { return connections_; }
  net::ssl::context* Tls() { return tls_ ? &*tls_ : nullptr; }
  const std::string& TrustedProxy() const { return config_.options.trustedProxy; }

 private:
  void Accept();
  void OnAccepted(tcp::socket socket);
  void WarnFull(const std::string& peer);
  void WatchChildren();
  void ReapChildren();
  void WatchStopSignals();
  void Finish();
  // The class a request's path is below, or none.
  ServedClass* ClassOf(std::string_view path) const;
  http::response<http::string_body> Respond(
      ServedClass& served, const Request& request, const Client& client);
  http::response<http::string_body> NoClass(const Request& request, const Client& client);
  std::vector<WorkingSession> Working(const ServedClass* served) const;
  bool Full() const { return static_cast<int>(sessions_.size()) >= config_.options.maxSessions; }
  http::response<http::string_body> Reply(const Request& request, http::status status,
      const std::string& contentType, std::string body);
  http::response<http::string_body> ErrorPage(
      const Request& request, http::status status, const Words& title, const Words& text);
  http::response<http::string_body> NotFound(const Request& request);
  // Why the request is not served (an error page), if it is not: its host, its token.
  std::optional<http::response<http::string_body>> WrongHost(
      const Request& request, const Client& client);
  std::optional<http::response<http::string_body>> Refused(
      const Request& request, const Client& client);
  void RefuseUpgrade(Transport transport, http::response<http::string_body> answer);

  net::io_context& io_;
  const ServerConfig& config_;
  tcp::acceptor acceptor_;
  net::signal_set childSignal_, stopSignals_;
  net::steady_timer stopTimer_, acceptPause_;
  std::optional<net::ssl::context> tls_;
  std::vector<std::unique_ptr<ServedClass>> classes_;
  std::map<DrillSession*, const ServedClass*> sessions_;  // each with the class it is of
  std::map<pid_t, DrillSession*> children_;
  ConnectionCount connections_{kMaxConnectionsPerAddress, kMaxConnections};
  std::chrono::steady_clock::time_point lastFullWarning_{};
  bool stopping_ = false;
};

// --- HTTP connections ------------------------------------------------------------------------

HttpSession::HttpSession(
    tcp::socket socket, const std::shared_ptr<Server>& server, std::string countedAs)
    : stream_(std::move(socket)),
      server_(*server),
      serverAlive_(server),
      countedAs_(std::move(countedAs)) {
  beast::error_code ec;
  peer_ = AddressText(stream_.Tcp().socket().remote_endpoint(ec).address());
  local_ = AddressText(stream_.Tcp().socket().local_endpoint(ec).address());
}

HttpSession::~HttpSession() {
  if (auto server = serverAlive_.lock()) server->Connections().Give(countedAs_);
}

void HttpSession::Start() {
  stream_.Tcp().expires_after(kRequestDeadline);
  if (!server_.Tls()) {
    Read();
    return;
  }
  beast::async_detect_ssl(stream_.Tcp(), buffer_,
      [self = shared_from_this()](beast::error_code ec, bool tls) { self->OnDetected(ec, tls); });
}

void HttpSession::OnDetected(beast::error_code ec, bool tls) {
  if (ec) return;  // gone, or silent past the deadline
  if (!tls) {
    plainToTls_ = true;
    Read();
    return;
  }
  stream_.StartTls(*server_.Tls());
  stream_.TlsStream().async_handshake(net::ssl::stream_base::server, buffer_.data(),
      [self = shared_from_this()](beast::error_code e, size_t used) {
        if (e) return;
        self->buffer_.consume(used);
        self->Read();
      });
}

void HttpSession::Read() {
  parser_.emplace();
  LimitRequest(*parser_);
  stream_.Tcp().expires_after(kRequestDeadline);
  http::async_read_header(stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHead(ec); });
}

void HttpSession::OnHead(beast::error_code ec) {
  if (ec || parser_->is_done()) {
    OnRead(ec);
    return;
  }
  stream_.Tcp().expires_after(kBodyDeadline);
  http::async_read(stream_, buffer_, *parser_,
      [self = shared_from_this()](beast::error_code e, size_t) { self->OnRead(e); });
}

// Where the request comes from: the connection's other end, or what the trusted proxy says.
Client HttpSession::ClientOf(const Request& request) const {
  Client client{peer_, local_, stream_.Tls()};
  if (!server_.TrustedProxy().empty() && peer_ == server_.TrustedProxy()) {
    std::string forwarded = ForwardedAddress(request["X-Forwarded-For"]);
    if (!forwarded.empty()) client.address = forwarded;
    client.https = ForwardedHttps(request["X-Forwarded-Proto"]);
  }
  return client;
}

void HttpSession::OnRead(beast::error_code ec) {
  if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
      ec == net::error::operation_aborted) {
    Close();
    return;
  }
  if (ec) {  // not HTTP, or beyond the limits
    http::response<http::string_body> bad{http::status::bad_request, 11};
    bad.set(http::field::content_type, "text/plain; charset=utf-8");
    bad.body() = "Bad request.\n";
    bad.keep_alive(false);
    bad.prepare_payload();
    Write(std::move(bad));
    return;
  }
  stream_.Tcp().expires_never();  // the answer's own deadline starts with its writing
  Request request = parser_->release();
  Client client = ClientOf(request);
  if (client.address != countedAs_ && !server_.Connections().Move(countedAs_, client.address)) {
    countedAs_.clear();
    std::fprintf(stderr, "pavoweb: a request from %s refused: too many connections from there\n",
        client.address.c_str());
    http::response<http::string_body> busy{http::status::too_many_requests, request.version()};
    busy.keep_alive(false);
    busy.prepare_payload();
    Write(std::move(busy));
    return;
  }
  countedAs_ = client.address;
  bool toHttps = plainToTls_ && !client.https;
  if (websocket::is_upgrade(request) && !toHttps) {
    server_.Upgrade(std::move(stream_), std::move(request), client);
    return;
  }
  if (toHttps) return Write(server_.ToHttps(request, client));
  server_.Serve(request, client, [self = shared_from_this()](http::response<http::string_body> r) {
    self->Write(std::move(r));
  });
}

void HttpSession::Write(http::response<http::string_body> response) {
  auto message = std::make_shared<http::response<http::string_body>>(std::move(response));
  stream_.Tcp().expires_after(kAnswerDeadline);
  http::async_write(
      stream_, *message, [self = shared_from_this(), message](beast::error_code ec, size_t) {
        if (ec || !message->keep_alive()) {
          self->Close();
          return;
        }
        self->Read();
      });
}

void HttpSession::Close() {
  beast::error_code ignored;
  stream_.Tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
}

// --- The server ------------------------------------------------------------------------------

// The certificate chain and key of --tls-cert and --tls-key; TLS 1.2 and newer only.
bool Server::LoadTls(std::string& error) {
  const Options& o = config_.options;
  if (o.tlsCert.empty()) return true;
  tls_.emplace(net::ssl::context::tls_server);
  tls_->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                    net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 |
                    net::ssl::context::no_tlsv1_1 | net::ssl::context::single_dh_use);
  beast::error_code ec;
  tls_->use_certificate_chain_file(o.tlsCert, ec);
  if (ec) {
    error = "cannot use the certificate " + o.tlsCert + ": " + ec.message();
    return false;
  }
  tls_->use_private_key_file(o.tlsKey, net::ssl::context::pem, ec);
  if (ec) {
    error = "cannot use the key " + o.tlsKey + ": " + ec.message() + " (is it the certificate's?)";
    return false;
  }
  return true;
}

bool Server::Listen(std::string& error) {
  beast::error_code ec;
  auto address = net::ip::make_address(config_.options.address, ec);
  if (ec) {
    error = "\"" + config_.options.address + "\" is no IP address";
    return false;
  }
  tcp::endpoint endpoint{address, config_.options.port};
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + config_.options.address + ":" +
            std::to_string(config_.options.port) + ": " + ec.message();
    return false;
  }
  return true;
}

void Server::Run() {
  tcp::endpoint local = acceptor_.local_endpoint();
  std::string host = local.address().is_v6() ? "[" + local.address().to_string() + "]"
                                             : local.address().to_string();
  std::printf("listening on %s://%s:%u/\n", tls_ ? "https" : "http", host.c_str(),
      static_cast<unsigned>(local.port()));
  std::fflush(stdout);
  Accept();
  WatchChildren();
  WatchStopSignals();
  io_.run();
}

void Server::Accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (stopping_ || ec == net::error::operation_aborted) return;
    if (!ec) {
      OnAccepted(std::move(socket));
      Accept();
      return;
    }
    // Out of file descriptors, most likely: the pending connections wait in the backlog.
    acceptPause_.expires_after(kAcceptPause);
    acceptPause_.async_wait([this](beast::error_code e) {
      if (!e) Accept();
    });
  });
}

// A connection beyond its address's places (or all places) is closed at once, unread. The
// trusted proxy's connections are counted under the address it forwards, once it is read.
void Server::OnAccepted(tcp::socket socket) {
  beast::error_code ec;
  std::string peer = AddressText(socket.remote_endpoint(ec).address());
  if (ec) return;
  std::string countedAs = peer == config_.options.trustedProxy ? "" : peer;
  if (!connections_.Take(countedAs)) {
    WarnFull(peer);
    return;
  }
  std::make_shared<HttpSession>(std::move(socket), shared_from_this(), countedAs)->Start();
}

// Told in the log at most once a minute, so a flood of connections does not flood the log.
void Server::WarnFull(const std::string& peer) {
  auto now = std::chrono::steady_clock::now();
  if (lastFullWarning_ != std::chrono::steady_clock::time_point{} &&
      now - lastFullWarning_ < std::chrono::minutes(1))
    return;
  lastFullWarning_ = now;
  if (connections_.Total() >= kMaxConnections)
    std::fprintf(
        stderr, "pavoweb: all %d connections are open; more are closed at once\n", kMaxConnections);
  else
    std::fprintf(stderr,
        "pavoweb: %s has %d connections open; more from there are closed at once "
        "(a reverse proxy? give its address with --trusted-proxy)\n",
        peer.c_str(), kMaxConnectionsPerAddress);
}

// A wait reports one signal only, so it is renewed each time.
void Server::WatchChildren() {
  childSignal_.async_wait([this](beast::error_code ec, int) {
    if (ec) return;
    ReapChildren();
    WatchChildren();
  });
}

// Every child that has ended, so none is left a zombie.
void Server::ReapChildren() {
  int status = 0;
  pid_t pid;
  // Several children may end behind a single SIGCHLD, hence the loop. WNOHANG makes waitpid return
  // 0 instead of blocking while others still run.
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
    auto it = children_.find(pid);
    if (it == children_.end()) continue;
    DrillSession* session = it->second;
    // Removed before the call, since the session may change children_ in its turn, and since the
    // system may now give the number to another process, which Finish must not kill.
    children_.erase(it);
    session->ChildEnded(status);
  }
}

void Server::WatchStopSignals() {
  stopSignals_.async_wait([this](beast::error_code ec, int) {
    if (ec) return;
    stopping_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    std::vector<DrillSession*> running;
    for (const auto& [s, served] : sessions_) running.push_back(s);
    for (DrillSession* s : running) s->Stop();
    if (sessions_.empty()) {
      Finish();
      return;
    }
    // Sessions that do not end in time (a browser that does not answer) are not waited for.
    std::chrono::milliseconds grace{0};
    for (const ClassConfig& c : config_.classes) grace = std::max(grace, c.session.grace);
    stopTimer_.expires_after(grace + std::chrono::seconds(2));
    stopTimer_.async_wait([this](beast::error_code e) {
      if (!e) Finish();
    });
  });
}

std::vector<WorkingSession> Server::Working(const ServedClass* served) const {
  std::vector<WorkingSession> working;
  for (const auto& [s, of] : sessions_)
    if (of == served)
      working.push_back(
          {s->Student(), s->Address(), s->Since(), s->Progress().course, s->Progress().question});
  return working;
}

// Kills the drill programs still in children_ and makes io_.run() return; operations still pending
// are given up.
void Server::Finish() {
  for (auto& [pid, session] : children_) KillChildGroup(pid);
  io_.stop();
}

http::response<http::string_body> Server::Reply(
    const Request& request, http::status status, const std::string& contentType, std::string body) {
  return Answer(request, status, contentType, std::move(body));
}

http::response<http::string_body> Server::ErrorPage(
    const Request& request, http::status status, const Words& title, const Words& text) {
  Language language = PageLanguage(request[http::field::accept_language]);
  return Reply(request, status, "text/html; charset=utf-8",
      MessagePage(language, title.In(language), text.In(language)));
}

http::response<http::string_body> Server::NotFound(const Request& request) {
  return ErrorPage(request, http::status::not_found, {"見つかりません", "Not found"},
      {"ここにそのページはありません。", "There is no such page here."});
}

// The names the server answers to on a connection: the address it was reached at, this machine's
// own names, and those of --host.
std::optional<http::response<http::string_body>> Server::WrongHost(
    const Request& request, const Client& client) {
  std::vector<std::string> names = {client.local, "localhost", "127.0.0.1", "::1"};
  names.insert(names.end(), config_.options.hosts.begin(), config_.options.hosts.end());
  if (HostAccepted(request[http::field::host], names)) return std::nullopt;
  return ErrorPage(request, http::status::misdirected_request,
      {"アドレスが違います", "Wrong address"},
      {"このサーバーは、アドレスにある名前では開けません。先生から渡されたアドレスをそのまま開いて"
       "ください。",
          "This server does not go by the name in the address. Please open the address "
          "exactly as your teacher gave it."});
}

std::optional<http::response<http::string_body>> Server::Refused(
    const Request& request, const Client& client) {
  if (auto wrongHost = WrongHost(request, client)) return wrongHost;
  if (!TokenAccepted(config_.options.token, request.target(), request[http::field::cookie]))
    return ErrorPage(request, http::status::forbidden, {"開けません", "Forbidden"},
        {"先生から渡されたアドレスを、token= の部分も含めてそのまま開いてください。",
            "Please open the address exactly as your teacher gave it, with its token."});
  return std::nullopt;
}

// The token is not asked: it would come in the clear, and the answer tells nothing.
http::response<http::string_body> Server::ToHttps(const Request& request, const Client& client) {
  if (auto wrongHost = WrongHost(request, client)) return std::move(*wrongHost);
  auto response = ErrorPage(request, http::status::permanent_redirect, {"HTTPS", "HTTPS"},
      {"このサーバーは https:// で開きます。", "This server is reached through https://."});
  response.set(http::field::location,
      "https://" + std::string(request[http::field::host]) + std::string(request.target()));
  response.keep_alive(false);
  return response;
}

ServedClass* Server::ClassOf(std::string_view path) const {
  for (const auto& served : classes_)
    if (path.starts_with(served->Base())) return served.get();
  return nullptr;
}

void Server::Serve(const Request& request, const Client& client, const pavoweb::Reply& reply) {
  ServedClass* served = ClassOf(TargetPath(request.target()));
  if (!served) return reply(NoClass(request, client));
  if (!served->accounts.Owns(TargetPath(request.target())))
    return reply(Respond(*served, request, client));
  if (auto refusal = Refused(request, client)) return reply(std::move(*refusal));
  served->accounts.Respond(request, client, reply);
}

// A path below no class: a class's path without its closing "/" is sent on to the class.
http::response<http::string_body> Server::NoClass(const Request& request, const Client& client) {
  if (auto refusal = Refused(request, client)) return std::move(*refusal);
  std::string_view target = request.target();
  const std::string withSlash = std::string(TargetPath(target)) + "/";
  if (ClassOf(withSlash) && ClassOf(withSlash)->Base() == withSlash)
    return RedirectAnswer(
        request, withSlash + std::string(target.substr(TargetPath(target).size())));
  return NotFound(request);
}

// The page and its files below the class's path.
http::response<http::string_body> Server::Respond(
    ServedClass& served, const Request& request, const Client& client) {
  if (request.method() != http::verb::get && request.method() != http::verb::head)
    return ErrorPage(request, http::status::method_not_allowed, {"できません", "Not allowed"},
        {"ここで開けるのはページだけです。", "Only pages are served here."});
  if (auto refusal = Refused(request, client)) return std::move(*refusal);
  std::string path = "/" + std::string(TargetPath(request.target()).substr(served.Base().size()));
  if (path == "/") path = "/index.html";
  auto type = ServedTypes().find(path);
  auto file = config_.files.find(path);
  if (type == ServedTypes().end() || file == config_.files.end()) return NotFound(request);
  if (path == "/index.html" && Full())
    return ErrorPage(request, http::status::service_unavailable,
        {"席がすべて使われています", "All places are taken"},
        {"ドリルの席がすべて使われています（同時に " + std::to_string(config_.options.maxSessions) +
                " 人まで）。しばらくしてから、もう一度開いてください。",
            "Every place of the drill is in use (" + std::to_string(config_.options.maxSessions) +
                " at once). Please try again in a few minutes."});
  const bool mustSignIn = path == "/index.html" && !served.accounts.Student(request);
  auto response = mustSignIn
                      ? RedirectAnswer(request, served.accounts.SignInPath())
                      : Reply(request, http::status::ok, type->second.contentType, file->second);
  if (!config_.options.token.empty())
    response.set(http::field::set_cookie,
        std::string(kTokenCookie) + "=" + config_.options.token + "; Path=" + served.Base() +
            "; HttpOnly; SameSite=Strict" + (client.https ? "; Secure" : ""));
  return response;
}

// Refused before the handshake: the answer, and the connection closed.
void Server::RefuseUpgrade(Transport transport, http::response<http::string_body> answer) {
  auto stream = std::make_shared<Transport>(std::move(transport));
  auto response = std::make_shared<http::response<http::string_body>>(std::move(answer));
  response->keep_alive(false);
  stream->Tcp().expires_after(kRequestDeadline);
  http::async_write(*stream, *response, [stream, response](beast::error_code, size_t) {
    beast::error_code ignored;
    stream->Tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
  });
}

void Server::Upgrade(Transport transport, Request request, const Client& client) {
  if (auto refusal = Refused(request, client)) {
    RefuseUpgrade(std::move(transport), std::move(*refusal));
    return;
  }
  ServedClass* served = ClassOf(TargetPath(request.target()));
  std::optional<std::string> student;
  if (served && TargetPath(request.target()) == served->Base() + "ws")
    student = served->accounts.Student(request);
  if (!student || !OriginAccepted(request[http::field::origin], request[http::field::host]) ||
      stopping_) {
    RefuseUpgrade(std::move(transport),
        ErrorPage(request, http::status::forbidden, {"開けません", "Forbidden"},
            {"この接続は受け付けられません。", "This connection is not allowed."}));
    return;
  }
  std::optional<Refusal> refusal;
  if (Full())
    refusal = Refusal{websocket::close_code::try_again_later,
        "Every place is in use. Please try again in a few minutes."};
  auto session = std::make_shared<DrillSession>(
      std::move(transport), shared_from_this(), served->config.session);
  session->SetStudent(*student, client.address);
  if (!refusal) sessions_.emplace(session.get(), served);
  session->Start(std::move(request), refusal);
}

// Every connection and every drill program's two pipes take a file descriptor: the soft limit
// (often 1,024) is raised to the hard one (at most 65,536), so the limits of connections above
// are reached first.
void RaiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
  setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

void LimitRequest(http::request_parser<http::string_body>& parser) {
  parser.header_limit(kMaxHeaderBytes);
  parser.body_limit(kMaxBodyBytes);
}

int RunServer(const ServerConfig& config) {
  std::signal(SIGPIPE, SIG_IGN);
  RaiseFileLimit();
  net::io_context io;
  std::shared_ptr<Server> server;
  try {
    server = std::make_shared<Server>(io, config);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "pavoweb: %s\n", e.what());
    return 1;
  }
  std::string error;
  if (!server->LoadTls(error) || !server->Listen(error)) {
    std::fprintf(stderr, "pavoweb: %s\n", error.c_str());
    return 1;
  }
  server->Run();
  return 0;
}

}  // namespace pavoweb
