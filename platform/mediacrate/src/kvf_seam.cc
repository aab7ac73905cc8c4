/*
 * Holds the process-wide factory and clock that can stand in for the library's own, and answers
 * the library's lookups of both. The factory is a bare atomic pointer, handed over by exchange.
 * The clock is guarded by a mutex, and g_has_clock lets NowMs skip that mutex while no clock is
 * installed.
 */
#include "kvf_seam.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace mediacrate {
namespace {

std::atomic<mediacrate_testing::KvfFactory*> g_factory{nullptr};

std::mutex& ClockMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}
std::shared_ptr<mediacrate_testing::KvfClock>& Clock() {
  static auto* clock = new std::shared_ptr<mediacrate_testing::KvfClock>;
  return *clock;
}
std::atomic<bool> g_has_clock{false};

}  // namespace

mediacrate_testing::KvfFactory* InstalledFactory() {
  return g_factory.load(std::memory_order_acquire);
}

int64_t NowMs() {
  if (g_has_clock.load(std::memory_order_acquire)) {
    std::shared_ptr<mediacrate_testing::KvfClock> clock;
    {
      // Copied under the lock but called outside it, so a clock replaced meanwhile stays alive for
      // this call.
      std::lock_guard<std::mutex> lock(ClockMutex());
      clock = Clock();
    }
    if (clock && *clock)
      return (*clock)();
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace mediacrate

namespace mediacrate_testing {

KvfFactory* InstallKvfFactory(KvfFactory* factory) {
  return mediacrate::g_factory.exchange(factory, std::memory_order_acq_rel);
}

void InstallKvfClock(KvfClock clock) {
  std::lock_guard<std::mutex> lock(mediacrate::ClockMutex());
  // Taken before the move below, after which clock can no longer be tested.
  const bool has = static_cast<bool>(clock);
  mediacrate::Clock() = std::make_shared<KvfClock>(std::move(clock));
  mediacrate::g_has_clock.store(has, std::memory_order_release);
}

}  // namespace mediacrate_testing
