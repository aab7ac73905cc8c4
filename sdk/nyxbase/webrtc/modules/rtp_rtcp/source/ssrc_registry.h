#pragma once

#include <stdint.h>

#include <set>

#include "webrtc/base/criticalsection.h"

namespace webrtc {

// The SSRCs in use by the senders of this process, so that two streams
// never draw the same one. One instance, created by the first user and
// destroyed when the last releases it.
class SsrcRegistry {
 public:
  // Creating the instance seeds the C library generator with the tick
  // count, as the SSRC draws expect.
  static SsrcRegistry* Acquire();
  static void Release();

  // A random SSRC that is neither 0, 0xFFFFFFFF nor in use; now in use.
  uint32_t CreateSsrc();
  void RegisterSsrc(uint32_t ssrc);
  void ReturnSsrc(uint32_t ssrc);
  bool InUse(uint32_t ssrc) const;

 private:
  SsrcRegistry();

  mutable rtc::CriticalSection crit_;
  std::set<uint32_t> ssrcs_;
};

}  // namespace webrtc
