// One browser's connection, plain TCP or TLS over it, as one stream type: the HTTP requests and
// the WebSocket that follows an upgrade read and write through it without knowing which.
#pragma once
#include <optional>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>

#include "tools/pavoweb/net.h"

namespace pavoweb {

class Transport {
 public:
  using executor_type = beast::tcp_stream::executor_type;

  explicit Transport(tcp::socket socket) : plain_(std::in_place, std::move(socket)) {}

  // From here on TLS over the connection (the handshake is still to be made).
  void StartTls(net::ssl::context& context) {
    tls_.emplace(std::move(*plain_), context);
    plain_.reset();
  }
  bool Tls() const { return tls_.has_value(); }
  beast::ssl_stream<beast::tcp_stream>& TlsStream() { return *tls_; }

  beast::tcp_stream& Tcp() { return tls_ ? tls_->next_layer() : *plain_; }
  executor_type get_executor() { return Tcp().get_executor(); }

  template <class Buffers, class Handler>
  void async_read_some(const Buffers& buffers, Handler&& handler) {
    if (tls_)
      tls_->async_read_some(buffers, std::forward<Handler>(handler));
    else
      plain_->async_read_some(buffers, std::forward<Handler>(handler));
  }

  template <class Buffers, class Handler>
  void async_write_some(const Buffers& buffers, Handler&& handler) {
    if (tls_)
      tls_->async_write_some(buffers, std::forward<Handler>(handler));
    else
      plain_->async_write_some(buffers, std::forward<Handler>(handler));
  }

  // The WebSocket's closing handshake ends the connection through these (found by lookup on
  // the stream's type): TLS says close_notify first.
  template <class Handler>
  friend void async_teardown(beast::role_type role, Transport& t, Handler&& handler) {
    if (t.tls_)
      beast::async_teardown(role, *t.tls_, std::forward<Handler>(handler));
    else
      websocket::async_teardown(role, t.plain_->socket(), std::forward<Handler>(handler));
  }
  friend void teardown(beast::role_type role, Transport& t, beast::error_code& ec) {
    if (t.tls_)
      beast::teardown(role, *t.tls_, ec);
    else
      websocket::teardown(role, t.plain_->socket(), ec);
  }
  // A WebSocket that times out closes the connection through this.
  friend void beast_close_socket(Transport& t) { t.Tcp().close(); }

 private:
  std::optional<beast::tcp_stream> plain_;
  std::optional<beast::ssl_stream<beast::tcp_stream>> tls_;
};

}  // namespace pavoweb
