#pragma once

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>
#include <optional>

#include "app/app.hpp"

namespace velmora {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct SessionLimits {
  std::size_t body_limit = 1024 * 1024;
  std::chrono::seconds read_timeout{30};
};

// One HTTP connection: reads requests one at a time (keep-alive), hands each to the App and
// writes its answer. An upgrade to the live channel hands the socket to a WebsocketSession.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // `workers` runs the requests that wait on another service; null runs them in place.
  HttpSession(tcp::socket&& socket, App& app, SessionLimits limits,
              net::thread_pool* workers = nullptr);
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
  net::thread_pool* workers_;
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(net::io_context& ioc, tcp::endpoint endpoint, App& app, SessionLimits limits,
           net::thread_pool* workers = nullptr);
  void run() { do_accept(); }
  tcp::endpoint local_endpoint() const { return acceptor_.local_endpoint(); }
  void stop();

 private:
  void do_accept();
  void on_accept(beast::error_code ec, tcp::socket socket);

  net::io_context& ioc_;
  tcp::acceptor acceptor_;
  App& app_;
  SessionLimits limits_;
  net::thread_pool* workers_;
};

}  // namespace velmora
