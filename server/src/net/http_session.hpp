#pragma once

#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/app.hpp"

namespace velmora {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct SessionLimits {
  std::size_t body_limit = 1024 * 1024;
  std::chrono::seconds read_timeout{30};
};

// The pools that take requests off the I/O threads; a null pool runs its requests in place.
struct Workers {
  net::thread_pool* provider = nullptr;  // sign-ins that wait on Google or Apple
  net::thread_pool* hashing = nullptr;   // password hashing and checking
};

// How many connections (HTTP and live) are open. A connection holds its slot until its socket
// closes, so the count is the service's open sockets.
class ConnectionCount : public std::enable_shared_from_this<ConnectionCount> {
 public:
  explicit ConnectionCount(std::size_t max) : max_(max) {}
  // A slot, or null when `max` connections are open.
  std::shared_ptr<void> take();
  std::size_t open() const { return open_.load(); }
  std::size_t max() const { return max_; }

 private:
  std::size_t max_;
  std::atomic<std::size_t> open_{0};
};

// One HTTP connection: reads requests one at a time (keep-alive), hands each to the App and
// writes its answer. An upgrade to the live channel hands the socket to a WebsocketSession.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, App& app, SessionLimits limits, Workers workers,
              std::shared_ptr<void> slot);
  void run();

 private:
  void do_read();
  void on_read(beast::error_code ec, std::size_t bytes);
  http::response<http::string_body> answer(const api::Request& req);
  void send(http::response<http::string_body>&& res);
  void on_write(bool close, beast::error_code ec, std::size_t bytes);
  void do_close();
  void do_drain(std::size_t total);

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  App& app_;
  SessionLimits limits_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<http::response<http::string_body>> response_;
  std::shared_ptr<std::array<char, 16384>> drain_;
  Workers workers_;
  std::shared_ptr<void> slot_;
  std::string client_;  // the peer's address, for the limits kept per client
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(net::io_context& ioc, tcp::endpoint endpoint, App& app, SessionLimits limits,
           Workers workers, std::size_t max_connections);
  void run() { do_accept(); }
  tcp::endpoint local_endpoint() const { return acceptor_.local_endpoint(); }
  void stop();

 private:
  void do_accept();
  void on_accept(beast::error_code ec, tcp::socket socket);
  void refuse(tcp::socket socket);

  net::io_context& ioc_;
  tcp::acceptor acceptor_;
  net::steady_timer pause_;
  App& app_;
  SessionLimits limits_;
  Workers workers_;
  std::shared_ptr<ConnectionCount> connections_;
  std::shared_ptr<std::atomic<int>> refusing_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace velmora
