#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/records.hpp"

namespace velmora {

// A user's activities as last read, with each one's JSON written out up to its closing brace.
struct ActivitySnapshot {
  std::vector<Activity> activities;
  std::vector<std::string> json_heads;
};

// Keeps each user's activity list between requests. Every request that writes for a user bumps
// that user's version after it commits; a snapshot counts only for the version that was current
// before the reading transaction began, so a read that overlaps a write is never kept.
class ActivityCache {
 public:
  static constexpr std::size_t kMaxUsers = 256;

  std::uint64_t version(Id user_id);
  std::shared_ptr<const ActivitySnapshot> find(Id user_id, std::uint64_t version);
  void store(Id user_id, std::uint64_t version, std::shared_ptr<const ActivitySnapshot> snapshot);
  void bump(Id user_id);

 private:
  struct Entry {
    std::uint64_t version = 0;
    std::shared_ptr<const ActivitySnapshot> snapshot;
  };
  std::mutex mutex_;
  std::uint64_t next_version_ = 1;
  std::unordered_map<Id, std::uint64_t> versions_;
  std::unordered_map<Id, Entry> entries_;
};

}  // namespace velmora
