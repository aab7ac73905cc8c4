#include "webrtc/modules/rtp_rtcp/source/lock_order.h"

namespace webrtc {
namespace {
std::atomic<LockOrderObserver*> g_observer(nullptr);
}  // namespace

void SetLockOrderObserver(LockOrderObserver* observer) {
  g_observer.store(observer, std::memory_order_release);
}

LockOrderObserver* GetLockOrderObserver() {
  return g_observer.load(std::memory_order_acquire);
}

}  // namespace webrtc
