/*
 * Feeds InitialDelayManager made-up headers with chosen sequence numbers, timestamps and receive
 * times, and checks the buffering state and the sync packets it asks for. The fixture's Receive
 * passes every packet with the same output stream, so stream_ shows the result of the latest call
 * alone. Most packets are 20 ms apart on both clocks, which lets expected values be written as
 * multiples of kStep. The order of packets is the input under test: each result depends on the
 * packet recorded before it.
 */
#include "webrtc/modules/audio_coding/main/acm2/initial_delay_manager.h"

#include <string.h>

#include <gtest/gtest.h>

namespace webrtc {
namespace acm2 {
namespace {

constexpr int kRateHz = 16000;
constexpr uint32_t kStep = 320;  // 20 ms
constexpr uint8_t kAudioPt = 9;

WebRtcRTPHeader Header(uint16_t seq, uint32_t ts, uint8_t pt = kAudioPt) {
  WebRtcRTPHeader h;
  memset(&h.type, 0, sizeof(h.type));
  h.frameType = kAudioFrameSpeech;
  h.header.payloadType = pt;
  h.header.sequenceNumber = seq;
  h.header.timestamp = ts;
  h.header.ssrc = 0x1234;
  return h;
}

class InitialDelayManagerTest : public ::testing::Test {
 protected:
  // A delay of 200 ms is ten steps of kStep; the 5 is the number of steps a packet must be overdue
  // before LatePackets acts.
  InitialDelayManagerTest() : manager_(200, 5) {}
  void Receive(uint16_t seq, uint32_t ts, uint32_t recv,
               InitialDelayManager::PacketType type =
                   InitialDelayManager::kAudioPacket,
               bool new_codec = false) {
    manager_.UpdateLastReceivedPacket(Header(seq, ts), recv, type, new_codec,
                                      kRateHz, &stream_);
  }
  InitialDelayManager manager_;
  InitialDelayManager::SyncStream stream_;
};

TEST_F(InitialDelayManagerTest, BufferingEndsWhenTheDelayIsReceived) {
  uint32_t playout;
  EXPECT_FALSE(manager_.PacketBuffered());
  // Ten packets span nine steps, or 180 ms, since the first has nothing to be measured from;
  // buffering must therefore still be on after the tenth.
  for (int i = 0; i < 10; ++i) {
    Receive(i, 1000 + i * kStep, i * kStep);
    EXPECT_TRUE(manager_.buffering()) << i;
    // For the first packets the result lies below zero and wraps; the expected value is computed
    // in the same unsigned arithmetic and wraps alike.
    ASSERT_TRUE(manager_.GetPlayoutTimestamp(&playout));
    // 200 ms at 16 kHz behind the newest packet.
    EXPECT_EQ(1000 + i * kStep - 3200, playout);
  }
  EXPECT_TRUE(manager_.PacketBuffered());
  Receive(10, 1000 + 10 * kStep, 10 * kStep);  // the eleventh
  EXPECT_FALSE(manager_.buffering());
  EXPECT_FALSE(manager_.GetPlayoutTimestamp(&playout));
  // A new codec starts buffering again.
  Receive(11, 1000 + 11 * kStep, 11 * kStep, InitialDelayManager::kAudioPacket,
          true);
  // The restart drops the 200 ms already counted, so a single packet of the new codec is not
  // enough to end it.
  EXPECT_TRUE(manager_.buffering());
}

TEST_F(InitialDelayManagerTest, GapGetsSyncPacketsLeavingOnePlaceEachSide) {
  Receive(100, 0, 0);
  Receive(101, kStep, kStep);  // the step is learnt
  EXPECT_EQ(0, stream_.num_sync_packets);
  Receive(107, 7 * kStep, 7 * kStep);  // 102..106 missing: a gap of 5
  ASSERT_EQ(3, stream_.num_sync_packets);
  // The three packets are 103 to 105, leaving 102 and 106 free. The timestamp follows the number,
  // three steps after packet 100 at 0.
  EXPECT_EQ(103, stream_.rtp_info.header.sequenceNumber);
  EXPECT_EQ(3 * kStep, stream_.rtp_info.header.timestamp);
  EXPECT_EQ(3 * kStep, stream_.receive_timestamp);
  EXPECT_EQ(kStep, stream_.timestamp_step);
  EXPECT_EQ(kAudioPt, stream_.rtp_info.header.payloadType);
}

TEST_F(InitialDelayManagerTest, FirstGapLearnsTheStepFromTheGap) {
  Receive(100, 0, 0);
  // The step comes from the jump itself: six intervals of audio between 100 and 106, so 6 * kStep
  // / 6.
  Receive(106, 6 * kStep, 6 * kStep);  // gap of 5, step not known yet
  ASSERT_EQ(3, stream_.num_sync_packets);
  EXPECT_EQ(kStep, stream_.timestamp_step);
  EXPECT_EQ(102, stream_.rtp_info.header.sequenceNumber);
}

TEST_F(InitialDelayManagerTest, NoSyncPacketsWithoutAudioOrForShortGaps) {
  Receive(100, 0, 0, InitialDelayManager::kCngPacket);
  // Nine numbers are missing here, which would be plenty to fill; the absent audio payload type is
  // what prevents it.
  Receive(110, 10 * kStep, 10 * kStep, InitialDelayManager::kCngPacket);
  EXPECT_EQ(0, stream_.num_sync_packets);  // no audio payload type known
  // A fresh manager is needed, because the fixture's one was opened by comfort noise and knows no
  // audio payload type.
  InitialDelayManager m(200, 5);
  m.UpdateLastReceivedPacket(Header(1, 0), 0, InitialDelayManager::kAudioPacket,
                             false, kRateHz, &stream_);
  m.UpdateLastReceivedPacket(Header(3, 2 * kStep), 0,
                             InitialDelayManager::kAudioPacket, false, kRateHz,
                             &stream_);
  EXPECT_EQ(0, stream_.num_sync_packets);  // a gap of one
}

TEST_F(InitialDelayManagerTest, WrapIsNotAGapAndOldPacketsAreIgnored) {
  Receive(65534, 0, 0);
  Receive(65535, kStep, kStep);
  Receive(0, 2 * kStep, 2 * kStep);
  EXPECT_EQ(0, stream_.num_sync_packets);
  // A leftover value is planted to show that even an ignored packet resets the count, so a caller
  // cannot insert an old stream twice.
  stream_.num_sync_packets = 7;
  Receive(65000, 0, 0);  // older: nothing changes but the count
  EXPECT_EQ(0, stream_.num_sync_packets);
  // Follows 0 directly, which proves that the old packet 65000 did not replace the record.
  Receive(1, 3 * kStep, 3 * kStep);
  EXPECT_EQ(0, stream_.num_sync_packets);
}

TEST_F(InitialDelayManagerTest, LongJumpIsCapped) {
  Receive(0, 0, 0);
  Receive(1, kStep, kStep);
  // The jump of 30000 stays below half the sequence range of 32768; a larger one would be taken
  // for an old packet and ignored.
  Receive(30001, 30001 * kStep, 30001 * kStep);
  EXPECT_EQ(InitialDelayManager::kMaxSyncPackets, stream_.num_sync_packets);
  // The 501 is the 500 capped packets plus the place kept free before the new one, so the stream
  // runs from 29500 to 29999.
  EXPECT_EQ(static_cast<uint16_t>(30001 - 501),
            stream_.rtp_info.header.sequenceNumber);
}

TEST_F(InitialDelayManagerTest, LatePacketsAfterSilenceFromTheNetwork) {
  Receive(10, 0, 0);
  Receive(11, kStep, kStep);
  // Four steps without packets: below the threshold of 5.
  manager_.LatePackets(kStep + 4 * kStep, &stream_);
  EXPECT_EQ(0, stream_.num_sync_packets);
  // Packet 11 came at one step, so this is six steps overdue. One place is kept for packet 12,
  // which leaves five sync packets, 13 to 17.
  manager_.LatePackets(kStep + 6 * kStep, &stream_);
  ASSERT_EQ(5, stream_.num_sync_packets);
  EXPECT_EQ(13, stream_.rtp_info.header.sequenceNumber);
  EXPECT_EQ(3 * kStep, stream_.rtp_info.header.timestamp);
  EXPECT_EQ(3 * kStep, stream_.receive_timestamp);
  // The record moved to the last sync packet (17, received at 7 steps);
  // after sync packets the next stream starts right after it.
  manager_.LatePackets(12 * kStep, &stream_);
  // Again five, but out of five overdue steps: the run before already kept its free place, so none
  // is taken off this time.
  ASSERT_EQ(5, stream_.num_sync_packets);
  EXPECT_EQ(18, stream_.rtp_info.header.sequenceNumber);
}

TEST_F(InitialDelayManagerTest, TelephoneEventsChangeNothing) {
  Receive(10, 0, 0);
  // Had the event been recorded, 11 would count as old and its result would prove nothing about
  // the gap; the jump to 20 must leave 10 as the last packet.
  Receive(20, 10 * kStep, 10 * kStep, InitialDelayManager::kAvtPacket);
  EXPECT_EQ(0, stream_.num_sync_packets);
  Receive(11, kStep, kStep);
  EXPECT_EQ(0, stream_.num_sync_packets);  // 11 follows 10: no gap
}

}  // namespace
}  // namespace acm2
}  // namespace webrtc
