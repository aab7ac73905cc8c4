/*
 * Tests the packet history through its public interface, on a simulated clock so that send times
 * and resend intervals are exact. The fixture's Put builds a packet and stores it, and Get fetches
 * it and checks that the sequence number in the copied bytes is the one asked for. Since Get also
 * stamps the send time, it doubles as a way to mark a packet as sent, which decides whether later
 * puts overwrite a slot or grow the ring. The last test runs storing, marking and resending on
 * three threads.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_history.h"

#include <string.h>

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::RtpPacketBuilder;

class RtpPacketHistoryTest : public ::testing::Test {
 protected:
  // The clock is set in microseconds, so it reads 123456 ms, the value expected below for packets
  // without a capture time.
  RtpPacketHistoryTest() : clock_(123456000), history_(&clock_) {}

  static std::vector<uint8_t> Packet(uint16_t seq, size_t payload = 100) {
    return RtpPacketBuilder().Seq(seq).Ssrc(0x1234).Payload(payload).Build();
  }

  int32_t Put(uint16_t seq, StorageType type = kAllowRetransmission,
              size_t payload = 100, int64_t capture_ms = 0,
              bool* dropped = nullptr) {
    const std::vector<uint8_t> p = Packet(seq, payload);
    return history_.PutPacket(p.data(), p.size(), IP_PACKET_SIZE, capture_ms,
                              type, dropped);
  }

  // On failure last_stored_ms_ keeps its earlier value, and length_out receives the buffer size
  // passed in rather than a packet length.
  bool Get(uint16_t seq, int64_t min_elapsed = 0, bool retransmit = false,
           size_t* length_out = nullptr) {
    size_t length = IP_PACKET_SIZE;
    int64_t stored_ms = 0;
    const bool ok = history_.GetPacketAndSetSendTime(
        seq, min_elapsed, retransmit, buffer_, &length, &stored_ms);
    if (ok) {
      EXPECT_EQ(seq, (buffer_[2] << 8) | buffer_[3]);
      last_stored_ms_ = stored_ms;
    }
    if (length_out)
      *length_out = length;
    return ok;
  }

  // Declared before history_, which is constructed with its address and must be destroyed first.
  SimulatedClock clock_;
  RtpPacketHistory history_;
  uint8_t buffer_[IP_PACKET_SIZE];
  int64_t last_stored_ms_ = 0;
};

TEST_F(RtpPacketHistoryTest, StoresOnlyWhenEnabledAndAsked) {
  EXPECT_FALSE(history_.StorePackets());
  // A disabled history also returns 0, so only the failed Get shows that nothing was stored.
  EXPECT_EQ(0, Put(1));
  EXPECT_FALSE(Get(1));
  history_.SetStorePacketsStatus(true, 10);
  EXPECT_TRUE(history_.StorePackets());
  EXPECT_EQ(0, Put(2, kDontStore));
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(Get(2));
  EXPECT_TRUE(log.Contains("No match for getting seqNum 2"));
  EXPECT_EQ(0, Put(3, kAllowRetransmission, 100, 5555));
  size_t length = 0;
  EXPECT_TRUE(Get(3, 0, false, &length));
  // 12 bytes of fixed RTP header plus the default payload of 100.
  EXPECT_EQ(112u, length);
  EXPECT_EQ(5555, last_stored_ms_);
  // No capture time: the clock's.
  EXPECT_EQ(0, Put(4));
  EXPECT_TRUE(Get(4));
  EXPECT_EQ(123456, last_stored_ms_);
  history_.SetStorePacketsStatus(false, 0);
  EXPECT_FALSE(history_.StorePackets());
  EXPECT_FALSE(Get(3));
}

TEST_F(RtpPacketHistoryTest, RefusesPacketsLongerThanTheSlots) {
  history_.SetStorePacketsStatus(true, 4);
  const std::vector<uint8_t> p = Packet(1, 500);
  rtc::LogCapture log(rtc::LS_WARNING);
  // The packet has 12 + 500 = 512 bytes while the slots are sized to 300. The second attempt
  // raises them to exactly 512, and a packet that just fits is accepted.
  EXPECT_EQ(-1, history_.PutPacket(p.data(), p.size(), 300, 0,
                                   kAllowRetransmission));
  EXPECT_TRUE(log.Contains("Failed to store RTP packet with length: 512"));
  // Slots grow with the largest size asked for.
  EXPECT_EQ(0, history_.PutPacket(p.data(), p.size(), 512, 0,
                                  kAllowRetransmission));
  EXPECT_TRUE(Get(1));
}

TEST_F(RtpPacketHistoryTest, GrowsInsteadOfOverwritingUnsentPackets) {
  history_.SetStorePacketsStatus(true, 4);
  for (uint16_t seq = 10; seq <= 13; ++seq)
    ASSERT_EQ(0, Put(seq));
  // The ring is back at slot 0, where 10 is still unsent, so 4 slots become 6 and 14 goes into
  // slot 4.
  ASSERT_EQ(0, Put(14));
  EXPECT_EQ(6u, history_.Capacity());
  // Fetching 10 stamps its send time, which is what later frees slot 0 for 16.
  EXPECT_TRUE(Get(10));
  EXPECT_TRUE(Get(14));
  // 15 goes into slot 5; then 16 meets slot 0 (10, sent): overwritten.
  ASSERT_EQ(0, Put(15));
  for (uint16_t seq : {11, 12, 13, 15})
    ASSERT_TRUE(history_.SetSent(seq));
  ASSERT_EQ(0, Put(16));
  EXPECT_EQ(6u, history_.Capacity());
  EXPECT_FALSE(Get(10));
  EXPECT_TRUE(Get(16));
  // 16 now sits in slot 0, so the position guess for 11 is 0 - 5 = -5 and the scan has to find it
  // in slot 1.
  EXPECT_TRUE(Get(11));
}

TEST_F(RtpPacketHistoryTest, OverwritesSentPacketsWithoutGrowing) {
  history_.SetStorePacketsStatus(true, 4);
  for (uint16_t seq = 10; seq <= 13; ++seq) {
    ASSERT_EQ(0, Put(seq));
    // The newest packet sits in the last slot right after the ring wrapped.
    ASSERT_TRUE(history_.SetSent(seq)) << seq;
  }
  EXPECT_FALSE(history_.SetSent(10));  // already sent
  EXPECT_FALSE(history_.SetSent(99));  // unknown
  // 10 in slot 0 has been sent, so 14 replaces it and the ring stays at 4 slots.
  ASSERT_EQ(0, Put(14));
  EXPECT_EQ(4u, history_.Capacity());
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(Get(10));
  EXPECT_TRUE(log.Contains("No match for getting seqNum 10"));
  EXPECT_TRUE(Get(14));
}

TEST_F(RtpPacketHistoryTest, GrowthStopsAt9600AndReportsTheLoss) {
  history_.SetStorePacketsStatus(true, 100);
  uint16_t seq = 0;
  // Both conditions are needed: capacity jumps from 8614 to 9600 in one step, and the added slots
  // must still be filled. The loop ends after 0 to 9599, one packet in each slot.
  while (history_.Capacity() < RtpPacketHistory::kMaxCapacity ||
         seq < RtpPacketHistory::kMaxCapacity) {
    // Starts as true to show that PutPacket clears it on an ordinary store.
    bool dropped = true;
    ASSERT_EQ(0, Put(seq++, kAllowRetransmission, 10, 0, &dropped));
    ASSERT_FALSE(dropped);
    ASSERT_LE(history_.Capacity(), RtpPacketHistory::kMaxCapacity);
  }
  EXPECT_EQ(RtpPacketHistory::kMaxCapacity, history_.Capacity());
  // Full of unsent packets: the next one replaces the oldest unsent one, and
  // says so.
  rtc::LogCapture log(rtc::LS_WARNING);
  bool dropped = false;
  // 9600 wraps to slot 0 and replaces packet 0.
  ASSERT_EQ(0, Put(seq, kAllowRetransmission, 10, 0, &dropped));
  EXPECT_TRUE(dropped);
  EXPECT_TRUE(log.Contains("Packet history full"));
  EXPECT_EQ(RtpPacketHistory::kMaxCapacity, history_.Capacity());
  EXPECT_TRUE(Get(seq));
  EXPECT_TRUE(Get(static_cast<uint16_t>(seq - 1)));
}

TEST_F(RtpPacketHistoryTest, SequenceNumbersWrap) {
  history_.SetStorePacketsStatus(true, 8);
  for (uint16_t seq : {65533, 65534, 65535, 0, 1, 2}) {
    ASSERT_EQ(0, Put(seq));
    ASSERT_TRUE(history_.SetSent(seq));
  }
  // Number 2 is newest, in slot 5. For 0 the guess is 5 - 2 = slot 3, a direct hit, while for
  // 65533 it is 5 - (2 - 65533) = 65536, outside the ring, so the scan finds it.
  for (uint16_t seq : {65533, 65535, 0, 2})
    EXPECT_TRUE(Get(seq));
  EXPECT_FALSE(Get(3));
  EXPECT_FALSE(Get(65532));
}

TEST_F(RtpPacketHistoryTest, MinimumResendIntervalAndNeverRetransmit) {
  history_.SetStorePacketsStatus(true, 10);
  ASSERT_EQ(0, Put(1));
  ASSERT_EQ(0, Put(2, kDontRetransmit));
  // Never sent: send time 0 passes any interval.
  EXPECT_TRUE(Get(1, 50, true));
  EXPECT_FALSE(Get(1, 50, true));
  clock_.AdvanceTimeMilliseconds(49);
  // 49 ms since the last send is below 50. One more millisecond makes the difference equal to the
  // interval, which is enough.
  EXPECT_FALSE(Get(1, 50, true));
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_TRUE(Get(1, 50, true));
  // Restamped: another 50 ms are needed.
  EXPECT_FALSE(Get(1, 50, true));
  EXPECT_TRUE(Get(1, 0, true));

  // The stored type only matters when the caller asks for a retransmission, so the same packet
  // passes here and is refused next.
  EXPECT_TRUE(Get(2, 0, false));  // paced sending
  EXPECT_FALSE(Get(2, 0, true));  // a retransmission
}

TEST_F(RtpPacketHistoryTest, BestFittingPacket) {
  history_.SetStorePacketsStatus(true, 10);
  uint8_t out[IP_PACKET_SIZE];
  int64_t stored_ms;
  size_t length = 400;
  // All ten slots are allocated but empty, and empty slots are not candidates.
  EXPECT_FALSE(history_.GetBestFittingPacket(out, &length, &stored_ms));
  ASSERT_EQ(0, Put(1, kAllowRetransmission, 300 - 12));
  ASSERT_EQ(0, Put(2, kDontRetransmit, 500 - 12));
  ASSERT_EQ(0, Put(3, kAllowRetransmission, 470 - 12));
  length = 49;
  EXPECT_FALSE(history_.GetBestFittingPacket(out, &length, &stored_ms));
  // The stored lengths are 300, 500 and 470, in slots 0 to 2. 385 lies 85 from both 300 and 470,
  // so the lower slot wins; 386 tips to 470. 485 lies 15 from both 470 and 500, and 500 wins
  // because it is in slot 1.
  const struct {
    size_t request;
    size_t length;
    uint16_t seq;
  } cases[] = {
      {50, 300, 1}, {385, 300, 1}, {386, 470, 3}, {490, 500, 2},
      {1400, 500, 2}, {484, 470, 3}, {485, 500, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    // The length is both request and result, so it is set again for each case.
    length = c.request;
    ASSERT_TRUE(history_.GetBestFittingPacket(out, &length, &stored_ms));
    EXPECT_EQ(c.length, length);
    EXPECT_EQ(c.seq, (out[2] << 8) | out[3]);
  }
  // Equal distance to 300 and 500: the lower slot.
  history_.SetStorePacketsStatus(true, 10);
  ASSERT_EQ(0, Put(7, kAllowRetransmission, 300 - 12));
  ASSERT_EQ(0, Put(8, kAllowRetransmission, 500 - 12));
  length = 400;
  ASSERT_TRUE(history_.GetBestFittingPacket(out, &length, &stored_ms));
  EXPECT_EQ(300u, length);
  // Best fit leaves the send time alone.
  EXPECT_TRUE(history_.SetSent(7));
}

TEST_F(RtpPacketHistoryTest, ReenableEmptiesAndLogs) {
  history_.SetStorePacketsStatus(true, 4);
  ASSERT_EQ(0, Put(1));
  rtc::LogCapture log(rtc::LS_WARNING);
  history_.SetStorePacketsStatus(true, 4);
  EXPECT_TRUE(log.Contains("Purging packet history in order to re-set status."));
  EXPECT_FALSE(Get(1));
  EXPECT_EQ(4u, history_.Capacity());
}

// The sender, the pacer and the RTCP thread at once: stores, paced sends
// and NACK resends must not tear packets.
TEST_F(RtpPacketHistoryTest, ConcurrentSenderPacerAndNack) {
  history_.SetStorePacketsStatus(true, 64);
  std::thread sender([this] {
    for (uint16_t seq = 0; seq < 3000; ++seq)
      ASSERT_EQ(0, Put(seq));
  });
  std::thread pacer([this] {
    // The result is ignored because the pacer may run ahead of the sender. Packets it misses stay
    // unsent, which makes the ring grow while the other threads use it.
    for (uint16_t seq = 0; seq < 3000; ++seq)
      history_.SetSent(seq);
  });
  std::thread nack([this] {
    uint8_t out[IP_PACKET_SIZE];
    for (int i = 0; i < 3000; ++i) {
      size_t length = IP_PACKET_SIZE;
      int64_t stored_ms;
      // Asks for each number from 0 to 1499 twice. A miss is fine, but a hit must be a whole
      // packet with the right number.
      const uint16_t seq = static_cast<uint16_t>(i / 2);
      if (history_.GetPacketAndSetSendTime(seq, 0, true, out, &length,
                                           &stored_ms)) {
        ASSERT_EQ(112u, length);
        ASSERT_EQ(seq, (out[2] << 8) | out[3]);
      }
    }
  });
  sender.join();
  pacer.join();
  nack.join();
  EXPECT_LE(history_.Capacity(), RtpPacketHistory::kMaxCapacity);
}

}  // namespace
}  // namespace webrtc
