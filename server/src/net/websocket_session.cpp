/*
 * Runs one accepted live WebSocket: it finishes the upgrade, attaches to the hub, reads frames,
 * answers them and writes queued messages one at a time. Other threads reach it through deliver
 * and close, which post onto the socket's executor so the queue and close state change there.
 * Closing has two stages. start_close records a reason and lets the write in flight finish before
 * the close frame goes out. end marks the session over, releases its hub seat and closes the
 * socket. Each pending handler holds shared_from_this, which keeps the session alive.
 */
#include "net/websocket_session.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <iostream>
#include <nlohmann/json.hpp>

#include "net/live_message.hpp"
#include "util/time.hpp"

namespace velmora {

namespace net = boost::asio;
using nlohmann::json;

namespace {

constexpr const char* kSessionEnded = "The session has ended.";
constexpr const char* kTokenExpired = "The access token has expired.";

}  // namespace

WebsocketSession::WebsocketSession(tcp::socket&& socket, api::Services& services,
                                   LiveAdmission admission, std::shared_ptr<void> slot)
    : ws_(std::move(socket)),
      services_(services),
      admission_(std::move(admission)),
      slot_(std::move(slot)),
      expiry_(ws_.get_executor()) {}

// Also releases the hub seat on destruction, which covers a session that never reached end.
WebsocketSession::~WebsocketSession() {
  if (services_.live) services_.live->release(admission_.seat);
}

void WebsocketSession::run(beast::http::request<beast::http::string_body> req) {
  // The HTTP read deadline stops applying here; the WebSocket idle timeout set below takes over.
  beast::get_lowest_layer(ws_).expires_never();
  auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
  // Clients ping every 30 seconds; a peer silent for much longer is gone.
  timeouts.idle_timeout = std::chrono::seconds(90);
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  ws_.read_message_max(64 * 1024);
  // The upgrade request was already read by the HTTP side, so the handshake answers that request
  // directly.
  ws_.async_accept(req,
                   beast::bind_front_handler(&WebsocketSession::on_accept, shared_from_this()));
}

void WebsocketSession::on_accept(beast::error_code ec) {
  if (ec) return end();
  // Reading starts before attaching, so that after a refused attach the read loop can still see
  // the peer's reply to the close frame.
  do_read();
  // The session may have ended between the upgrade's admission and now.
  if (services_.live && !services_.live->attach(admission_.seat, shared_from_this()))
    return start_close(kSessionEnded);
  // The token's remaining wall-clock lifetime is moved onto the steady clock. A token that has
  // already lapsed gives a past deadline, and the timer fires at once.
  expiry_.expires_at(std::chrono::steady_clock::now() +
                     (admission_.token_expires - std::chrono::system_clock::now()));
  expiry_.async_wait([self = shared_from_this()](beast::error_code ec) {
    // Cancellation from start_close or end arrives as an error and is ignored.
    if (!ec) self->start_close(kTokenExpired);
  });
}

void WebsocketSession::do_read() {
  ws_.async_read(buffer_,
                 beast::bind_front_handler(&WebsocketSession::on_read, shared_from_this()));
}

void WebsocketSession::on_read(beast::error_code ec, std::size_t) {
  if (ec) return end();
  // The frame is copied out and the buffer emptied, so the next read starts with nothing left
  // over.
  std::string text = beast::buffers_to_string(buffer_.data());
  buffer_.consume(buffer_.size());
  // Frames that arrive after start_close are still read, so the peer's close reply is seen, but
  // they are not answered.
  if (!close_reason_) answer(text);
  if (!ended_) do_read();
}

void WebsocketSession::answer(const std::string& text) {
  LiveAnswer answer = answer_live_message(text);
  // Any reply is queued before the state message, so the client receives them in that order.
  if (answer.reply) queue(std::make_shared<const std::string>(std::move(*answer.reply)));
  if (!answer.wants_current_state) return;
  try {
    queue(std::make_shared<const std::string>(
        api::current_state_message(services_, admission_.user_id, now_millis())));
  } catch (const std::exception& e) {
    // A failure to build the state is logged and reported to the client, and the session stays
    // open.
    std::cerr << "velmora-server: live state for user " << admission_.user_id << ": " << e.what()
              << "\n";
    queue(std::make_shared<const std::string>(
        json{{"type", "error"}, {"message", "The current state could not be read. Try again."}}
            .dump()));
  }
}

void WebsocketSession::deliver(std::shared_ptr<const std::string> message) {
  // The shared pointer captured here keeps the session alive until the posted handler runs on the
  // socket's executor.
  net::post(ws_.get_executor(),
            [self = shared_from_this(), message = std::move(message)]() mutable {
              self->queue(std::move(message));
            });
}

void WebsocketSession::close(std::string reason) {
  net::post(ws_.get_executor(), [self = shared_from_this(), reason = std::move(reason)]() mutable {
    self->start_close(std::move(reason));
  });
}

void WebsocketSession::queue(std::shared_ptr<const std::string> message) {
  // Once closing or ended, new messages are dropped without being queued.
  if (ended_ || close_reason_) return;
  // With kMaxQueued at 256, a 257th pending message ends the session instead of growing the queue.
  if (queue_.size() >= kMaxQueued) {
    std::cerr << "velmora-server: a live client of user " << admission_.user_id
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
  // The front entry is the message just written. It stays queued until now because the write
  // buffer points into it.
  queue_.pop_front();
  if (ended_) return;
  // start_close cut the queue down to the write that was in flight, so the close frame follows it.
  if (close_reason_) return send_close();
  if (queue_.empty()) return;
  ws_.async_write(net::buffer(*queue_.front()),
                  beast::bind_front_handler(&WebsocketSession::on_write, shared_from_this()));
}

void WebsocketSession::start_close(std::string reason) {
  if (ended_ || close_reason_) return;
  close_reason_ = std::move(reason);
  expiry_.cancel();
  // Nothing more is sent but the close frame, after the write in flight if there is one.
  if (queue_.empty()) return send_close();
  // Keeping only the front entry keeps the string that the pending write points into; on_write
  // then sends the close frame.
  queue_.resize(1);
}

void WebsocketSession::send_close() {
  if (close_sent_ || ended_) return;
  close_sent_ = true;
  // The read loop sees the peer's answer (or the handshake timeout) and ends the session.
  ws_.async_close(websocket::close_reason(websocket::close_code::policy_error, *close_reason_),
                  [self = shared_from_this()](beast::error_code ec) {
                    // Only a failed close ends the session here. After a successful close, the
                    // read loop's error ends it.
                    if (ec) self->end();
                  });
}

void WebsocketSession::end() {
  if (ended_) return;
  ended_ = true;
  expiry_.cancel();
  if (services_.live) services_.live->release(admission_.seat);
  // The queue stays until the session goes: a write in flight still points into it.
  beast::error_code ignored;
  // Shutdown errors are ignored; the peer may already have dropped the connection.
  beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(ws_).close();
}

}  // namespace velmora
