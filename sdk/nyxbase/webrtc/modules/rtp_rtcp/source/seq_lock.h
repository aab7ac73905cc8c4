#pragma once

#include <stdint.h>

#include <atomic>
#include <thread>

namespace webrtc {

// Values one thread keeps writing and other threads read together, without
// the writer ever waiting: the writer marks the values as changing (an odd
// count), stores them and marks them done; a reader loads them and starts
// again when the count moved meanwhile. Readers never write, so any number
// of them leave the writer alone.
//
// The values are atomics of their own, stored with Put and loaded with Get
// (release and acquire: plain moves on x86, and an order the thread
// sanitizer follows). Only one thread at a time may write; writes from
// several threads need an order between them of their own.
//
//   lock.BeginWrite(); SeqLock::Put(a_, a); SeqLock::Put(b_, b);
//   lock.EndWrite();
//   uint32_t count;
//   do {
//     count = lock.BeginRead();
//     a = SeqLock::Get(a_); b = SeqLock::Get(b_);
//   } while (lock.Changed(count));
class SeqLock {
 public:
  void BeginWrite() {
    count_.store(count_.load(std::memory_order_relaxed) + 1,
                 std::memory_order_relaxed);
  }
  void EndWrite() {
    count_.store(count_.load(std::memory_order_relaxed) + 1,
                 std::memory_order_release);
  }

  // Each release store keeps the odd count before it: a reader that sees a
  // new value also sees the count moved.
  template <typename V>
  static void Put(std::atomic<V>& to, V value) {
    to.store(value, std::memory_order_release);
  }
  // Acquire loads keep the count's second load after all of them.
  template <typename V>
  static V Get(const std::atomic<V>& from) {
    return from.load(std::memory_order_acquire);
  }

  // Waits out a write under way (its writer may be preempted halfway).
  uint32_t BeginRead() const {
    for (int attempt = 0;; ++attempt) {
      const uint32_t count = count_.load(std::memory_order_acquire);
      if ((count & 1) == 0)
        return count;
      if (attempt >= 64)
        std::this_thread::yield();
    }
  }
  bool Changed(uint32_t count) const {
    return count_.load(std::memory_order_relaxed) != count;
  }

 private:
  std::atomic<uint32_t> count_{0};
};

}  // namespace webrtc
