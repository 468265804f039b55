/*
 * Keeps, per user, the seats of open live sockets and counts them against a per-account cap and a
 * total cap. A socket's life is reserve when its upgrade is admitted, attach once the socket
 * object exists, and release when it goes. publish and the end_* calls gather that user's live
 * subscribers under the mutex and then call deliver or close after dropping it. Ending a session
 * only marks seats ended, so the counts fall only on release.
 */
#include "app/live_hub.hpp"

#include <algorithm>

namespace velmora {

std::shared_ptr<LiveSeat> LiveHub::reserve(Id user_id, std::string session,
                                           std::optional<Refusal>& refusal) {
  std::lock_guard lock(mutex_);
  // operator[] creates an empty list for a user seen for the first time; on refusal that list is
  // erased again, so refused users leave no entry behind.
  auto& seats = by_user_[user_id];
  // The per-account cap is checked first, so a user at their own cap gets account_full even when
  // the service is also full.
  if (seats.size() >= limits_.per_account) {
    refusal = Refusal::account_full;
  } else if (total_ >= limits_.total) {
    refusal = Refusal::service_full;
  }
  if (refusal) {
    if (seats.empty()) by_user_.erase(user_id);
    return nullptr;
  }
  auto seat = std::make_shared<LiveSeat>();
  seat->user_id = user_id;
  seat->session = std::move(session);
  seats.push_back(seat);
  ++total_;
  return seat;
}

bool LiveHub::attach(const std::shared_ptr<LiveSeat>& seat,
                     const std::shared_ptr<LiveSubscriber>& subscriber) {
  std::lock_guard lock(mutex_);
  // This runs under the same mutex that end_matching holds while setting `ended`. A session ended
  // between reserve and attach is therefore seen here, and the socket is refused rather than
  // seated without anyone noticing.
  if (seat->ended) return false;
  seat->subscriber = subscriber;
  return true;
}

void LiveHub::release(const std::shared_ptr<LiveSeat>& seat) {
  if (!seat) return;
  std::lock_guard lock(mutex_);
  auto it = by_user_.find(seat->user_id);
  if (it == by_user_.end()) return;
  auto& seats = it->second;
  // Seats are matched by pointer identity. A second release of the same seat finds nothing and
  // returns, so total_ drops once per seat.
  auto found = std::find(seats.begin(), seats.end(), seat);
  if (found == seats.end()) return;
  seats.erase(found);
  --total_;
  if (seats.empty()) by_user_.erase(it);
}

void LiveHub::publish(Id user_id, std::string message) {
  std::vector<std::shared_ptr<LiveSubscriber>> targets;
  {
    std::lock_guard lock(mutex_);
    auto it = by_user_.find(user_id);
    if (it == by_user_.end()) return;
    targets.reserve(it->second.size());
    for (const auto& seat : it->second)
      if (!seat->ended)
        if (auto s = seat->subscriber.lock()) targets.push_back(std::move(s));
  }
  // One immutable copy of the message is shared by every target socket, not copied per socket.
  auto shared = std::make_shared<const std::string>(std::move(message));
  for (const auto& s : targets) s->deliver(shared);
}

template <class Match>
void LiveHub::end_matching(Id user_id, const std::string& reason, Match match) {
  std::vector<std::shared_ptr<LiveSubscriber>> targets;
  {
    std::lock_guard lock(mutex_);
    auto it = by_user_.find(user_id);
    if (it == by_user_.end()) return;
    // The seats stay counted until their sockets are gone; they only stop receiving.
    for (const auto& seat : it->second) {
      if (seat->ended || !match(*seat)) continue;
      seat->ended = true;
      if (auto s = seat->subscriber.lock()) targets.push_back(std::move(s));
    }
  }
  // close runs after the lock is released, like deliver in publish, so queuing work on each socket
  // never happens while the hub is locked.
  for (const auto& s : targets) s->close(reason);
}

void LiveHub::end_session(Id user_id, const std::string& session, const std::string& reason) {
  end_matching(user_id, reason, [&](const LiveSeat& seat) { return seat.session == session; });
}

void LiveHub::end_sessions_of(Id user_id, const std::optional<std::string>& keep_session,
                              const std::string& reason) {
  end_matching(user_id, reason, [&](const LiveSeat& seat) {
    // With no keep_session, every seat of the user matches.
    return !keep_session || seat.session != *keep_session;
  });
}

std::size_t LiveHub::subscriber_count(Id user_id) {
  std::lock_guard lock(mutex_);
  auto it = by_user_.find(user_id);
  if (it == by_user_.end()) return 0;
  return std::count_if(it->second.begin(), it->second.end(), [](const auto& seat) {
    // A seat not yet attached holds an empty weak_ptr, which counts as expired, so only attached,
    // live, not-ended seats are counted.
    return !seat->ended && !seat->subscriber.expired();
  });
}

}  // namespace velmora
