#include "net/http_session.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/strand.hpp>
#include <iostream>

#include "net/websocket_session.hpp"

namespace velmora {

namespace {

// Hashing holds a whole core for a tenth of a second at a time; at a lower priority its threads
// give way to the I/O threads, so tracking answers never wait behind a sign-in.
void yield_to_io_threads() {
  thread_local bool lowered = false;
  if (lowered) return;
  ::setpriority(PRIO_PROCESS, ::gettid(), 10);
  lowered = true;
}

}  // namespace

std::shared_ptr<void> ConnectionCount::take() {
  if (open_.fetch_add(1) >= max_) {
    open_.fetch_sub(1);
    return nullptr;
  }
  // The slot keeps the count alive, so a connection may outlive the listener.
  auto self = shared_from_this();
  return std::shared_ptr<void>(this, [self](ConnectionCount* c) { c->open_.fetch_sub(1); });
}

HttpSession::HttpSession(tcp::socket&& socket, App& app, SessionLimits limits, Workers workers,
                         std::shared_ptr<void> slot)
    : stream_(std::move(socket)),
      app_(app),
      limits_(limits),
      workers_(workers),
      slot_(std::move(slot)) {
  beast::error_code ec;
  auto peer = stream_.socket().remote_endpoint(ec);
  if (!ec) client_ = peer.address().to_string();
}

void HttpSession::run() {
  net::dispatch(stream_.get_executor(),
                beast::bind_front_handler(&HttpSession::do_read, shared_from_this()));
}

void HttpSession::do_read() {
  parser_.emplace();
  parser_->body_limit(limits_.body_limit);
  stream_.expires_after(limits_.read_timeout);
  http::async_read(stream_, buffer_, *parser_,
                   beast::bind_front_handler(&HttpSession::on_read, shared_from_this()));
}

void HttpSession::on_read(beast::error_code ec, std::size_t) {
  if (ec == http::error::end_of_stream) return do_close();
  if (ec == http::error::body_limit) {
    return send(app_.refuse(parser_->get(), http::status::payload_too_large,
                            "The request body is larger than 1 MiB."));
  }
  if (ec == beast::error::timeout || ec == net::error::operation_aborted) return;
  if (ec) {
    // A request the parser cannot read gets one plain answer, then the connection closes.
    if (ec.category() == http::make_error_code(http::error::bad_target).category() &&
        ec != http::error::partial_message) {
      return send(app_.refuse(parser_->get(), http::status::bad_request,
                              "The request could not be read: " + ec.message() + "."));
    }
    return do_close();
  }
  auto req = parser_->release();
  if (websocket::is_upgrade(req)) {
    LiveAdmission admission;
    std::optional<http::response<http::string_body>> refusal;
    try {
      refusal = app_.admit_live(req, admission);
    } catch (const std::exception& e) {
      std::cerr << "velmora-server: live channel: " << e.what() << "\n";
      refusal = app_.refuse(req, http::status::service_unavailable,
                            "The live channel is not available right now. Try again.");
    }
    if (refusal) return send(std::move(*refusal));
    // The socket leaves this session: from here on it speaks WebSocket.
    std::make_shared<WebsocketSession>(stream_.release_socket(), app_.services(),
                                       std::move(admission), std::move(slot_))
        ->run(std::move(req));
    return;
  }
  auto runs = app_.runs_on(req);
  net::thread_pool* pool = runs == api::Runs::provider  ? workers_.provider
                           : runs == api::Runs::hashing ? workers_.hashing
                                                        : nullptr;
  if (pool) {
    // The answer is written back on this session's strand once the worker is done.
    net::post(*pool, [self = shared_from_this(), req = std::move(req), runs] {
      if (runs == api::Runs::hashing) yield_to_io_threads();
      auto res = self->answer(req);
      net::post(self->stream_.get_executor(),
                [self, res = std::move(res)]() mutable { self->send(std::move(res)); });
    });
    return;
  }
  send(answer(req));
}

http::response<http::string_body> HttpSession::answer(const api::Request& req) {
  http::response<http::string_body> res;
  try {
    res = app_.handle(req, client_);
  } catch (const std::exception& e) {
    std::cerr << "velmora-server: unhandled error: " << e.what() << "\n";
    res = app_.refuse(req, http::status::internal_server_error,
                      "The service could not complete the request.");
  }
  return res;
}

void HttpSession::send(http::response<http::string_body>&& res) {
  bool close = res.need_eof();
  response_ = std::make_shared<http::response<http::string_body>>(std::move(res));
  stream_.expires_after(limits_.read_timeout);
  http::async_write(stream_, *response_,
                    beast::bind_front_handler(&HttpSession::on_write, shared_from_this(), close));
}

void HttpSession::on_write(bool close, beast::error_code ec, std::size_t) {
  if (ec) return;
  if (close) return do_close();
  response_.reset();
  do_read();
}

void HttpSession::do_close() {
  beast::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  // Read what the peer still sends (the rest of an oversized body) before closing: closing with
  // unread data resets the connection, and the peer could lose the answer it was just sent.
  drain_ = std::make_shared<std::array<char, 16384>>();
  stream_.expires_after(std::chrono::seconds(5));
  do_drain(0);
}

void HttpSession::do_drain(std::size_t total) {
  stream_.async_read_some(net::buffer(*drain_),
                          [self = shared_from_this(), total](beast::error_code ec, std::size_t n) {
                            if (ec || total + n > 64 * 1024 * 1024) return;
                            self->do_drain(total + n);
                          });
}

Listener::Listener(net::io_context& ioc, tcp::endpoint endpoint, App& app, SessionLimits limits,
                   Workers workers, std::size_t max_connections)
    : ioc_(ioc),
      acceptor_(net::make_strand(ioc)),
      pause_(acceptor_.get_executor()),
      app_(app),
      limits_(limits),
      workers_(workers),
      connections_(std::make_shared<ConnectionCount>(max_connections)) {
  acceptor_.open(endpoint.protocol());
  acceptor_.set_option(net::socket_base::reuse_address(true));
  acceptor_.bind(endpoint);
  acceptor_.listen(net::socket_base::max_listen_connections);
}

void Listener::do_accept() {
  acceptor_.async_accept(net::make_strand(ioc_),
                         beast::bind_front_handler(&Listener::on_accept, shared_from_this()));
}

void Listener::on_accept(beast::error_code ec, tcp::socket socket) {
  if (ec == net::error::operation_aborted) return;
  if (ec) {
    // Out of file descriptors or memory: accepting again at once would spin. Wait for some
    // connections to close.
    std::cerr << "velmora-server: cannot accept a connection: " << ec.message() << "\n";
    pause_.expires_after(std::chrono::milliseconds(200));
    pause_.async_wait([self = shared_from_this()](beast::error_code wait_ec) {
      if (!wait_ec) self->do_accept();
    });
    return;
  }
  auto slot = connections_->take();
  if (!slot) {
    refuse(std::move(socket));
    return do_accept();
  }
  // Answers go out in one piece; without this, Nagle's algorithm holds the tail of a large
  // answer until the peer's delayed acknowledgement arrives (tens of milliseconds).
  beast::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  // Room for a whole activity list in one write, so a large answer needs no second round.
  socket.set_option(net::socket_base::send_buffer_size(512 * 1024), ignored);
  std::make_shared<HttpSession>(std::move(socket), app_, limits_, workers_, std::move(slot))->run();
  do_accept();
}

void Listener::refuse(tcp::socket socket) {
  // A few refusals are answered in words; past that, a flood is simply hung up on.
  constexpr int kMaxAnswered = 64;
  if (refusing_->fetch_add(1) >= kMaxAnswered) {
    refusing_->fetch_sub(1);
    return;  // the socket closes as it goes out of scope
  }
  static const std::string answer = [] {
    std::string body =
        R"({"detail":"The service has too many connections open. Try again in a few seconds."})";
    return "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
           "Retry-After: 5\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }();
  struct Refusal {
    beast::tcp_stream stream;
    std::shared_ptr<std::atomic<int>> refusing;
    std::array<char, 4096> sink{};
    explicit Refusal(tcp::socket s, std::shared_ptr<std::atomic<int>> r)
        : stream(std::move(s)), refusing(std::move(r)) {}
    ~Refusal() { refusing->fetch_sub(1); }
    // Reads what the peer sent until it hangs up: closing with unread data would reset the
    // connection and could lose the answer.
    static void drain(std::shared_ptr<Refusal> self) {
      auto& stream = self->stream;
      stream.async_read_some(net::buffer(self->sink),
                             [self = std::move(self)](beast::error_code ec, std::size_t) mutable {
                               if (!ec) drain(std::move(self));
                             });
    }
  };
  auto refusal = std::make_shared<Refusal>(std::move(socket), refusing_);
  refusal->stream.expires_after(std::chrono::seconds(2));
  net::async_write(refusal->stream, net::buffer(answer),
                   [refusal](beast::error_code ec, std::size_t) {
                     if (ec) return;
                     beast::error_code ignored;
                     refusal->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                     // A client's request follows its connection at once; a peer that sends
                     // nothing is not waited for, so a flood of idle connections cannot hold the
                     // answering places.
                     refusal->stream.expires_after(std::chrono::milliseconds(250));
                     Refusal::drain(refusal);
                   });
}

void Listener::stop() {
  net::post(acceptor_.get_executor(), [self = shared_from_this()] {
    beast::error_code ec;
    self->acceptor_.close(ec);
  });
}

}  // namespace velmora
