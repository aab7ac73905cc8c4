#pragma once

// An ordered map with a lock of its own, for tables that one thread fills
// while another walks them. Each operation is one critical section; a walk
// keeps the scope of lock() alive from begin() to end():
//
//   auto scope = map.lock();
//   for (auto it = map.begin(); it != map.end(); ++it) ...
//
// The lock is re-entrant, so a thread inside a walk may call every other
// operation. References from operator[] stay valid until their entry is
// erased; lookup-then-insert is atomic only under lock().

#include <stddef.h>

#include <atomic>
#include <map>
#include <memory>

#include "webrtc/base/criticalsection.h"

namespace rtcimp {

template <class Key, class Value>
class LockedMap {
 public:
  typedef std::map<Key, Value> Container;
  typedef typename Container::iterator iterator;

  LockedMap() : crit_(new rtc::CriticalSection) {}
  LockedMap(const LockedMap&) = delete;
  LockedMap& operator=(const LockedMap&) = delete;

  rtc::CritScope lock() const { return rtc::CritScope(crit_.get()); }

  iterator begin() {
    rtc::CritScope scope(crit_.get());
    return map_.begin();
  }
  iterator end() {
    rtc::CritScope scope(crit_.get());
    return map_.end();
  }

  bool contains(const Key& key) const {
    rtc::CritScope scope(crit_.get());
    return map_.find(key) != map_.end();
  }

  // A copy of the value, or a default one for a missing key.
  Value find(const Key& key) const {
    rtc::CritScope scope(crit_.get());
    auto it = map_.find(key);
    return it == map_.end() ? Value() : it->second;
  }

  // Inserts a default value for a missing key.
  Value& operator[](const Key& key) {
    rtc::CritScope scope(crit_.get());
    Value& value = map_[key];
    count_.store(map_.size(), std::memory_order_release);
    return value;
  }

  // A missing key is ignored.
  void erase(const Key& key) {
    rtc::CritScope scope(crit_.get());
    map_.erase(key);
    count_.store(map_.size(), std::memory_order_release);
  }
  void erase(iterator it) {
    rtc::CritScope scope(crit_.get());
    map_.erase(it);
    count_.store(map_.size(), std::memory_order_release);
  }

  void clear() {
    rtc::CritScope scope(crit_.get());
    map_.clear();
    count_.store(0, std::memory_order_release);
  }

  size_t size() const {
    rtc::CritScope scope(crit_.get());
    return map_.size();
  }

  // Without the lock: a hint for a thread that must not wait (the mixer's
  // cycle asks it), which may already be stale when it returns. The count
  // is kept apart so that reading it never races with a writer.
  bool empty() const { return count_.load(std::memory_order_acquire) == 0; }

 private:
  // Declared first so that it outlives the values: destroying a value (a
  // counted reference) may call back into this map.
  std::unique_ptr<rtc::CriticalSection> crit_;
  std::atomic<size_t> count_{0};
  Container map_;
};

}  // namespace rtcimp
