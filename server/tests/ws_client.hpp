#pragma once

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace velmora::test {

// A blocking client of the live channel. Reads give up after a few seconds so a missing message
// fails the test instead of hanging it.
class LiveClient {
 public:
  // `receive_buffer` shrinks the socket's receive buffer (before connecting), for a slow reader.
  LiveClient(unsigned short port, const std::string& token, const std::string& origin = "",
             int receive_buffer = 0)
      : ws_(ioc_) {
    namespace net = boost::asio;
    ws_.next_layer().open(net::ip::tcp::v4());
    if (receive_buffer > 0)
      ws_.next_layer().set_option(net::socket_base::receive_buffer_size(receive_buffer));
    ws_.next_layer().connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    timeval tv{5, 0};
    ::setsockopt(ws_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (!origin.empty())
      ws_.set_option(boost::beast::websocket::stream_base::decorator(
          [origin](boost::beast::websocket::request_type& req) {
            req.set(boost::beast::http::field::origin, origin);
          }));
    ws_.handshake(response_, "127.0.0.1", "/ws/time-tracking/?token=" + token, error_);
  }

  bool open() const { return !error_; }

  void send(const nlohmann::json& message) { ws_.write(boost::asio::buffer(message.dump())); }
  void send_text(const std::string& text) { ws_.write(boost::asio::buffer(text)); }

  // The next message, or null when none came (or the socket closed).
  nlohmann::json next() {
    boost::beast::flat_buffer buffer;
    boost::beast::error_code ec;
    ws_.read(buffer, ec);
    if (ec) return nullptr;
    return nlohmann::json::parse(boost::beast::buffers_to_string(buffer.data()));
  }

  // Whether the server closes the socket before sending anything more; false when a message
  // comes first or nothing happens within the read timeout.
  bool closes_without_messages() {
    boost::beast::flat_buffer buffer;
    boost::beast::error_code ec;
    ws_.read(buffer, ec);
    if (!ec) return false;
    namespace net = boost::asio;
    return ec == boost::beast::websocket::error::closed || ec == net::error::eof ||
           ec == net::error::connection_reset;
  }
  // The reason of the server's close frame, once it closed.
  std::string close_reason() const { return std::string(ws_.reason().reason.c_str()); }

  // Messages up to the answer of a "ping": everything the server queued before it.
  std::vector<nlohmann::json> drain() {
    send({{"type", "ping"}});
    std::vector<nlohmann::json> out;
    for (;;) {
      auto m = next();
      if (m.is_null() || m.value("type", "") == "pong") return out;
      out.push_back(std::move(m));
    }
  }

 private:
  boost::asio::io_context ioc_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  boost::beast::websocket::response_type response_;
  boost::beast::error_code error_;
};

}  // namespace velmora::test
