/*
 * Holds the process-wide observer pointer, null at start; the release store pairs with the
 * getter's acquire load.
 */
#include "webrtc/modules/rtp_rtcp/source/lock_order.h"

namespace webrtc {
namespace lock_order_internal {
std::atomic<LockOrderObserver*> g_observer(nullptr);
}  // namespace lock_order_internal

void SetLockOrderObserver(LockOrderObserver* observer) {
  lock_order_internal::g_observer.store(observer, std::memory_order_release);
}

}  // namespace webrtc
