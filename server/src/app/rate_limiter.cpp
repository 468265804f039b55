/*
 * Keeps token buckets keyed by string in one map, under a mutex. take brings each named bucket up
 * to `now` with current, refuses all of them if any lacks a whole token, and otherwise spends one
 * from each and writes them back with store. give_back adds a token back the same way. A bucket
 * that is full again is erased, and prune keeps the map near max_keys.
 */
#include "app/rate_limiter.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora {

RateLimiter::State RateLimiter::current(const std::string& key, const RateRule& rule,
                                        Millis now) const {
  auto it = buckets_.find(key);
  // A key with no entry is a full bucket, last updated now.
  if (it == buckets_.end()) return {double(rule.burst), now, now};
  State s = it->second;
  double refill_ms = double(std::chrono::milliseconds(rule.refill).count());
  // If time has gone backwards, nothing is added. For example, burst 10, refill 60 s, 2.5 tokens
  // and 30000 ms elapsed give 2.5 + 30000/60000 = 3.0.
  if (now > s.updated)
    s.tokens = std::min(double(rule.burst), s.tokens + double(now - s.updated) / refill_ms);
  s.updated = now;
  return s;
}

void RateLimiter::store(const std::string& key, const RateRule& rule, State s, Millis now) {
  double refill_ms = double(std::chrono::milliseconds(rule.refill).count());
  if (s.tokens >= double(rule.burst)) {
    buckets_.erase(key);  // a full bucket is the same as none
    return;
  }
  // full_at is when the bucket refills completely: burst 10, 9 tokens and refill 60 s give now +
  // 60000 ms.
  s.full_at = now + Millis(std::ceil((double(rule.burst) - s.tokens) * refill_ms));
  // Pruning happens only when a new key would enter a map already at max_keys; updating an
  // existing key never prunes.
  if (!buckets_.count(key) && buckets_.size() >= max_keys_) prune(now);
  buckets_[key] = s;
}

void RateLimiter::prune(Millis now) {
  std::erase_if(buckets_, [now](const auto& entry) { return entry.second.full_at <= now; });
  if (buckets_.size() < max_keys_) return;
  // Still crowded: drop the older half, the buckets closest to full.
  std::vector<Millis> times;
  times.reserve(buckets_.size());
  for (const auto& [key, state] : buckets_) times.push_back(state.full_at);
  // nth_element finds the median full_at. Every bucket at or below it is erased, which removes at
  // least half, or more when times tie.
  auto middle = times.begin() + std::ptrdiff_t(times.size() / 2);
  std::nth_element(times.begin(), middle, times.end());
  Millis cut = *middle;
  std::erase_if(buckets_, [cut](const auto& entry) { return entry.second.full_at <= cut; });
}

std::optional<std::chrono::seconds> RateLimiter::take(std::initializer_list<Bucket> buckets,
                                                      Millis now) {
  std::lock_guard lock(mutex_);
  Millis wait_ms = 0;
  std::vector<State> states;
  states.reserve(buckets.size());
  for (const auto& [key, rule] : buckets) {
    State s = current(key, rule, now);
    if (s.tokens < 1.0) {
      double refill_ms = double(std::chrono::milliseconds(rule.refill).count());
      // The wait is the longest among the short buckets. For example, 0.4 tokens with refill 60 s
      // give ceil(0.6 × 60000) = 36000 ms.
      wait_ms = std::max(wait_ms, Millis(std::ceil((1.0 - s.tokens) * refill_ms)));
    }
    states.push_back(s);
  }
  // Milliseconds are rounded up to whole seconds, so 1 ms becomes 1 s. Nothing is stored on a
  // refusal, so a refused attempt costs no token.
  if (wait_ms > 0) return std::chrono::seconds((wait_ms + 999) / 1000);
  // states was filled in the same order as buckets, so walking both together pairs each state with
  // its key.
  auto state = states.begin();
  for (const auto& [key, rule] : buckets) {
    state->tokens -= 1.0;
    store(key, rule, *state++, now);
  }
  return std::nullopt;
}

void RateLimiter::give_back(std::initializer_list<Bucket> buckets, Millis now) {
  std::lock_guard lock(mutex_);
  for (const auto& [key, rule] : buckets) {
    State s = current(key, rule, now);
    // The token is capped at burst; store then erases a bucket that is full again.
    s.tokens = std::min(double(rule.burst), s.tokens + 1.0);
    store(key, rule, s, now);
  }
}

std::size_t RateLimiter::size() {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

}  // namespace velmora
