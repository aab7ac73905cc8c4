#include "src/nyxbase/testing/sdk_main_thread_pump.h"

#include <poll.h>

#include <chrono>

#include "src/nyxbase/rtthread.h"

namespace rtcbase {
namespace testing {

namespace {

// The main thread, when the caller is it.
RtThread* CallingMainThread() {
  RtThread* main = RtThread::mainThread();
  return main->isCurrent() && main->hostLoopFd() >= 0 ? main : nullptr;
}

// A quiet descriptor is pumped anyway after this long: a fake clock moves
// no timer of the system.
constexpr int kSliceMs = 5;

}  // namespace

bool PumpMainThreadUntil(const std::function<bool()>& done, int timeout_ms) {
  RtThread* main = CallingMainThread();
  if (!main)
    return false;
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(timeout_ms);
  main->pumpHostLoop();
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0)
      return false;
    pollfd p = {main->hostLoopFd(), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left < kSliceMs ? left : kSliceMs));
    main->pumpHostLoop();
  }
  return true;
}

bool PumpMainThreadPending() {
  RtThread* main = CallingMainThread();
  if (!main)
    return false;
  main->pumpHostLoop();
  return true;
}

}  // namespace testing
}  // namespace rtcbase
