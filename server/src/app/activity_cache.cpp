/*
 * Keeps a version number per user and at most one activity snapshot per user, tied to that number,
 * all under one mutex. A reader takes version() before its transaction, calls find() with it, and
 * passes the same number to store(). After a write, bump() hands out a new number, so both find()
 * and store() fail for the old one.
 */
#include "app/activity_cache.hpp"

namespace velmora {

std::uint64_t ActivityCache::version(Id user_id) {
  std::lock_guard lock(mutex_);
  auto [it, inserted] = versions_.try_emplace(user_id, 0);
  if (inserted) it->second = next_version_++;
  return it->second;
}

std::shared_ptr<const ActivitySnapshot> ActivityCache::find(Id user_id, std::uint64_t version) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(user_id);
  if (it == entries_.end() || it->second.version != version) return nullptr;
  auto current = versions_.find(user_id);
  if (current == versions_.end() || current->second != version) return nullptr;
  return it->second.snapshot;
}

void ActivityCache::store(Id user_id, std::uint64_t version,
                          std::shared_ptr<const ActivitySnapshot> snapshot) {
  std::lock_guard lock(mutex_);
  auto current = versions_.find(user_id);
  if (current == versions_.end() || current->second != version) return;
  // When the cache is full and the user is new, every snapshot is dropped at once.
  if (entries_.size() >= kMaxUsers && !entries_.count(user_id)) entries_.clear();
  entries_[user_id] = Entry{version, std::move(snapshot)};
}

void ActivityCache::bump(Id user_id) {
  std::lock_guard lock(mutex_);
  // Versions only grow, across users too, so a forgotten user never reuses an old number.
  versions_[user_id] = next_version_++;
  entries_.erase(user_id);
  // After a clear, version() hands out fresh numbers, so old snapshots can no longer match.
  if (versions_.size() > 16 * kMaxUsers) versions_.clear();
}

}  // namespace velmora
