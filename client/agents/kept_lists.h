#pragma once

// Lists handed to receivers on other threads, kept by the callback that
// made them until those receivers let go, and then freed by a later
// callback: so the thread that allocated a list's records frees them too.
// A list freed on another thread takes the allocator's lock of the thread
// that made it once per text; with a producer still allocating, the two
// threads take turns on that lock and a burst of lists runs at a fraction
// of its speed, or not, by how the threads happen to meet.
//
// At most |limit| lists wait; past it the oldest is let go as it stands
// (its last receiver then frees it). Any thread; a list kept is read only
// through its reference count.

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

template <typename List>
class KeptLists {
 public:
  explicit KeptLists(size_t limit) : limit_(limit) {}
  KeptLists(const KeptLists&) = delete;
  KeptLists& operator=(const KeptLists&) = delete;

  // After |list| was emitted: keeps it, and frees here every list kept
  // before that no receiver holds any more.
  void keep(const List& list) {
    std::vector<List> done;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = kept_.begin(); it != kept_.end();) {
        if (it->isDetached()) {
          done.push_back(std::move(*it));
          it = kept_.erase(it);
        } else {
          ++it;
        }
      }
      // The empty list is shared by all and never detached: nothing to
      // free.
      if (!list.isEmpty())
        kept_.push_back(list);
      while (kept_.size() > limit_) {
        done.push_back(std::move(kept_.front()));
        kept_.pop_front();
      }
    }
    // |done| goes here, outside the lock.
  }

  size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return kept_.size();
  }

 private:
  const size_t limit_;
  std::mutex mutex_;
  std::deque<List> kept_;
};
