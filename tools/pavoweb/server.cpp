/*
 * Runs the web server on one event loop. Accept gives each connection to an HttpSession, which
 * reads a request and either writes the answer from Respond or hands its socket to Upgrade, where
 * a DrillSession takes over. The DrillSession reports its child process and its own end through
 * the SessionHost methods, which keep sessions_ and children_ up to date. Child and stop signals
 * arrive as handlers on the same loop, so this shared state needs no locks.
 */
#include "tools/pavoweb/server.h"

#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <set>

#include "tools/pavoweb/access.h"

namespace pavoweb {
namespace {

// Limits of the plain HTTP side: a request's head and body, the time to send it, the number of
// connections at once (WebSockets not counted).
constexpr size_t kMaxHeaderBytes = 8192;
constexpr size_t kMaxBodyBytes = 1024;
constexpr auto kRequestTimeout = std::chrono::seconds(20);
constexpr int kMaxHttpConnections = 256;

struct Page {
  const char* contentType;
};

// Also the list of what may be served: Respond wants a path both here and in config_.files, so a
// file without a type here is answered with 404.
const std::map<std::string, Page>& ServedTypes() {
  static const std::map<std::string, Page> types = {
      {"/index.html", {"text/html; charset=utf-8"}},
      {"/pavoweb.js", {"text/javascript; charset=utf-8"}},
      {"/pavoweb.css", {"text/css; charset=utf-8"}},
      {"/font.bin", {"application/octet-stream"}},
  };
  return types;
}

// Title and text go into the HTML unchanged, so callers must pass text that needs no escaping.
std::string MessagePage(const std::string& title, const std::string& text) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>" + title + "</title></head>"
         "<body style=\"background:#000;color:#fff;font-family:sans-serif;padding:2em\">"
         "<h1>" + title + "</h1><p>" + text + "</p></body></html>\n";
}

class Server;

// One plain HTTP connection. Each pending operation holds a shared_ptr to it, so it lives as long
// as something is under way; when a handler returns without starting another operation, the object
// goes and its socket closes.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // The server outlives every handler that runs; the session may be destroyed after it.
  HttpSession(tcp::socket socket, const std::shared_ptr<Server>& server);
  ~HttpSession();
  void Read();

 private:
  void OnRead(beast::error_code ec);
  void Write(http::response<http::string_body> response);

  beast::tcp_stream stream_;
  // Kept from one request to the next, since a read may already have taken in bytes of the
  // following request.
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Server& server_;
  // For the destructor only: handlers still pending at the end are destroyed with the io_context,
  // when the Server may be gone and server_ must not be touched.
  std::weak_ptr<Server> serverAlive_;
};

class Server final : public SessionHost, public std::enable_shared_from_this<Server> {
 public:
  Server(net::io_context& io, const ServerConfig& config)
      : io_(io), config_(config), acceptor_(io), childSignal_(io, SIGCHLD),
        stopSignals_(io, SIGTERM, SIGINT, SIGHUP), stopTimer_(io) {}

  bool Listen(std::string& error);
  void Run();

  const SessionSettings& Settings() const override { return config_.session; }
  void ChildStarted(pid_t pid, DrillSession* s) override { children_[pid] = s; }
  // Called when a session is over. During a stop, the last one to go ends the event loop, so the
  // server need not wait for stopTimer_.
  void SessionGone(DrillSession* s, pid_t pid) override {
    sessions_.erase(s);
    if (pid > 0) children_.erase(pid);
    if (stopping_ && sessions_.empty()) Finish();
  }

  http::response<http::string_body> Respond(const Request& request);
  void Upgrade(tcp::socket socket, Request request);
  // A reference, so that each HttpSession counts itself in and out.
  int& HttpConnections() { return httpConnections_; }

 private:
  void Accept();
  void WatchChildren();
  void ReapChildren();
  void WatchStopSignals();
  void Finish();
  // Counts only sessions that were given a place; plain HTTP connections and refused sessions are
  // not in sessions_.
  bool Full() const { return static_cast<int>(sessions_.size()) >= config_.options.maxSessions; }
  http::response<http::string_body> Reply(const Request& request, http::status status,
                                          const std::string& contentType, std::string body);
  http::response<http::string_body> ErrorPage(const Request& request, http::status status,
                                              const std::string& title, const std::string& text);

  net::io_context& io_;
  // Not copied: the config must outlive the server.
  const ServerConfig& config_;
  tcp::acceptor acceptor_;
  net::signal_set childSignal_, stopSignals_;
  net::steady_timer stopTimer_;
  // These pointers do not own the sessions, so a session must be reported to SessionGone before it
  // is destroyed.
  std::set<DrillSession*> sessions_;
  std::map<pid_t, DrillSession*> children_;
  int httpConnections_ = 0;
  bool stopping_ = false;
};

// --- HTTP connections ------------------------------------------------------------------------

HttpSession::HttpSession(tcp::socket socket, const std::shared_ptr<Server>& server)
    : stream_(std::move(socket)), server_(*server), serverAlive_(server) {
  ++server_.HttpConnections();
}

HttpSession::~HttpSession() {
  if (auto server = serverAlive_.lock()) --server->HttpConnections();
}

// A parser serves for one message only, so each request gets a new one. The deadline also closes a
// kept-alive connection on which no further request comes within 20 seconds.
void HttpSession::Read() {
  parser_.emplace();
  parser_->header_limit(kMaxHeaderBytes);
  parser_->body_limit(kMaxBodyBytes);
  stream_.expires_after(kRequestTimeout);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
}

void HttpSession::OnRead(beast::error_code ec) {
  if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted) {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    return;
  }
  if (ec) {  // not HTTP, or beyond the limits
    // There is no usable request to take the version from, so the answer is plain HTTP/1.1 (11).
    // The connection cannot go on, because it is unknown where the next request would begin.
    http::response<http::string_body> bad{http::status::bad_request, 11};
    bad.set(http::field::content_type, "text/plain; charset=utf-8");
    bad.body() = "Bad request.\n";
    bad.keep_alive(false);
    bad.prepare_payload();
    Write(std::move(bad));
    return;
  }
  Request request = parser_->release();
  if (websocket::is_upgrade(request)) {
    // The deadline was for the request alone and must not follow the socket into a long drill. As
    // no new read starts, this object ends after the handler and frees its place among the HTTP
    // connections.
    stream_.expires_never();
    server_.Upgrade(stream_.release_socket(), std::move(request));
    return;
  }
  Write(server_.Respond(request));
}

void HttpSession::Write(http::response<http::string_body> response) {
  // async_write keeps only a reference to the message, so the handler holds it until the write is
  // done.
  auto message = std::make_shared<http::response<http::string_body>>(std::move(response));
  http::async_write(stream_, *message, [self = shared_from_this(), message](beast::error_code ec, size_t) {
    if (ec || !message->keep_alive()) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    self->Read();
  });
}

// --- The server ------------------------------------------------------------------------------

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
  // Asks the socket rather than the options: with port 0 the system has chosen the port.
  tcp::endpoint local = acceptor_.local_endpoint();
  std::string host = local.address().is_v6() ? "[" + local.address().to_string() + "]"
                                             : local.address().to_string();
  std::printf("listening on http://%s:%u/\n", host.c_str(), static_cast<unsigned>(local.port()));
  // Into a pipe or file the line would otherwise stay in the buffer while the server runs.
  std::fflush(stdout);
  Accept();
  WatchChildren();
  WatchStopSignals();
  io_.run();
}

// Each accept starts the next. With 256 HTTP connections open, a new socket is dropped without an
// answer, which closes it, but accepting goes on for when places come free.
void Server::Accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (stopping_) return;
    if (!ec) {
      if (httpConnections_ < kMaxHttpConnections)
        std::make_shared<HttpSession>(std::move(socket), shared_from_this())->Read();
    } else if (ec == net::error::operation_aborted) {
      return;
    }
    Accept();
  });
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
    // A copy, because a session that ends during Stop removes itself from sessions_ through
    // SessionGone.
    std::vector<DrillSession*> running(sessions_.begin(), sessions_.end());
    for (DrillSession* s : running) s->Stop();
    if (sessions_.empty()) {
      Finish();
      return;
    }
    // Sessions that do not end in time (a browser that does not answer) are not waited for.
    stopTimer_.expires_after(config_.session.grace + std::chrono::seconds(2));
    stopTimer_.async_wait([this](beast::error_code e) {
      if (!e) Finish();
    });
  });
}

// Kills the drill programs still in children_ and makes io_.run() return; operations still pending
// are given up.
void Server::Finish() {
  for (auto& [pid, session] : children_) KillChildGroup(pid);
  io_.stop();
}

http::response<http::string_body> Server::Reply(const Request& request, http::status status,
                                                const std::string& contentType, std::string body) {
  http::response<http::string_body> r{status, request.version()};
  r.set(http::field::server, "pavoweb");
  r.set(http::field::content_type, contentType);
  r.set(http::field::cache_control, "no-store");
  r.set("X-Content-Type-Options", "nosniff");
  r.set("Referrer-Policy", "no-referrer");
  r.set("Content-Security-Policy", "default-src 'self'; connect-src 'self'; frame-ancestors 'none'");
  r.keep_alive(request.keep_alive());
  r.body() = std::move(body);
  r.prepare_payload();
  // Only after prepare_payload, so that the answer to HEAD still states the length that GET would
  // send.
  if (request.method() == http::verb::head) r.body().clear();
  return r;
}

http::response<http::string_body> Server::ErrorPage(const Request& request, http::status status,
                                                    const std::string& title, const std::string& text) {
  return Reply(request, status, "text/html; charset=utf-8", MessagePage(title, text));
}

// The token is tested before the path, so without it nobody learns which paths exist. Only the
// start page is refused when the server is full; browsers already drilling can still load the
// script, style and font.
http::response<http::string_body> Server::Respond(const Request& request) {
  if (request.method() != http::verb::get && request.method() != http::verb::head)
    return ErrorPage(request, http::status::method_not_allowed, "Not allowed", "Only pages are served here.");
  std::string_view target = request.target();
  std::string_view cookie = request[http::field::cookie];
  if (!TokenAccepted(config_.options.token, target, cookie))
    return ErrorPage(request, http::status::forbidden, "Forbidden",
                     "Please open the address exactly as your teacher gave it, with its token.");
  std::string path(TargetPath(target));
  if (path == "/") path = "/index.html";
  auto type = ServedTypes().find(path);
  auto file = config_.files.find(path);
  if (type == ServedTypes().end() || file == config_.files.end())
    return ErrorPage(request, http::status::not_found, "Not found", "There is no such page here.");
  if (path == "/index.html" && Full())
    return ErrorPage(request, http::status::service_unavailable, "All places are taken",
                     "Every place of the drill is in use (" + std::to_string(config_.options.maxSessions) +
                         " at once). Please try again in a few minutes.");
  auto response = Reply(request, http::status::ok, type->second.contentType, file->second);
  // The page's own requests for its script, style, font and /ws do not repeat the token in their
  // addresses; the cookie brings it along.
  if (!config_.options.token.empty())
    response.set(http::field::set_cookie, std::string(kTokenCookie) + "=" + config_.options.token +
                                              "; Path=/; HttpOnly; SameSite=Strict");
  return response;
}

// Browsers let a page from any site open a WebSocket, so besides the token the Origin is compared
// with the Host.
void Server::Upgrade(tcp::socket socket, Request request) {
  std::string_view target = request.target();
  bool allowed = TokenAccepted(config_.options.token, target, request[http::field::cookie]) &&
                 OriginAccepted(request[http::field::origin], request[http::field::host]) &&
                 TargetPath(target) == "/ws";
  if (!allowed || stopping_) {
    // Refused before the handshake: a plain 403 answer, and the connection closed.
    auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
    auto response = std::make_shared<http::response<http::string_body>>(
        ErrorPage(request, http::status::forbidden, "Forbidden", "This connection is not allowed."));
    response->keep_alive(false);
    http::async_write(*stream, *response, [stream, response](beast::error_code, size_t) {
      beast::error_code ignored;
      stream->socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
    return;
  }
  std::optional<Refusal> refusal;
  // Tested again here, as places may have filled since the page was loaded. The session is started
  // all the same, so that the browser gets a close code and a reason it can show, but it stays out
  // of sessions_ and takes no place.
  if (Full())
    refusal = Refusal{websocket::close_code::try_again_later,
                      "Every place is in use. Please try again in a few minutes."};
  auto session = std::make_shared<DrillSession>(std::move(socket), shared_from_this());
  if (!refusal) sessions_.insert(session.get());
  session->Start(std::move(request), refusal);
}

}  // namespace

int RunServer(const ServerConfig& config) {
  // Writing to a connection the other side has closed would otherwise end the whole server; now
  // the write just returns an error.
  std::signal(SIGPIPE, SIG_IGN);
  // Declared before the server and so destroyed after it, as the server's acceptor, signals and
  // timer need it to the last.
  net::io_context io;
  auto server = std::make_shared<Server>(io, config);
  std::string error;
  if (!server->Listen(error)) {
    std::fprintf(stderr, "pavoweb: %s\n", error.c_str());
    return 1;
  }
  server->Run();
  return 0;
}

}  // namespace pavoweb
