#pragma once

namespace webrtc {

// Suspends the calling thread for |msecs| milliseconds.
void SleepMs(int msecs);

}  // namespace webrtc
