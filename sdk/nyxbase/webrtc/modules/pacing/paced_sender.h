#pragma once

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/utility/include/process_module.h"

namespace webrtc {

class BitrateProber;
class Clock;
class CriticalSectionWrapper;

// Where the pacer releases packets: the packet router, which finds the
// module whose stream the packet belongs to.
class PacedSenderCallback {
 public:
  // Sends the stored packet now; false leaves it at the head of the queue.
  virtual bool TimeToSendPacket(uint32_t ssrc,
                                uint16_t sequence_number,
                                int64_t capture_time_ms,
                                bool retransmission) = 0;
  // Sends up to |bytes| of padding; returns the bytes sent.
  virtual size_t TimeToSendPadding(size_t bytes) = 0;

  virtual ~PacedSenderCallback() {}
};

// A byte budget refilled at a target rate. Unused budget of an earlier
// interval is not carried over; an overdraft is paid back, down to at most
// 500 ms at the target rate.
class SendBudget {
 public:
  explicit SendBudget(int target_rate_kbps)
      : target_rate_kbps_(target_rate_kbps), bytes_remaining_(0) {}

  void set_target_rate_kbps(int target_rate_kbps) {
    target_rate_kbps_ = target_rate_kbps;
  }
  int target_rate_kbps() const { return target_rate_kbps_; }

  void IncreaseBudget(int64_t delta_time_ms);
  void UseBudget(size_t bytes);
  size_t bytes_remaining() const;
  // The signed balance, for tests and logs.
  int balance() const { return bytes_remaining_; }
  // The overdraft has reached its limit: nothing more may be drawn.
  bool AtOverdraftLimit() const;

 private:
  int target_rate_kbps_;
  int bytes_remaining_;
};

// One queued packet: its identity, never its bytes (they stay in the
// sender's history).
struct PacedPacket {
  int priority;
  uint32_t ssrc;
  uint16_t sequence_number;
  int64_t capture_time_ms;
  int64_t enqueue_time_ms;
  size_t bytes;
  bool retransmission;
  uint64_t enqueue_order;
  std::list<PacedPacket>::iterator this_it;
};

// The pacer's queue: an insertion list whose records never move, a heap of
// references into it in send order, and a per-SSRC set of queued sequence
// numbers that drops duplicates.
class PacedPacketQueue {
 public:
  PacedPacketQueue();

  // false: the (ssrc, sequence number) pair is already queued and the
  // packet was dropped.
  bool Push(const PacedPacket& packet);
  // The next packet in send order; the queue must not be empty.
  const PacedPacket& BeginPop();
  // The packet taken by BeginPop could not be sent: it goes back on the heap.
  void CancelPop(const PacedPacket& packet);
  // The packet taken by BeginPop was sent: it leaves the queue.
  void FinalizePop(const PacedPacket& packet);

  bool Empty() const { return prio_queue_.empty(); }
  // The next packet in send order, left in place; the queue must not be
  // empty.
  const PacedPacket& Top() const { return *prio_queue_.top(); }
  size_t SizeInPackets() const { return packet_list_.size(); }
  uint64_t SizeInBytes() const { return bytes_; }
  // Enqueue time of the oldest queued packet; 0 when empty.
  int64_t OldestEnqueueTime() const;

 private:
  // Whether |first| goes after |second|: the heap's less-than.
  struct Comparator {
    bool operator()(const PacedPacket* first, const PacedPacket* second) const;
  };

  std::list<PacedPacket> packet_list_;  // newest at the front
  std::priority_queue<PacedPacket*, std::vector<PacedPacket*>, Comparator>
      prio_queue_;
  std::map<uint32_t, std::set<uint16_t>> dupe_map_;
  uint64_t bytes_;
};

// Spreads the packets of a channel group over time within a byte budget
// derived from a target rate, pads up to a minimum rate when idle, and
// drives the initial bandwidth probe.
class PacedSender : public ProcessModule {
 public:
  enum Priority {
    kHighPriority = 0,
    kNormalPriority = 2,
    kLowPriority = 3,
  };

  static constexpr int64_t kMinPacketLimitMs = 5;
  static constexpr int64_t kMaxIntervalTimeMs = 30;

  PacedSender(Clock* clock,
              PacedSenderCallback* callback,
              int bitrate_kbps,
              int max_bitrate_kbps,
              int min_bitrate_kbps);
  ~PacedSender() override;

  // Periodic module interface, in the names the channel group uses.
  virtual int64_t TimeUntilNextProcess();
  int64_t NextProcessDelayMs() override { return TimeUntilNextProcess(); }
  int32_t Process() override;

  // true: the pacer is disabled and the caller sends the packet itself now;
  // false: queued (or dropped as a duplicate), released through the
  // callback later.
  virtual bool InsertPacket(int priority,
                            uint32_t ssrc,
                            uint16_t sequence_number,
                            int64_t capture_time_ms,
                            size_t bytes,
                            bool retransmission);
  virtual int64_t QueueInMs() const;
  virtual size_t QueueSizePackets() const;
  virtual int64_t ExpectedQueueTimeMs() const;
  virtual bool IsProbingTrialEnabled() const;

  void UpdateBitrate(int bitrate_kbps, int max_bitrate_kbps, int min_bitrate_kbps);
  void SetEnabled(bool enabled);
  // Off by default. On: once the initial probe is over, the first frame of
  // each stream (the packets of the first capture time queued for its
  // SSRC, retransmissions aside) leaves without waiting for budget, as far
  // as the overdraft limit allows; the frames after it pay the overdraft
  // back. Nothing of a stream can be shown before its first frame has
  // arrived whole, and a start has no queue yet for the budget to protect.
  void SetFirstFrameBurst(bool enabled);
  void Pause();
  void Resume();

  // The pacer's time source; senders convert capture times into it.
  Clock* clock() const { return clock_; }

  // Budget balances, for tests of the budget rules.
  int MediaBudgetBalance() const;
  int PaddingBudgetBalance() const;

 private:
  // Both called with the lock held; they release it around the callback.
  bool SendPacket(const PacedPacket& packet);
  void SendPadding(size_t padding_needed);
  void UpdateBytesPerInterval(int64_t delta_time_ms);
  // With the lock held: the queue's next packet may leave without budget.
  bool FirstFrameMayBurst() const;

  Clock* const clock_;
  PacedSenderCallback* const callback_;
  std::unique_ptr<CriticalSectionWrapper> critsect_;
  bool enabled_;
  bool paused_;
  std::unique_ptr<SendBudget> media_budget_;
  std::unique_ptr<SendBudget> padding_budget_;
  std::unique_ptr<BitrateProber> prober_;
  int bitrate_bps_;
  int64_t time_last_update_us_;
  std::unique_ptr<PacedPacketQueue> packets_;
  uint64_t packet_counter_;
  bool first_frame_burst_;
  // Per SSRC, the capture time of its first frame.
  std::map<uint32_t, int64_t> first_capture_ms_;

  RTC_DISALLOW_COPY_AND_ASSIGN(PacedSender);
};

}  // namespace webrtc
