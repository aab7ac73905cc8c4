#include <string.h>

#include <memory>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_audio.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_video.h"
#include "webrtc/modules/rtp_rtcp/testing/recording_rtp_listeners.h"

namespace webrtc {
namespace {

using testing::RecordingPayloadSink;
using testing::RecordingTelephoneEventListener;

const int8_t kTelephoneEvent = 101;
const int8_t kCn16 = 98;

class AudioStrategyTest : public ::testing::Test {
 protected:
  AudioStrategyTest() : strategy_(1, &sink_, &events_) {
    EXPECT_EQ(0, strategy_.OnNewPayloadTypeCreated("telephone-event",
                                                    kTelephoneEvent, 8000));
    EXPECT_EQ(0, strategy_.OnNewPayloadTypeCreated("CN", 13, 8000));
    EXPECT_EQ(0, strategy_.OnNewPayloadTypeCreated("cn", kCn16, 16000));
    specifics_.Audio.frequency = 48000;
    specifics_.Audio.channels = 2;
    specifics_.Audio.rate = 0;
  }

  int32_t Parse(int8_t pt, const std::vector<uint8_t>& payload,
                bool is_red = false) {
    WebRtcRTPHeader header = {};
    header.header.payloadType = static_cast<uint8_t>(pt);
    return strategy_.ParseRtpPacket(&header, specifics_, is_red,
                                    payload.data(), payload.size(), 0, true);
  }

  // One RFC 4733 event: number, E bit, volume, duration in clock ticks.
  static void AddEvent(std::vector<uint8_t>* p, uint8_t event, bool end,
                       uint8_t volume = 10, uint16_t duration = 160) {
    p->push_back(event);
    p->push_back(static_cast<uint8_t>((end ? 0x80 : 0) | volume));
    p->push_back(static_cast<uint8_t>(duration >> 8));
    p->push_back(static_cast<uint8_t>(duration));
  }

  RecordingPayloadSink sink_;
  RecordingTelephoneEventListener events_;
  RtpAudioReceiveStrategy strategy_;
  RtpPayloadSpecifics specifics_;
};

TEST_F(AudioStrategyTest, TelephoneEventsBeginAndEnd) {
  struct Step {
    std::vector<std::pair<uint8_t, bool>> events;
    std::set<uint8_t> active;
  } steps[] = {
      {{{5, false}}, {5}},
      {{{5, false}}, {5}},      // repeats of a running event
      {{{7, true}}, {5}},       // the end of an event never begun
      {{{5, true}}, {}},
      {{{3, false}, {4, false}}, {3, 4}},
      {{{3, true}, {4, true}}, {}},
  };
  for (const Step& step : steps) {
    std::vector<uint8_t> payload;
    for (const auto& e : step.events)
      AddEvent(&payload, e.first, e.second);
    EXPECT_EQ(0, Parse(kTelephoneEvent, payload));
    EXPECT_EQ(step.active, strategy_.ActiveTelephoneEvents());
  }
  // Not forwarded to the decoder by default.
  EXPECT_EQ(0u, sink_.count());
}

// Each received event is reported once, at its first end packet, with its
// whole length on the telephone-event clock and its volume; repeated end
// packets, ends of events never begun and unfinished events say nothing.
TEST_F(AudioStrategyTest, ReportsEachReceivedEventOnceWhenItEnds) {
  struct Step {
    std::vector<std::pair<uint8_t, bool>> events;
    uint16_t duration;
  } steps[] = {
      {{{5, false}}, 160}, {{{5, false}}, 480}, {{{5, true}}, 800},
      {{{5, true}}, 800},  {{{7, true}}, 800},  {{{3, false}, {9, false}}, 160},
      {{{3, true}, {9, false}}, 1200},
  };
  for (const Step& step : steps) {
    std::vector<uint8_t> payload;
    for (const auto& e : step.events)
      AddEvent(&payload, e.first, e.second, 12, step.duration);
    ASSERT_EQ(0, Parse(kTelephoneEvent, payload));
  }
  ASSERT_EQ(2u, events_.played.size());
  EXPECT_EQ(1, events_.played[0].id);
  EXPECT_EQ(5, events_.played[0].event);
  EXPECT_EQ(100, events_.played[0].length_ms);
  EXPECT_EQ(12, events_.played[0].volume);
  EXPECT_EQ(3, events_.played[1].event);
  EXPECT_EQ(150, events_.played[1].length_ms);

  // A telephone-event type on a 48 kHz clock measures its lengths on it.
  EXPECT_EQ(0, strategy_.OnNewPayloadTypeCreated("telephone-event", 110,
                                                  48000));
  std::vector<uint8_t> begin, end;
  AddEvent(&begin, 1, false, 12, 960);
  AddEvent(&end, 1, true, 12, 4800);
  ASSERT_EQ(0, Parse(110, begin));
  ASSERT_EQ(0, Parse(110, end));
  ASSERT_EQ(3u, events_.played.size());
  EXPECT_EQ(100, events_.played[2].length_ms);
}

TEST_F(AudioStrategyTest, AtMostTenEventsPerPacket) {
  std::vector<uint8_t> payload;
  for (uint8_t e = 0; e < 11; ++e)
    AddEvent(&payload, e, false);
  ASSERT_EQ(44u, payload.size());
  EXPECT_EQ(0, Parse(kTelephoneEvent, payload));
  std::set<uint8_t> expected;
  for (uint8_t e = 0; e < 10; ++e)
    expected.insert(e);
  EXPECT_EQ(expected, strategy_.ActiveTelephoneEvents());
}

TEST_F(AudioStrategyTest, TelephoneEventLengthNotMultipleOfFourFails) {
  EXPECT_EQ(-1, Parse(kTelephoneEvent, {1, 2, 3, 4, 5}));
  EXPECT_EQ(0u, sink_.count());
}

TEST_F(AudioStrategyTest, OnlyDtmfDigitsReachTheDecoder) {
  strategy_.SetForwardToDecoder(true);
  EXPECT_TRUE(strategy_.ForwardToDecoder());
  std::vector<uint8_t> digit;
  AddEvent(&digit, 3, false);
  EXPECT_EQ(0, Parse(kTelephoneEvent, digit));
  EXPECT_EQ(1u, sink_.count());
  std::vector<uint8_t> end_digit;
  AddEvent(&end_digit, 3, true);
  EXPECT_EQ(0, Parse(kTelephoneEvent, end_digit));
  EXPECT_EQ(2u, sink_.count());
  // Event 20 (a line tone) alone: dropped with 0.
  std::vector<uint8_t> tone;
  AddEvent(&tone, 20, false);
  EXPECT_EQ(0, Parse(kTelephoneEvent, tone));
  EXPECT_EQ(2u, sink_.count());
  EXPECT_TRUE(strategy_.IsTelephoneEventPayloadType(kTelephoneEvent));
  EXPECT_FALSE(strategy_.ShouldReportCsrcChanges(kTelephoneEvent));
  EXPECT_TRUE(strategy_.ShouldReportCsrcChanges(0));
}

TEST_F(AudioStrategyTest, ComfortNoiseTypesPerRate) {
  EXPECT_EQ(-1, strategy_.OnNewPayloadTypeCreated("CN", 99, 22050));
  EXPECT_EQ(0, strategy_.OnNewPayloadTypeCreated("CN", 105, 32000));
  EXPECT_EQ(0, strategy_.OnNewPayloadTypeCreated("CN", 106, 48000));
  struct Case {
    int8_t pt;
    uint32_t frequency;
  } cases[] = {{13, 8000}, {kCn16, 16000}, {105, 32000}, {106, 48000}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, Parse(c.pt, {0x40}));
    EXPECT_EQ(kAudioFrameCN, sink_.last().header.frameType);
    EXPECT_TRUE(sink_.last().header.type.Audio.isCNG);
    RtpPayloadSpecifics specifics = {};
    bool discard = false;
    strategy_.CheckPayloadChanged(c.pt, &specifics, &discard);
    EXPECT_TRUE(discard);
    EXPECT_EQ(c.frequency, specifics.Audio.frequency);
  }
  EXPECT_EQ(0, Parse(111, std::vector<uint8_t>(20, 1)));
  EXPECT_EQ(kAudioFrameSpeech, sink_.last().header.frameType);
  EXPECT_FALSE(sink_.last().header.type.Audio.isCNG);
  EXPECT_EQ(2, sink_.last().header.type.Audio.channel);
  EXPECT_EQ(48000, strategy_.GetPayloadTypeFrequency());
  RtpPayloadSpecifics specifics = {};
  bool discard = true;
  strategy_.CheckPayloadChanged(111, &specifics, &discard);
  EXPECT_FALSE(discard);
  strategy_.CheckPayloadChanged(kTelephoneEvent, &specifics, &discard);
  EXPECT_TRUE(discard);
}

TEST_F(AudioStrategyTest, SingleBlockRedIsStripped) {
  EXPECT_EQ(0, Parse(127, {0x60, 1, 2, 3}, true));
  EXPECT_EQ(96, sink_.last().header.header.payloadType);
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), sink_.last().data);
  // More blocks follow: delivered whole.
  const std::vector<uint8_t> red = {0xE0, 0, 0, 4, 0x60, 1, 2, 3, 4, 5};
  EXPECT_EQ(0, Parse(127, red, true));
  EXPECT_EQ(127, sink_.last().header.header.payloadType);
  EXPECT_EQ(red, sink_.last().data);
}

TEST_F(AudioStrategyTest, EmptyPayloadAndDeadOrAlive) {
  EXPECT_EQ(0, Parse(111, {}));
  EXPECT_EQ(0u, sink_.count());
  EXPECT_EQ(kRtpNoRtp, strategy_.ProcessDeadOrAlive(9));
  EXPECT_EQ(kRtpDead, strategy_.ProcessDeadOrAlive(10));
  uint8_t energy[kRtpCsrcSize];
  EXPECT_EQ(0, strategy_.Energy(energy));
}

TEST_F(AudioStrategyTest, SinkResultIsPassedOn) {
  sink_.set_result(-1);
  EXPECT_EQ(-1, Parse(111, {1, 2}));
}

class VideoStrategyTest : public ::testing::Test {
 protected:
  VideoStrategyTest() : strategy_(&sink_) {}

  int32_t Parse(RtpVideoCodecTypes codec, const std::vector<uint8_t>& payload,
                WebRtcRTPHeader* header, bool first = false) {
    RtpPayloadSpecifics specifics;
    specifics.Video.videoCodecType = codec;
    specifics.Video.maxRate = 0;
    return strategy_.ParseRtpPacket(header, specifics, false, payload.data(),
                                    payload.size(), 0, first);
  }

  RecordingPayloadSink sink_;
  RtpVideoReceiveStrategy strategy_;
};

TEST_F(VideoStrategyTest, RotationFromTheOrientationByte) {
  // VP8 descriptor: S bit, partition 0; then a key frame header: frame
  // tag, start code, 320x240.
  const std::vector<uint8_t> vp8 = {0x10, 0x00, 0x00, 0x00, 0x9d, 0x01,
                                    0x2a, 0x40, 0x01, 0xF0, 0x00};
  struct Case {
    bool has;
    uint8_t cvo;
    int rotation;
  } cases[] = {{false, 1, 0}, {true, 0, 0}, {true, 1, 90},
               {true, 2, 180}, {true, 3, 270}, {true, 7, 0}};
  for (const Case& c : cases) {
    WebRtcRTPHeader header = {};
    header.header.extension.hasVideoRotation = c.has;
    header.header.extension.videoRotation = c.cvo;
    ASSERT_EQ(0, Parse(kRtpVideoVp8, vp8, &header));
    EXPECT_EQ(c.rotation, sink_.last().header.type.Video.rotation);
    EXPECT_EQ(kRtpVideoVp8, sink_.last().header.type.Video.codec);
    EXPECT_EQ(kVideoFrameKey, sink_.last().header.frameType);
  }
}

TEST_F(VideoStrategyTest, FirstPacketFlagIsTheDepacketizers) {
  // Generic header byte without the first-packet bit (0x02).
  WebRtcRTPHeader header = {};
  ASSERT_EQ(0, Parse(kRtpVideoGeneric, {0x00, 0x11}, &header, true));
  EXPECT_FALSE(sink_.last().header.type.Video.isFirstPacket);
  WebRtcRTPHeader header2 = {};
  ASSERT_EQ(0, Parse(kRtpVideoGeneric, {0x03, 0x11}, &header2, false));
  EXPECT_TRUE(sink_.last().header.type.Video.isFirstPacket);
  EXPECT_EQ(std::vector<uint8_t>{0x11}, sink_.last().data);
}

// The video header handed on is what the codec's depacketizer makes of the
// payload from a clean header, whatever the header given held before: no
// field the depacketizer leaves alone keeps an old value.
TEST_F(VideoStrategyTest, VideoHeaderIsTheDepacketizersAlone) {
  struct Case {
    const char* name;
    RtpVideoCodecTypes codec;
    std::vector<uint8_t> payload;
  } cases[] = {
      {"generic", kRtpVideoGeneric, {0x03, 0x11, 0x22}},
      // S bit, partition 0; key frame tag, start code, 320x240.
      {"vp8 key", kRtpVideoVp8,
       {0x10, 0x00, 0x00, 0x00, 0x9d, 0x01, 0x2a, 0x40, 0x01, 0xF0, 0x00}},
      {"vp8 delta", kRtpVideoVp8, {0x00, 0x01, 0x02}},
      {"h264 idr", kRtpVideoH264, {0x65, 0x88, 0x80}},
      {"h264 fu-a middle", kRtpVideoH264, {0x7C, 0x05, 0x01, 0x02}},
      {"h265 single", kRtpVideoH265, {0x02, 0x01, 0xAA, 0xBB}},
      {"h265 fu start", kRtpVideoH265, {0x62, 0x01, 0x93, 0xAA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> reference_bytes = c.payload;
    std::unique_ptr<RtpDepacketizer> depacketizer(
        RtpDepacketizer::Create(c.codec));
    ParsedPayload reference;
    ASSERT_TRUE(depacketizer->Parse(&reference, reference_bytes.data(),
                                    reference_bytes.size()));
    const RtpVideoHeader& want = reference.type;

    WebRtcRTPHeader header = {};
    memset(&header.type, 0xA5, sizeof(header.type));
    std::vector<uint8_t> bytes = c.payload;
    ASSERT_EQ(0, Parse(c.codec, bytes, &header, true));
    const RtpVideoHeader& got = sink_.last().header.type.Video;
    EXPECT_EQ(want.width, got.width);
    EXPECT_EQ(want.height, got.height);
    EXPECT_EQ(0, got.rotation);
    EXPECT_EQ(want.isFirstPacket, got.isFirstPacket);
    EXPECT_EQ(want.lastPacketOfNalu, got.lastPacketOfNalu);
    EXPECT_EQ(want.simulcastIdx, got.simulcastIdx);
    EXPECT_EQ(c.codec, got.codec);
    EXPECT_EQ(reference.frame_type, sink_.last().header.frameType);
    if (c.codec == kRtpVideoVp8) {
      const RtpVideoHeaderVp8& w = want.codecHeader.VP8;
      const RtpVideoHeaderVp8& g = got.codecHeader.VP8;
      EXPECT_EQ(w.nonReference, g.nonReference);
      EXPECT_EQ(w.pictureId, g.pictureId);
      EXPECT_EQ(w.tl0PicIdx, g.tl0PicIdx);
      EXPECT_EQ(w.temporalIdx, g.temporalIdx);
      EXPECT_EQ(w.layerSync, g.layerSync);
      EXPECT_EQ(w.keyIdx, g.keyIdx);
      EXPECT_EQ(w.partitionId, g.partitionId);
      EXPECT_EQ(w.beginningOfPartition, g.beginningOfPartition);
    } else {
      const RtpVideoHeaderH264& w = want.codecHeader.H264;
      const RtpVideoHeaderH264& g = got.codecHeader.H264;
      EXPECT_EQ(w.nalu_type, g.nalu_type);
      EXPECT_EQ(w.packetization_type, g.packetization_type);
      EXPECT_EQ(w.has_temporal_layer, g.has_temporal_layer);
      EXPECT_EQ(w.temporal_layer_id, g.temporal_layer_id);
      EXPECT_EQ(w.has_spatial_layer, g.has_spatial_layer);
      EXPECT_EQ(w.spatial_layer_id, g.spatial_layer_id);
    }
    EXPECT_EQ(std::vector<uint8_t>(reference.payload,
                                   reference.payload + reference.payload_length),
              sink_.last().data);
  }
}

TEST_F(VideoStrategyTest, PaddingOnlyIsAnEmptyPayload) {
  WebRtcRTPHeader header = {};
  header.header.paddingLength = 4;
  header.header.sequenceNumber = 77;
  ASSERT_EQ(0, Parse(kRtpVideoVp8, {0, 0, 0, 4}, &header));
  ASSERT_EQ(1u, sink_.count());
  EXPECT_TRUE(sink_.last().null_data);
  EXPECT_EQ(77, sink_.last().header.header.sequenceNumber);
}

TEST_F(VideoStrategyTest, Failures) {
  rtc::LogCapture log;
  WebRtcRTPHeader header = {};
  EXPECT_EQ(-1, Parse(kRtpVideoNone, {1, 2, 3}, &header));
  EXPECT_TRUE(log.Contains("Failed to create depacketizer."));
  sink_.set_result(-1);
  WebRtcRTPHeader header2 = {};
  EXPECT_EQ(-1, Parse(kRtpVideoGeneric, {0x03, 0x11}, &header2));
}

TEST(CvoToRotationTest, Table) {
  EXPECT_EQ(0, CvoToRotation(0));
  EXPECT_EQ(90, CvoToRotation(1));
  EXPECT_EQ(180, CvoToRotation(2));
  EXPECT_EQ(270, CvoToRotation(3));
  EXPECT_EQ(0, CvoToRotation(4));
}

}  // namespace
}  // namespace webrtc
