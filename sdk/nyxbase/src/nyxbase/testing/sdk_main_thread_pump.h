#pragma once

// The application's event loop of a test outside nyxbase: runs the work
// posted to the SDK main thread (listener events of the engine and its
// modules) on the calling thread, which must be that main thread.

#include <functional>

#include "nyx_export.h"

namespace rtcbase {
namespace testing {

// Bounds the pumps of the tests; nothing waits this long when it works.
constexpr int kSdkPumpTimeoutMs = 5000;

// Pumps the main thread's host loop until |done| holds (true) or
// |timeout_ms| of real time passed (false). It also pumps when the loop's
// descriptor stays quiet, so that messages made due by a fake clock run.
NYXBASE_API bool PumpMainThreadUntil(const std::function<bool()>& done,
                                     int timeout_ms = kSdkPumpTimeoutMs);

// Runs what waits on the main thread now, without waiting; false when the
// calling thread is not the main thread.
NYXBASE_API bool PumpMainThreadPending();

}  // namespace testing
}  // namespace rtcbase
