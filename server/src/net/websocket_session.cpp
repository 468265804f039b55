#include "net/websocket_session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <iostream>
#include <nlohmann/json.hpp>

#include "util/time.hpp"

namespace velmora {

namespace net = boost::asio;
using nlohmann::json;

WebsocketSession::WebsocketSession(tcp::socket&& socket, api::Services& services, Id user_id)
    : ws_(std::move(socket)), services_(services), user_id_(user_id) {}

WebsocketSession::~WebsocketSession() {
  if (joined_ && services_.live) services_.live->leave(user_id_, this);
}

void WebsocketSession::run(beast::http::request<beast::http::string_body> req) {
  beast::get_lowest_layer(ws_).expires_never();
  auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
  // Clients ping every 30 seconds; a peer silent for much longer is gone.
  timeouts.idle_timeout = std::chrono::seconds(90);
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  ws_.read_message_max(64 * 1024);
  ws_.async_accept(req,
                   beast::bind_front_handler(&WebsocketSession::on_accept, shared_from_this()));
}

void WebsocketSession::on_accept(beast::error_code ec) {
  if (ec) return;
  if (services_.live) {
    services_.live->join(user_id_, shared_from_this());
    joined_ = true;
  }
  do_read();
}

void WebsocketSession::do_read() {
  ws_.async_read(buffer_,
                 beast::bind_front_handler(&WebsocketSession::on_read, shared_from_this()));
}

void WebsocketSession::on_read(beast::error_code ec, std::size_t) {
  if (ec) return end();
  std::string text = beast::buffers_to_string(buffer_.data());
  buffer_.consume(buffer_.size());
  answer(text);
  if (!ended_) do_read();
}

void WebsocketSession::answer(const std::string& text) {
  auto reply = [&](json message) {
    queue(std::make_shared<const std::string>(
        message.dump(-1, ' ', false, json::error_handler_t::replace)));
  };
  json message;
  try {
    message = json::parse(text);
  } catch (const json::parse_error&) {
    return reply({{"type", "error"}, {"message", "The message is not valid JSON."}});
  }
  if (!message.is_object() || !message.contains("type") || !message["type"].is_string())
    return reply({{"type", "error"}, {"message", "A message is a JSON object with a \"type\"."}});
  const std::string type = message["type"];
  if (type == "ping") return reply({{"type", "pong"}});
  if (type == "get_current_state") {
    try {
      queue(std::make_shared<const std::string>(
          api::current_state_message(services_, user_id_, now_millis())));
    } catch (const std::exception& e) {
      std::cerr << "velmora-server: live state for user " << user_id_ << ": " << e.what() << "\n";
      reply({{"type", "error"}, {"message", "The current state could not be read. Try again."}});
    }
  }
  // Other types are for newer clients and are ignored.
}

void WebsocketSession::deliver(std::shared_ptr<const std::string> message) {
  net::post(ws_.get_executor(),
            [self = shared_from_this(), message = std::move(message)]() mutable {
              self->queue(std::move(message));
            });
}

void WebsocketSession::queue(std::shared_ptr<const std::string> message) {
  if (ended_) return;
  if (queue_.size() >= kMaxQueued) {
    std::cerr << "velmora-server: a live client of user " << user_id_
              << " fell too far behind and was disconnected\n";
    return end();
  }
  queue_.push_back(std::move(message));
  if (queue_.size() > 1) return;  // a write is already in flight
  ws_.text(true);
  ws_.async_write(net::buffer(*queue_.front()),
                  beast::bind_front_handler(&WebsocketSession::on_write, shared_from_this()));
}

void WebsocketSession::on_write(beast::error_code ec, std::size_t) {
  if (ec) return end();
  queue_.pop_front();
  if (queue_.empty() || ended_) return;
  ws_.async_write(net::buffer(*queue_.front()),
                  beast::bind_front_handler(&WebsocketSession::on_write, shared_from_this()));
}

void WebsocketSession::end() {
  if (ended_) return;
  ended_ = true;
  if (joined_ && services_.live) {
    services_.live->leave(user_id_, this);
    joined_ = false;
  }
  // The queue stays until the session goes: a write in flight still points into it.
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(ws_).close();
}

}  // namespace velmora
