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
    return map_[key];
  }

  // A missing key is ignored.
  void erase(const Key& key) {
    rtc::CritScope scope(crit_.get());
    map_.erase(key);
  }
  void erase(iterator it) {
    rtc::CritScope scope(crit_.get());
    map_.erase(it);
  }

  void clear() {
    rtc::CritScope scope(crit_.get());
    map_.clear();
  }

  size_t size() const {
    rtc::CritScope scope(crit_.get());
    return map_.size();
  }

  // Under the lock as well: an unlocked read of the count races with a
  // writer on another thread.
  bool empty() const {
    rtc::CritScope scope(crit_.get());
    return map_.empty();
  }

 private:
  // Declared first so that it outlives the values: destroying a value (a
  // counted reference) may call back into this map.
  std::unique_ptr<rtc::CriticalSection> crit_;
  Container map_;
};

}  // namespace rtcimp
