// The receive statistics counted on one thread while others read them:
// every reading must be one packet's state, whole, and no count may be lost.
// Meant to be run under ThreadSanitizer as well.

#include <atomic>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/source/receive_statistics_impl.h"
#include "webrtc/modules/rtp_rtcp/source/seq_lock.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// Values that all follow from one number, so that a read mixing two
// writes shows.
class Pattern {
 public:
  void Write(uint64_t n) {
    lock_.BeginWrite();
    for (int i = 0; i < kWords; ++i)
      SeqLock::Put(words_[i], n * (i + 1));
    SeqLock::Put(tail_, static_cast<uint16_t>(n));
    lock_.EndWrite();
  }
  // The number read; false when the values did not agree.
  bool Read(uint64_t* n) const {
    uint64_t words[kWords];
    uint16_t tail;
    uint32_t count;
    do {
      count = lock_.BeginRead();
      for (int i = 0; i < kWords; ++i)
        words[i] = SeqLock::Get(words_[i]);
      tail = SeqLock::Get(tail_);
    } while (lock_.Changed(count));
    *n = words[0];
    for (int i = 1; i < kWords; ++i) {
      if (words[i] != words[0] * (i + 1))
        return false;
    }
    return tail == static_cast<uint16_t>(words[0]);
  }

 private:
  static constexpr int kWords = 15;
  SeqLock lock_;
  std::atomic<uint64_t> words_[kWords] = {};
  std::atomic<uint16_t> tail_{0};
};

TEST(SeqLockThreadsTest, ReadersSeeOneWriteWholeAndInOrder) {
  const uint64_t kWrites = 200000;
  Pattern pattern;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, backwards{0};
  std::atomic<uint64_t> reads{0};
  auto reader = [&] {
    uint64_t last = 0;
    while (!done.load(std::memory_order_acquire)) {
      uint64_t n = 0;
      if (!pattern.Read(&n))
        ++torn;
      if (n < last)
        ++backwards;
      last = n;
      ++reads;
    }
  };
  std::thread r1(reader), r2(reader);
  // The readers may start late on a loaded machine: the writer goes on
  // until they have read a while.
  uint64_t n = 0;
  while (n < kWrites || reads.load() < 2000)
    pattern.Write(++n);
  done = true;
  r1.join();
  r2.join();
  EXPECT_EQ(0, torn.load());
  EXPECT_EQ(0, backwards.load());
  uint64_t last = 0;
  EXPECT_TRUE(pattern.Read(&last));
  EXPECT_EQ(n, last);
}

// A lossless stream of equal packets, its numbers wrapping, while a report
// builder and a stats getter read on threads of their own.
TEST(ReceiveStatisticsThreadsTest, ReadersSeeConsistentCountsWhilePacketsArrive) {
  const uint32_t kSsrc = 0x1234;
  const int kPackets = 20000;
  const uint16_t kFirstSeq = 60000;
  const size_t kLength = 112;
  const size_t kHeader = 12;
  SimulatedClock clock(1000000000);
  std::unique_ptr<ReceiveStatistics> statistics(
      ReceiveStatistics::Create(&clock));
  auto receive = [&](int i) {
    RTPHeader h;
    h.ssrc = kSsrc;
    h.sequenceNumber = static_cast<uint16_t>(kFirstSeq + i);
    h.timestamp = static_cast<uint32_t>(90 * i);
    h.headerLength = kHeader;
    h.payload_type_frequency = 90000;
    statistics->IncomingPacket(h, kLength, false);
  };
  // The statistician exists before the readers start.
  receive(0);
  StreamStatistician* statistician = statistics->GetStatistician(kSsrc);
  ASSERT_NE(nullptr, statistician);

  std::atomic<bool> done{false};
  std::atomic<int> reports{0}, lossy{0}, counts{0}, inconsistent{0};
  std::thread report_builder([&] {
    while (!done.load(std::memory_order_acquire)) {
      RtcpStreamStats s;
      if (!statistician->GetStatistics(&s, true))
        continue;
      ++reports;
      // Sequence numbers and packet counts from two different packets
      // would look like loss (or negative loss, counted as none).
      if (s.cumulative_lost != 0 || s.fraction_lost != 0)
        ++lossy;
    }
  });
  std::thread stats_getter([&] {
    while (!done.load(std::memory_order_acquire)) {
      StreamDataCounters c;
      statistician->GetReceiveStreamDataCounters(&c);
      const size_t n = c.transmitted.packets;
      if (c.transmitted.header_bytes != n * kHeader ||
          c.transmitted.payload_bytes != n * (kLength - kHeader) ||
          c.retransmitted.packets != 0) {
        ++inconsistent;
      }
      size_t bytes = 0;
      uint32_t packets = 0;
      statistician->GetDataCounters(&bytes, &packets);
      if (bytes != packets * kLength)
        ++inconsistent;
      ++counts;
    }
  });
  // The readers may start late on a loaded machine: the packets go on
  // until both have read a while.
  int sent = 1;
  while (sent < kPackets || reports.load() < 200 || counts.load() < 200) {
    clock.AdvanceTimeMilliseconds(1);
    receive(sent++);
  }
  done = true;
  report_builder.join();
  stats_getter.join();

  EXPECT_EQ(0, lossy.load());
  EXPECT_EQ(0, inconsistent.load());

  // Nothing lost: every packet counted, the last number and its wraps.
  size_t bytes = 0;
  uint32_t packets = 0;
  statistician->GetDataCounters(&bytes, &packets);
  EXPECT_EQ(static_cast<uint32_t>(sent), packets);
  EXPECT_EQ(sent * kLength, bytes);
  RtcpStreamStats last;
  ASSERT_TRUE(statistician->GetStatistics(&last, true));
  EXPECT_EQ(static_cast<uint32_t>(kFirstSeq) + sent - 1,
            last.extended_max_sequence_number);
  EXPECT_EQ(0u, last.cumulative_lost);
  // Packets 1 ms apart with timestamps 1 ms apart: no jitter.
  EXPECT_EQ(0u, last.jitter);
  uint32_t secs = 0, frac = 0;
  statistician->LastReceiveTimeNtp(&secs, &frac);
  uint32_t now_secs = 0, now_frac = 0;
  clock.CurrentNtp(now_secs, now_frac);
  EXPECT_EQ(now_secs, secs);
  EXPECT_EQ(now_frac, frac);
}

// The reordering threshold set from another thread while packets arrive
// reaches the packet path; a jump back beyond it counts as a restart.
TEST(ReceiveStatisticsThreadsTest, ThresholdSetWhilePacketsArriveIsUsed) {
  const uint32_t kSsrc = 0x1234;
  SimulatedClock clock(1000000000);
  std::unique_ptr<ReceiveStatistics> statistics(
      ReceiveStatistics::Create(&clock));
  auto receive = [&](uint16_t seq) {
    RTPHeader h;
    h.ssrc = kSsrc;
    h.sequenceNumber = seq;
    h.headerLength = 12;
    h.payload_type_frequency = 90000;
    statistics->IncomingPacket(h, 112, false);
  };
  std::atomic<bool> set{false};
  std::thread setter([&] {
    statistics->SetMaxReorderingThreshold(5);
    set = true;
  });
  uint16_t seq = 1000;
  while (!set.load())
    receive(seq++);
  setter.join();
  receive(seq++);
  StreamStatistician* statistician = statistics->GetStatistician(kSsrc);
  ASSERT_NE(nullptr, statistician);
  const uint16_t top = static_cast<uint16_t>(seq - 1);
  // Within the threshold: late; beyond it: a restart, taken in order.
  EXPECT_FALSE(statistician->IsPacketInOrder(static_cast<uint16_t>(top - 4)));
  EXPECT_TRUE(statistician->IsPacketInOrder(static_cast<uint16_t>(top - 6)));
}

}  // namespace
}  // namespace webrtc
