// The audio sender through a real RTP sender: talk-spurt markers, RED
// (RFC 2198) and telephone events (RFC 4733) as they reach the transport.

#include "webrtc/modules/rtp_rtcp/source/rtp_sender_audio.h"

#include <string.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/modules/rtp_rtcp/testing/recording_rtp_listeners.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::FakeTransport;

const int8_t kPcmu = 0;
const int8_t kCn = 13;
const int8_t kCnWide = 98;
const int8_t kEvent = 101;
const int8_t kRed = 127;

// One telephone-event packet as sent.
struct EventPacket {
  bool marker;
  uint32_t timestamp;
  uint8_t key;
  bool end;
  uint8_t volume;
  uint16_t duration;
};

class RtpSenderAudioTest : public ::testing::Test {
 protected:
  RtpSenderAudioTest()
      : clock_(1000000),
        sender_(3, true, &clock_, &transport_, &listener_, nullptr, nullptr,
                nullptr, nullptr) {
    sender_.SetStartTimestamp(0, true);
    sender_.SetSequenceNumber(100);
    EXPECT_EQ(0, sender_.RegisterSendPayload("PCMU", kPcmu, 8000, 1, 64000));
    EXPECT_EQ(0, sender_.RegisterSendPayload("CN", kCn, 8000, 1, 0));
    EXPECT_EQ(0, sender_.RegisterSendPayload("CN", kCnWide, 16000, 1, 0));
    EXPECT_EQ(0, sender_.RegisterSendPayload("telephone-event", kEvent, 8000, 1,
                                         0));
  }

  int32_t Send(FrameType type, int8_t pt, uint32_t timestamp,
               size_t size = 160,
               const RTPFragmentationHeader* fragmentation = nullptr) {
    std::vector<uint8_t> payload(size, 0x33);
    return sender_.SendOutgoingData(type, pt, timestamp, -1,
                                    size ? payload.data() : nullptr, size,
                                    fragmentation);
  }

  std::vector<EventPacket> EventPackets() const {
    std::vector<EventPacket> events;
    for (const auto& sent : transport_.rtp_packets()) {
      const std::vector<uint8_t>& p = sent.data;
      if ((p[1] & 0x7F) != kEvent)
        continue;
      EXPECT_EQ(16u, p.size());
      events.push_back({(p[1] & 0x80) != 0, ReadBigEndian32(&p[4]), p[12],
                        (p[13] & 0x80) != 0,
                        static_cast<uint8_t>(p[13] & 0x3F),
                        ReadBigEndian16(&p[14])});
    }
    return events;
  }

  SimulatedClock clock_;
  FakeTransport transport_;
  testing::RecordingTelephoneEventListener listener_;
  RTPSender sender_;
};

TEST_F(RtpSenderAudioTest, MarkerStartsTalkSpurts) {
  struct Step {
    FrameType type;
    int8_t pt;
    bool marker;
  } steps[] = {
      {kAudioFrameSpeech, kPcmu, true},   // first packet
      {kAudioFrameSpeech, kPcmu, false},
      {kAudioFrameCN, kCn, false},        // comfort noise never marks
      {kAudioFrameCN, kCn, false},
      {kAudioFrameSpeech, kPcmu, true},   // speech after comfort noise
      {kAudioFrameCN, kPcmu, false},      // in-band comfort noise
      {kAudioFrameSpeech, kPcmu, true},   // speech after in-band noise
      {kAudioFrameSpeech, kCnWide, false},  // switching to a CN type
  };
  uint32_t timestamp = 0;
  for (const Step& s : steps) {
    transport_.Clear();
    ASSERT_EQ(0, Send(s.type, s.pt, timestamp += 160));
    ASSERT_EQ(1u, transport_.rtp_count());
    EXPECT_EQ(s.marker, (transport_.rtp_packets()[0].data[1] & 0x80) != 0)
        << "step at " << timestamp;
  }
}

TEST_F(RtpSenderAudioTest, FirstPacketWithComfortNoiseHasNoMarker) {
  ASSERT_EQ(0, Send(kAudioFrameCN, kCn, 160));
  ASSERT_EQ(0, Send(kAudioFrameSpeech, kPcmu, 320));
  auto sent = transport_.rtp_packets();
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(0, sent[0].data[1] & 0x80);
  EXPECT_EQ(0x80, sent[1].data[1] & 0x80);
}

TEST_F(RtpSenderAudioTest, AudioLevelExtensionCarriesLevelAndActivity) {
  ASSERT_EQ(0, sender_.RegisterRtpHeaderExtension(kRtpExtensionAudioLevel, 1));
  ASSERT_EQ(0, sender_.SetAudioLevel(38));
  EXPECT_EQ(-1, sender_.SetAudioLevel(128));
  ASSERT_EQ(0, Send(kAudioFrameSpeech, kPcmu, 160));
  ASSERT_EQ(0, Send(kAudioFrameCN, kCn, 320, 1));
  auto sent = transport_.rtp_packets();
  ASSERT_EQ(2u, sent.size());
  // 0xBEDE, one word, then the element: id 1, one byte.
  EXPECT_EQ(0xBEDEu, ReadBigEndian16(&sent[0].data[12]));
  EXPECT_EQ(0x10, sent[0].data[16]);
  EXPECT_EQ(0x80 | 38, sent[0].data[17]);
  EXPECT_EQ(38, sent[1].data[17]);
}

TEST_F(RtpSenderAudioTest, EventOverTwentyMillisecondFrames) {
  uint32_t timestamp = 8000;
  ASSERT_EQ(0, Send(kAudioFrameSpeech, kPcmu, timestamp));
  ASSERT_EQ(0, sender_.SendTelephoneEvent(5, 100, 10));
  for (int i = 0; i < 8; ++i) {
    clock_.AdvanceTimeMilliseconds(20);
    timestamp += 160;
    ASSERT_EQ(0, Send(kAudioFrameSpeech, kPcmu, timestamp));
  }
  ASSERT_EQ(1u, listener_.played.size());
  EXPECT_EQ(3, listener_.played[0].id);
  EXPECT_EQ(5, listener_.played[0].event);
  EXPECT_EQ(100, listener_.played[0].length_ms);
  EXPECT_EQ(10, listener_.played[0].volume);

  std::vector<EventPacket> events = EventPackets();
  const uint16_t durations[] = {160, 320, 480, 640, 800, 800, 800};
  ASSERT_EQ(7u, events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(i == 0, events[i].marker) << i;
    EXPECT_EQ(8160u, events[i].timestamp) << i;
    EXPECT_EQ(5, events[i].key);
    EXPECT_EQ(10, events[i].volume);
    EXPECT_EQ(durations[i], events[i].duration) << i;
    EXPECT_EQ(i >= 4, events[i].end) << i;
  }
  // Audio resumes once the event is over: the first frame after it (20 ms
  // frames) goes out as audio.
  auto sent = transport_.rtp_packets();
  EXPECT_EQ(kPcmu, sent.back().data[1] & 0x7F);
  // Event packets have plain 12-byte headers and take sequence numbers:
  // one audio frame, nothing for the event's first frame (duration 0),
  // seven event packets, two audio frames.
  EXPECT_EQ(1u + 7u + 2u, sent.size());
  for (size_t i = 1; i < sent.size(); ++i)
    EXPECT_EQ(100 + i, ReadBigEndian16(&sent[i].data[2]));
}

TEST_F(RtpSenderAudioTest, NextEventWaitsForTheGap) {
  ASSERT_EQ(0, sender_.SendTelephoneEvent(1, 20, 0));
  uint32_t timestamp = 0;
  int64_t first_end_ms = -1;
  for (int i = 0; i < 4; ++i) {
    clock_.AdvanceTimeMilliseconds(20);
    ASSERT_EQ(0, Send(kAudioFrameSpeech, kPcmu, timestamp += 160));
    if (first_end_ms < 0 && EventPackets().size() == 3)
      first_end_ms = clock_.TimeInMilliseconds();
  }
  ASSERT_EQ(3u, EventPackets().size());
  ASSERT_EQ(0, sender_.SendTelephoneEvent(2, 20, 0));
  // Frames within 100 ms of the end carry audio; the event starts after.
  while (clock_.TimeInMilliseconds() - first_end_ms <= 100) {
    clock_.AdvanceTimeMilliseconds(20);
    ASSERT_EQ(0, Send(kAudioFrameSpeech, kPcmu, timestamp += 160));
    if (clock_.TimeInMilliseconds() - first_end_ms <= 100) {
      EXPECT_EQ(kPcmu, transport_.rtp_packets().back().data[1] & 0x7F);
    }
  }
  clock_.AdvanceTimeMilliseconds(20);
  ASSERT_EQ(0, Send(kAudioFrameSpeech, kPcmu, timestamp += 160));
  ASSERT_EQ(2u, listener_.played.size());
  EXPECT_EQ(2, EventPackets().back().key);
}

TEST_F(RtpSenderAudioTest, LongEventSplitsAt65535) {
  ASSERT_EQ(0, sender_.SendTelephoneEvent(9, 10000, 3));
  uint32_t timestamp = 4294900000u;  // the RTP timestamp wraps meanwhile
  const uint32_t start = timestamp;
  for (int i = 0; i < 520; ++i) {
    ASSERT_EQ(0, Send(kEmptyFrame, kPcmu, timestamp, 0));
    timestamp += 160;
    clock_.AdvanceTimeMilliseconds(20);
  }
  std::vector<EventPacket> events = EventPackets();
  // 65600 is the first duration above 65535: one packet of 65535 at the
  // start, then one of 65 at the frame's timestamp, and on from there.
  size_t split = 0;
  while (split < events.size() && events[split].duration != 65535)
    ++split;
  ASSERT_LT(split + 2, events.size());
  EXPECT_EQ(start, events[split].timestamp);
  EXPECT_EQ(65440, events[split - 1].duration);
  const uint32_t restart = start + 65600;
  EXPECT_EQ(restart, events[split + 1].timestamp);
  EXPECT_EQ(65, events[split + 1].duration);
  EXPECT_EQ(restart, events[split + 2].timestamp);
  EXPECT_EQ(160, events[split + 2].duration);
  // The rest of the 80000 units, 14465, ends it 14560 units after the
  // restart: 3 end packets.
  ASSERT_GE(events.size(), 3u);
  EXPECT_TRUE(events.back().end);
  EXPECT_EQ(14560, events.back().duration);
  EXPECT_EQ(restart, events.back().timestamp);
  EXPECT_TRUE(events[events.size() - 3].end);
}

TEST_F(RtpSenderAudioTest, EmptyFramesDriveEventsAtThePacketSize) {
  ASSERT_EQ(0, sender_.SetAudioPacketSize(320));
  ASSERT_EQ(0, sender_.SendTelephoneEvent(4, 200, 0));
  uint32_t timestamp = 0;
  for (int i = 0; i < 12; ++i) {
    clock_.AdvanceTimeMilliseconds(10);
    ASSERT_EQ(0, Send(kEmptyFrame, kPcmu, timestamp += 80, 0));
  }
  std::vector<EventPacket> events = EventPackets();
  // Frames every 80 units from 80 (the event's start), packets once 320
  // units passed since the last one (none yet: 0): at 320, 640 and 960.
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(240, events[0].duration);
  EXPECT_EQ(560, events[1].duration);
  EXPECT_EQ(880, events[2].duration);
}

TEST_F(RtpSenderAudioTest, EventQueueHoldsTwenty) {
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(0, sender_.SendTelephoneEvent(1, 100, 0));
  EXPECT_EQ(-1, sender_.SendTelephoneEvent(1, 100, 0));
}

TEST_F(RtpSenderAudioTest, SettingsAndPayloadRules) {
  EXPECT_EQ(-1, sender_.SetRed(-2));
  int8_t red = 0;
  EXPECT_EQ(-1, sender_.Red(&red));
  EXPECT_EQ(0, sender_.SetRed(kRed));
  EXPECT_EQ(0, sender_.Red(&red));
  EXPECT_EQ(kRed, red);
  EXPECT_EQ(8000, sender_.SendPayloadFrequency());
  EXPECT_EQ(-1, sender_.RegisterSendPayload("CN", 99, 44100, 1, 0));
  // telephone-event makes no record: its type stays unregistered for frames.
  EXPECT_EQ(-1, Send(kAudioFrameSpeech, kEvent, 160));
  // Same name and rate again: fine; another rate of the same type: refused.
  EXPECT_EQ(0, sender_.RegisterSendPayload("PCMU", kPcmu, 8000, 1, 0));
  EXPECT_EQ(-1, sender_.RegisterSendPayload("PCMU", kPcmu, 16000, 1, 0));
  EXPECT_EQ(-1, sender_.SetGenericFecStatus(true, 1, 2));
  EXPECT_EQ(-1, sender_.SendIntraRequest());
  RTPSender video(4, false, &clock_, &transport_, nullptr, nullptr, nullptr,
                  nullptr, nullptr);
  EXPECT_EQ(-1, video.SetRed(kRed));
  EXPECT_EQ(-1, video.SetAudioPacketSize(160));
}

class RedTest : public RtpSenderAudioTest {
 protected:
  RedTest() {
    EXPECT_EQ(0, sender_.SetRed(kRed));
    fragmentation_.VerifyAndAllocateFragmentationHeader(2);
  }

  // Primary block of |primary| bytes (0x11) at offset 0, redundant block of
  // |redundant| bytes (0x22) behind it.
  int32_t SendRed(uint32_t timestamp, size_t primary, size_t redundant,
                  int entries = 2) {
    payload_.assign(primary, 0x11);
    payload_.insert(payload_.end(), redundant, 0x22);
    fragmentation_.VerifyAndAllocateFragmentationHeader(entries);
    fragmentation_.fragmentationVectorSize = static_cast<uint16_t>(entries);
    fragmentation_.fragmentationOffset[0] = 0;
    fragmentation_.fragmentationLength[0] = primary;
    fragmentation_.fragmentationPlType[0] = kPcmu;
    if (entries > 1) {
      fragmentation_.fragmentationOffset[1] = primary;
      fragmentation_.fragmentationLength[1] = redundant;
      fragmentation_.fragmentationPlType[1] = kPcmu;
    }
    return sender_.SendOutgoingData(kAudioFrameSpeech, kRed, timestamp, -1,
                                    payload_.data(), payload_.size(),
                                    &fragmentation_);
  }

  std::vector<uint8_t> payload_;
  RTPFragmentationHeader fragmentation_;
};

TEST_F(RedTest, BlocksAndOffsets) {
  // The first packet has the marker: primary block only, one-byte header.
  ASSERT_EQ(0, SendRed(1000, 160, 0, 1));
  std::vector<uint8_t> p = transport_.rtp_packets().back().data;
  EXPECT_EQ(0x80 | kRed, p[1]);
  ASSERT_EQ(12u + 1u + 160u, p.size());
  EXPECT_EQ(kPcmu, p[12]);

  ASSERT_EQ(0, SendRed(1160, 160, 160));
  p = transport_.rtp_packets().back().data;
  ASSERT_EQ(12u + 5u + 320u, p.size());
  EXPECT_EQ(kRed, p[1]);
  EXPECT_EQ(0x80 | kPcmu, p[12]);
  // Offset 160 and length 160 in 14 + 10 bits.
  EXPECT_EQ((160u << 10) | 160u, ReadBigEndian24(&p[13]));
  EXPECT_EQ(kPcmu, p[16]);
  EXPECT_EQ(0x22, p[17]);        // redundant block first
  EXPECT_EQ(0x11, p[17 + 160]);  // then the primary

  // 0x3FFF is the largest offset that fits; 0x4000 sends only the primary.
  ASSERT_EQ(0, SendRed(1160 + 0x3FFF, 100, 100));
  p = transport_.rtp_packets().back().data;
  EXPECT_EQ(0x3FFFu, ReadBigEndian24(&p[13]) >> 10);
  ASSERT_EQ(0, SendRed(1160 + 0x3FFF + 0x4000, 100, 100));
  p = transport_.rtp_packets().back().data;
  ASSERT_EQ(12u + 1u + 100u, p.size());
  EXPECT_EQ(kPcmu, p[12]);
  EXPECT_EQ(0x11, p[13]);
}

TEST_F(RedTest, RefusesWhatDoesNotFit) {
  ASSERT_EQ(0, SendRed(1000, 160, 0, 1));
  const size_t sent = transport_.rtp_count();
  EXPECT_EQ(-1, SendRed(1160, 100, 1024));    // redundant block too long
  EXPECT_EQ(-1, SendRed(1320, 100, 100, 3));  // three blocks
  // With the largest payload length the setter takes, the 5 RED header
  // bytes would run past the 1450-byte buffer.
  ASSERT_EQ(0, sender_.SetMaxPayloadLength(1450, 28));
  EXPECT_EQ(-1, SendRed(1480, 1000, 438));
  EXPECT_EQ(sent, transport_.rtp_count());
  EXPECT_EQ(0, SendRed(1640, 1000, 433));
  EXPECT_EQ(1450u, transport_.rtp_packets().back().data.size());
}

}  // namespace
}  // namespace webrtc
