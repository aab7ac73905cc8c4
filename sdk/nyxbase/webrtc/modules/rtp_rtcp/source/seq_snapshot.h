#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <type_traits>

namespace webrtc {

// A value one thread keeps writing and other threads read whole, without
// the writer ever waiting: the writer marks the copy as changing (an odd
// count), stores it word by word and marks it done; a reader copies it and
// starts again when the count moved meanwhile. Readers never write, so any
// number of them leave the writer alone.
//
// Only one thread at a time may Store (calls from several threads need an
// order between them of their own). The words are atomics, loaded and
// stored with acquire and release: on x86 these are plain moves, and the
// ordering is the one the thread sanitizer understands.
template <typename T>
class SeqSnapshot {
  static_assert(std::is_trivially_copyable<T>::value,
                "the value is copied word by word");

 public:
  explicit SeqSnapshot(const T& initial) { Store(initial); }

  void Store(const T& value) {
    uint64_t words[kWords] = {};
    memcpy(words, &value, sizeof(T));
    const uint32_t count = count_.load(std::memory_order_relaxed);
    count_.store(count + 1, std::memory_order_relaxed);
    // Each release store keeps the odd count before it: a reader that sees
    // a new word also sees the count moved.
    for (size_t i = 0; i < kWords; ++i)
      words_[i].store(words[i], std::memory_order_release);
    count_.store(count + 2, std::memory_order_release);
  }

  T Load() const {
    uint64_t words[kWords];
    for (int attempt = 0;; ++attempt) {
      const uint32_t before = count_.load(std::memory_order_acquire);
      if ((before & 1) == 0) {
        // Acquire loads keep the count's second load after all of them.
        for (size_t i = 0; i < kWords; ++i)
          words[i] = words_[i].load(std::memory_order_acquire);
        if (count_.load(std::memory_order_relaxed) == before)
          break;
      }
      // A writer stopped halfway (preempted) is let run.
      if (attempt >= 64)
        std::this_thread::yield();
    }
    T value;
    memcpy(&value, words, sizeof(T));
    return value;
  }

 private:
  static constexpr size_t kWords = (sizeof(T) + 7) / 8;

  std::atomic<uint32_t> count_{0};
  std::atomic<uint64_t> words_[kWords];
};

}  // namespace webrtc
