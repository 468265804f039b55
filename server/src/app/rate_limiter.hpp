#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace velmora {

// A token bucket: `burst` attempts at once, then one more each `refill`.
struct RateRule {
  int burst;
  std::chrono::seconds refill;
};

// The limits on the endpoints that take a password or send mail. Successful sign-ins and
// password checks never count, so a person who types correctly is never held up.
struct RateLimits {
  RateRule failed_sign_ins_per_address{10, std::chrono::seconds(60)};
  RateRule failed_sign_ins_per_client{30, std::chrono::seconds(20)};
  // A household or a test run signs up many accounts from one address; the captcha is the
  // real guard, this bounds a flood that got past it.
  RateRule sign_ups_per_client{100, std::chrono::seconds(10)};
  RateRule mails_per_address{3, std::chrono::seconds(300)};
  RateRule mails_per_client{10, std::chrono::seconds(60)};
  RateRule password_changes_per_account{5, std::chrono::seconds(60)};
  RateRule password_changes_per_client{10, std::chrono::seconds(60)};
  RateRule password_resets_per_client{10, std::chrono::seconds(60)};
  // Buckets kept at most; full buckets are dropped first, then the longest-idle.
  std::size_t max_keys = 100000;
};

// Attempt counters by key (an address, a client, an account), in memory only.
class RateLimiter {
 public:
  using Millis = std::int64_t;
  using Bucket = std::pair<std::string, RateRule>;

  explicit RateLimiter(std::size_t max_keys = 100000) : max_keys_(max_keys) {}

  // Takes one attempt from every bucket, or from none: empty when taken, else the time until
  // each of them has an attempt again.
  std::optional<std::chrono::seconds> take(std::initializer_list<Bucket> buckets, Millis now);
  // Returns an attempt that turned out not to count (a successful sign-in).
  void give_back(std::initializer_list<Bucket> buckets, Millis now);
  std::size_t size();

 private:
  struct State {
    double tokens = 0;
    Millis updated = 0;
    Millis full_at = 0;  // when the bucket holds `burst` again
  };
  // The state brought up to `now`; a missing key is a full bucket.
  State current(const std::string& key, const RateRule& rule, Millis now) const;
  void store(const std::string& key, const RateRule& rule, State state, Millis now);
  void prune(Millis now);

  std::size_t max_keys_;
  std::mutex mutex_;
  std::unordered_map<std::string, State> buckets_;
};

}  // namespace velmora
