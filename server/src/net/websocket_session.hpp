#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "api/api.hpp"
#include "app/live_hub.hpp"

namespace velmora {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

// One live socket of a signed-in user. It answers "ping" and "get_current_state" and forwards
// what the hub publishes for its user. Messages wait in a bounded queue: a client that cannot
// keep up is closed rather than allowed to hold memory or delay anyone else. The socket closes
// when its session ends or its access token lapses; the client reconnects with a fresh token.
class WebsocketSession : public LiveSubscriber,
                         public std::enable_shared_from_this<WebsocketSession> {
 public:
  static constexpr std::size_t kMaxQueued = 256;

  // `slot` is the connection's place among the open connections, held until the socket goes.
  WebsocketSession(tcp::socket&& socket, api::Services& services, LiveAdmission admission,
                   std::shared_ptr<void> slot);
  ~WebsocketSession() override;
  void run(beast::http::request<beast::http::string_body> req);
  // Any thread; the message is sent from the socket's strand.
  void deliver(std::shared_ptr<const std::string> message) override;
  // Any thread; the close frame is sent from the socket's strand.
  void close(std::string reason) override;

 private:
  void on_accept(beast::error_code ec);
  void do_read();
  void on_read(beast::error_code ec, std::size_t bytes);
  void answer(const std::string& text);
  void queue(std::shared_ptr<const std::string> message);
  void on_write(beast::error_code ec, std::size_t bytes);
  void start_close(std::string reason);
  void send_close();
  void end();

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  api::Services& services_;
  LiveAdmission admission_;
  std::shared_ptr<void> slot_;
  boost::asio::steady_timer expiry_;
  std::deque<std::shared_ptr<const std::string>> queue_;
  std::optional<std::string> close_reason_;  // set once the socket is closing
  bool close_sent_ = false;
  bool ended_ = false;
};

}  // namespace velmora
