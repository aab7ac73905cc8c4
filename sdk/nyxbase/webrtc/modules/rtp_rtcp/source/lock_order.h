#pragma once

// Named places in the lock order of the receive and RTCP paths, reported to
// an installed observer (a debug checker in tests) as they are taken and
// let go. Without an observer each report is one atomic load.
//
// The orders the code relies on: RTCP sender before RTCP receiver, receive
// statistics before a statistician, RTP receiver before payload registry.

#include <atomic>

#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

enum class LockRank {
  kRtcpSender,
  kRtcpReceiver,
  kReceiveStatistics,
  kStreamStatistician,
  kRtpReceiver,
  kPayloadRegistry,
};

class LockOrderObserver {
 public:
  virtual void OnAcquired(LockRank rank, const void* lock) = 0;
  virtual void OnReleased(LockRank rank, const void* lock) = 0;

 protected:
  virtual ~LockOrderObserver() {}
};

namespace lock_order_internal {
extern std::atomic<LockOrderObserver*> g_observer;
}  // namespace lock_order_internal

// Installs |observer| (null removes it); the caller keeps it alive until it
// is removed and no thread is inside a ranked scope.
void SetLockOrderObserver(LockOrderObserver* observer);

// Inline: every ranked lock asks, and usually there is nobody to tell.
inline LockOrderObserver* GetLockOrderObserver() {
  return lock_order_internal::g_observer.load(std::memory_order_acquire);
}

inline void ReportLockAcquired(LockRank rank, const void* lock) {
  if (LockOrderObserver* observer = GetLockOrderObserver())
    observer->OnAcquired(rank, lock);
}

inline void ReportLockReleased(LockRank rank, const void* lock) {
  if (LockOrderObserver* observer = GetLockOrderObserver())
    observer->OnReleased(rank, lock);
}

// CriticalSectionScoped that also reports the lock's rank.
class RankedCriticalSectionScoped {
 public:
  RankedCriticalSectionScoped(CriticalSectionWrapper* lock, LockRank rank)
      : lock_(lock), rank_(rank) {
    lock_->Enter();
    ReportLockAcquired(rank_, lock_);
  }
  ~RankedCriticalSectionScoped() {
    ReportLockReleased(rank_, lock_);
    lock_->Leave();
  }

 private:
  CriticalSectionWrapper* const lock_;
  const LockRank rank_;

  RankedCriticalSectionScoped(const RankedCriticalSectionScoped&) = delete;
  RankedCriticalSectionScoped& operator=(const RankedCriticalSectionScoped&) =
      delete;
};

}  // namespace webrtc
