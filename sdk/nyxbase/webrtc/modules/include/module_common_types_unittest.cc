#include "webrtc/modules/include/module_common_types.h"

#include <string.h>

#include "gtest/gtest.h"
#include "webrtc/common_types.h"

namespace webrtc {
namespace {

TEST(SharedRecordsTest, RtpHeaderStartsAllZero) {
  RTPHeader header;
  // Every byte that a field occupies must be 0; compare against a record
  // whose fields were each set to 0 by hand.
  EXPECT_FALSE(header.markerBit);
  EXPECT_EQ(0, header.payloadType);
  EXPECT_EQ(0, header.sequenceNumber);
  EXPECT_EQ(0u, header.timestamp);
  EXPECT_EQ(0u, header.ssrc);
  EXPECT_EQ(0, header.numCSRCs);
  for (uint32_t csrc : header.arrOfCSRCs)
    EXPECT_EQ(0u, csrc);
  EXPECT_EQ(0, header.paddingLength);
  EXPECT_EQ(0, header.headerLength);
  EXPECT_EQ(0, header.payload_type_frequency);
  const RTPHeaderExtension& x = header.extension;
  EXPECT_FALSE(x.hasTransmissionTimeOffset || x.hasAbsoluteSendTime ||
               x.hasTransportSequenceNumber || x.hasAudioLevel ||
               x.hasVideoRotation || x.hasTemporalLayer || x.hasSpatialLayer);
  EXPECT_EQ(0, x.transmissionTimeOffset);
  EXPECT_EQ(0u, x.absoluteSendTime);
  EXPECT_EQ(0, x.transportSequenceNumber + x.audioLevel + x.videoRotation +
                   x.temporalLayerId + x.spatialLayerId);
}

TEST(SharedRecordsTest, StreamDataCountersStartWithNoFirstPacket) {
  StreamDataCounters counters;
  EXPECT_EQ(-1, counters.first_packet_time_ms);
  for (const RtpPacketCounter* c :
       {&counters.transmitted, &counters.retransmitted, &counters.fec}) {
    EXPECT_EQ(0u, c->header_bytes + c->payload_bytes + c->padding_bytes);
    EXPECT_EQ(0u, c->packets);
  }
}

TEST(SharedRecordsTest, FrameTypeNamesAsTracesShowThem) {
  EXPECT_STREQ("empty", FrameTypeName(kEmptyFrame));
  EXPECT_STREQ("audio_speech", FrameTypeName(kAudioFrameSpeech));
  EXPECT_STREQ("audio_cn", FrameTypeName(kAudioFrameCN));
  EXPECT_STREQ("video_key", FrameTypeName(kVideoFrameKey));
  EXPECT_STREQ("video_delta", FrameTypeName(kVideoFrameDelta));
}

void Fill(RTPFragmentationHeader* h, uint16_t n, size_t base) {
  h->VerifyAndAllocateFragmentationHeader(n);
  h->fragmentationVectorSize = n;
  for (uint16_t i = 0; i < n; ++i) {
    h->fragmentationOffset[i] = base + i * 100;
    h->fragmentationLength[i] = 100 + i;
    h->fragmentationTimeDiff[i] = static_cast<uint16_t>(i * 10);
    h->fragmentationPlType[i] = static_cast<uint8_t>(96 + i);
  }
}

TEST(RTPFragmentationHeaderTest, GrowingKeepsEntriesAndZeroFillsNewOnes) {
  RTPFragmentationHeader h;
  Fill(&h, 2, 0);
  h.VerifyAndAllocateFragmentationHeader(5);
  EXPECT_EQ(100u, h.fragmentationOffset[1]);
  EXPECT_EQ(101u, h.fragmentationLength[1]);
  EXPECT_EQ(10, h.fragmentationTimeDiff[1]);
  EXPECT_EQ(97, h.fragmentationPlType[1]);
  for (int i = 2; i < 5; ++i) {
    EXPECT_EQ(0u, h.fragmentationOffset[i]);
    EXPECT_EQ(0u, h.fragmentationLength[i]);
    EXPECT_EQ(0, h.fragmentationTimeDiff[i]);
    EXPECT_EQ(0, h.fragmentationPlType[i]);
  }
  // Never shrinks: the arrays and their contents stay.
  size_t* before = h.fragmentationOffset;
  h.VerifyAndAllocateFragmentationHeader(1);
  EXPECT_EQ(before, h.fragmentationOffset);
  EXPECT_EQ(100u, h.fragmentationOffset[1]);
}

TEST(RTPFragmentationHeaderTest, CopyFromTakesCountsAndEntries) {
  RTPFragmentationHeader src;
  Fill(&src, 3, 1000);
  for (uint16_t start : {0, 1, 3, 6}) {
    SCOPED_TRACE(start);
    RTPFragmentationHeader dst;
    if (start)
      Fill(&dst, start, 7);
    dst.CopyFrom(src);
    ASSERT_EQ(3, dst.fragmentationVectorSize);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(src.fragmentationOffset[i], dst.fragmentationOffset[i]);
      EXPECT_EQ(src.fragmentationLength[i], dst.fragmentationLength[i]);
      EXPECT_EQ(src.fragmentationTimeDiff[i], dst.fragmentationTimeDiff[i]);
      EXPECT_EQ(src.fragmentationPlType[i], dst.fragmentationPlType[i]);
    }
  }
  src.CopyFrom(src);
  EXPECT_EQ(3, src.fragmentationVectorSize);
  EXPECT_EQ(1200u, src.fragmentationOffset[2]);

  RTPFragmentationHeader empty, dst;
  Fill(&dst, 2, 0);
  dst.CopyFrom(empty);
  EXPECT_EQ(0, dst.fragmentationVectorSize);
}

TEST(AudioFrameTest, ResetMarksEverythingUnknown) {
  AudioFrame frame;
  frame.id_ = 3;
  frame.timestamp_ = 1234;
  frame.elapsed_time_ms_ = 5;
  frame.ntp_time_ms_ = 6;
  frame.samples_per_channel_ = 480;
  frame.sample_rate_hz_ = 48000;
  frame.num_channels_ = 2;
  frame.speech_type_ = AudioFrame::kCNG;
  frame.vad_activity_ = AudioFrame::kVadActive;
  frame.energy_ = 7;
  frame.interleaved_ = false;
  frame.data_[0] = 99;
  frame.Reset();
  EXPECT_EQ(-1, frame.id_);
  EXPECT_EQ(0u, frame.timestamp_);
  EXPECT_EQ(-1, frame.elapsed_time_ms_);
  EXPECT_EQ(-1, frame.ntp_time_ms_);
  EXPECT_EQ(0u, frame.samples_per_channel_);
  EXPECT_EQ(0, frame.sample_rate_hz_);
  EXPECT_EQ(0, frame.num_channels_);
  EXPECT_EQ(4, frame.speech_type_);
  EXPECT_EQ(2, frame.vad_activity_);
  EXPECT_EQ(0xffffffffu, frame.energy_);
  EXPECT_TRUE(frame.interleaved_);
  EXPECT_EQ(99, frame.data_[0]);
  EXPECT_EQ(3840u, AudioFrame::kMaxDataSizeSamples);
}

TEST(AudioFrameTest, AddingSaturatesAndMergesVadAndSpeechType) {
  AudioFrame a, b;
  a.num_channels_ = b.num_channels_ = 2;
  a.samples_per_channel_ = b.samples_per_channel_ = 2;
  const int16_t av[4] = {30000, -30000, 5, -32768};
  const int16_t bv[4] = {10000, -10000, -7, -1};
  memcpy(a.data_, av, sizeof(av));
  memcpy(b.data_, bv, sizeof(bv));
  a.energy_ = 5;
  a.speech_type_ = AudioFrame::kNormalSpeech;
  b.speech_type_ = AudioFrame::kCNG;
  struct VadCase {
    AudioFrame::VADActivity a, b, sum;
  };
  const VadCase vad[] = {
      {AudioFrame::kVadPassive, AudioFrame::kVadActive, AudioFrame::kVadActive},
      {AudioFrame::kVadUnknown, AudioFrame::kVadPassive, AudioFrame::kVadUnknown},
      {AudioFrame::kVadPassive, AudioFrame::kVadPassive, AudioFrame::kVadPassive},
      {AudioFrame::kVadActive, AudioFrame::kVadUnknown, AudioFrame::kVadActive},
  };
  for (const VadCase& c : vad) {
    AudioFrame x, y;
    x.num_channels_ = y.num_channels_ = 1;
    x.vad_activity_ = c.a;
    y.vad_activity_ = c.b;
    x += y;
    EXPECT_EQ(c.sum, x.vad_activity_);
  }
  a += b;
  EXPECT_EQ(32767, a.data_[0]);
  EXPECT_EQ(-32768, a.data_[1]);
  EXPECT_EQ(-2, a.data_[2]);
  EXPECT_EQ(-32768, a.data_[3]);
  EXPECT_EQ(AudioFrame::kUndefined, a.speech_type_);
  EXPECT_EQ(0xffffffffu, a.energy_);

  // An empty frame takes the other's samples; other lengths or channel
  // counts are left alone.
  AudioFrame empty;
  empty.num_channels_ = 2;
  empty += b;
  EXPECT_EQ(2u, empty.samples_per_channel_);
  EXPECT_EQ(-1, empty.data_[3]);
  AudioFrame longer;
  longer.num_channels_ = 2;
  longer.samples_per_channel_ = 3;
  longer += b;
  EXPECT_EQ(0, longer.data_[0]);
  AudioFrame mono;
  mono.num_channels_ = 1;
  mono += b;
  EXPECT_EQ(0u, mono.samples_per_channel_);
}

TEST(AudioFrameTest, ShiftingIsArithmetic) {
  AudioFrame f;
  f.num_channels_ = 2;
  f.samples_per_channel_ = 2;
  const int16_t v[5] = {-3, 3, -32768, 32767, 99};
  memcpy(f.data_, v, sizeof(v));
  f >>= 1;
  EXPECT_EQ(-2, f.data_[0]);
  EXPECT_EQ(1, f.data_[1]);
  EXPECT_EQ(-16384, f.data_[2]);
  EXPECT_EQ(16383, f.data_[3]);
  EXPECT_EQ(99, f.data_[4]);
}

}  // namespace
}  // namespace webrtc
