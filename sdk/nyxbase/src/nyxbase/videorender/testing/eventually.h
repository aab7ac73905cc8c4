#pragma once

// For tests of window threads: waits, bounded, for what another thread
// does (a paint, a window coming up); false when it never came.

#include <chrono>
#include <thread>

namespace rtcimp {
namespace testing {

template <class Pred>
bool Eventually(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace testing
}  // namespace rtcimp
