#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/records.hpp"

namespace velmora {

// One open live socket, as the hub sees it. Neither call may block: they only queue work on the
// socket's own strand.
class LiveSubscriber {
 public:
  virtual ~LiveSubscriber() = default;
  virtual void deliver(std::shared_ptr<const std::string> message) = 0;
  // Closes the socket, telling the client why (at most 123 bytes, the limit of a close frame).
  virtual void close(std::string reason) = 0;
};

struct LiveLimits {
  std::size_t per_account = 32;
  std::size_t total = 4096;
};

// The place of one live socket, taken when its upgrade is admitted and given back when the
// socket goes. It names the session whose access token opened the socket.
struct LiveSeat {
  Id user_id = 0;
  std::string session;
  std::weak_ptr<LiveSubscriber> subscriber;
  bool ended = false;  // the session ended: nothing more is delivered
};

// What an admitted upgrade hands to its socket: whose it is, the seat it holds in the hub and
// when the access token that opened it lapses.
struct LiveAdmission {
  Id user_id = 0;
  std::shared_ptr<LiveSeat> seat;
  std::chrono::system_clock::time_point token_expires;
};

// Who listens for which user's changes, and how many sockets are open. Publishing copies the
// user's list under the lock and delivers after releasing it, so a slow socket never holds up a
// join, a leave or another user.
class LiveHub {
 public:
  enum class Refusal { account_full, service_full };

  explicit LiveHub(LiveLimits limits = {}) : limits_(limits) {}

  // A seat for one more socket of `user_id`, or why there is none. Taken before the session is
  // checked, so that a session ending meanwhile always finds the seat.
  std::shared_ptr<LiveSeat> reserve(Id user_id, std::string session,
                                    std::optional<Refusal>& refusal);
  // Seats the socket; false when its session ended since the seat was taken.
  bool attach(const std::shared_ptr<LiveSeat>& seat,
              const std::shared_ptr<LiveSubscriber>& subscriber);
  // Gives the seat back; safe to call more than once.
  void release(const std::shared_ptr<LiveSeat>& seat);
  void publish(Id user_id, std::string message);
  // Closes every socket of one session of the user.
  void end_session(Id user_id, const std::string& session, const std::string& reason);
  // Closes every socket of the user, except those of `keep_session` when given.
  void end_sessions_of(Id user_id, const std::optional<std::string>& keep_session,
                       const std::string& reason);
  // Seated sockets that receive the user's changes.
  std::size_t subscriber_count(Id user_id);
  const LiveLimits& limits() const { return limits_; }

 private:
  template <class Match>
  void end_matching(Id user_id, const std::string& reason, Match match);

  LiveLimits limits_;
  std::mutex mutex_;
  std::unordered_map<Id, std::vector<std::shared_ptr<LiveSeat>>> by_user_;
  std::size_t total_ = 0;
};

}  // namespace velmora
