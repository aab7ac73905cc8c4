#pragma once

// A debug lock-order checker: installed as the lock-order observer, it
// keeps per thread the ranked locks held and records every acquisition that
// inverts one of the orders the receive and RTCP paths rely on:
//   RTCP sender -> RTCP receiver
//   receive statistics -> stream statistician
//   RTP receiver -> payload registry
// One checker at a time.
//
//   LockOrderChecker checker;
//   ... threads run ...
//   EXPECT_TRUE(checker.inversions().empty());

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/modules/rtp_rtcp/source/lock_order.h"

namespace webrtc {
namespace testing {

class LockOrderChecker : public LockOrderObserver {
 public:
  LockOrderChecker() { SetLockOrderObserver(this); }
  ~LockOrderChecker() override { SetLockOrderObserver(nullptr); }

  void OnAcquired(LockRank rank, const void* lock) override {
    std::vector<Held>& held = HeldByThisThread();
    for (const Held& h : held) {
      if (h.lock != lock && Inverts(h.rank, rank)) {
        std::lock_guard<std::mutex> guard(mutex_);
        inversions_.push_back(std::string(Name(rank)) + " taken while " +
                              Name(h.rank) + " is held");
      }
    }
    held.push_back({rank, lock});
    std::lock_guard<std::mutex> guard(mutex_);
    ++acquisitions_;
    if (held.size() > 1)
      ++nested_;
  }

  void OnReleased(LockRank rank, const void* lock) override {
    std::vector<Held>& held = HeldByThisThread();
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
      if (it->rank == rank && it->lock == lock) {
        held.erase(std::next(it).base());
        return;
      }
    }
  }

  std::vector<std::string> inversions() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return inversions_;
  }
  int acquisitions() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return acquisitions_;
  }
  // Acquisitions made while another ranked lock was held.
  int nested() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return nested_;
  }

  static const char* Name(LockRank rank) {
    switch (rank) {
      case LockRank::kRtcpSender:
        return "RTCP sender";
      case LockRank::kRtcpReceiver:
        return "RTCP receiver";
      case LockRank::kReceiveStatistics:
        return "receive statistics";
      case LockRank::kStreamStatistician:
        return "stream statistician";
      case LockRank::kRtpReceiver:
        return "RTP receiver";
      case LockRank::kPayloadRegistry:
        return "payload registry";
    }
    return "?";
  }

  // Whether taking |taken| while holding |held| reverses a declared order.
  static bool Inverts(LockRank held, LockRank taken) {
    static const std::pair<LockRank, LockRank> kOrders[] = {
        {LockRank::kRtcpSender, LockRank::kRtcpReceiver},
        {LockRank::kReceiveStatistics, LockRank::kStreamStatistician},
        {LockRank::kRtpReceiver, LockRank::kPayloadRegistry},
    };
    for (const auto& order : kOrders) {
      if (held == order.second && taken == order.first)
        return true;
    }
    return false;
  }

 private:
  struct Held {
    LockRank rank;
    const void* lock;
  };

  static std::vector<Held>& HeldByThisThread() {
    thread_local std::vector<Held> held;
    return held;
  }

  mutable std::mutex mutex_;
  std::vector<std::string> inversions_;
  int acquisitions_ = 0;
  int nested_ = 0;
};

}  // namespace testing
}  // namespace webrtc
