/*
 * Tests the timestamp ring by itself and then the decoder wrapper with its callback, driven by a
 * fake decoder and a simulated clock. Frames go in through the fixture's Decode helper, pass
 * through the fake and come out at a recording renderer, whose lists are compared with the input.
 * Scripted results and delays in the fake produce the failure and overflow cases.
 */
#include "webrtc/modules/video_coding/main/source/generic_decoder.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_options.h"
#include "webrtc/modules/video_coding/main/source/coded_frame.h"
#include "webrtc/modules/video_coding/main/source/render_timing.h"
#include "webrtc/modules/video_coding/testing/fake_video_decoder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::FakeVideoDecoder;

// Keeps the timestamp and render time of delivered frames. OnReferenceFrame answers 5 so that a
// forwarded result can be told from the callback's own 0 and -1.
class RecordingRenderer : public VCMRenderCallback {
 public:
  int32_t OnFrameToRender(VideoFrame& frame) override {
    timestamps.push_back(frame.timestamp());
    render_times.push_back(frame.render_time_ms());
    return 0;
  }
  int32_t OnReferenceFrame(const uint64_t) override { return 5; }
  void OnReceiveCodecChanged(const VideoCodecSettings&) override {}
  std::vector<uint32_t> timestamps;
  std::vector<int64_t> render_times;
};

// Sets the two base class fields directly, so no packets are needed to build a frame.
class TestFrame : public VCMCodedFrame {
 public:
  TestFrame(uint32_t ts, int64_t render_ms) {
    _timeStamp = ts;
    _renderTimeMs = render_ms;
  }
};

TEST(FrameInfoRingTest, LosesTheOldestWhenFull) {
  VCMFrameInfoRing ring(0);  // means 10
  VCMDecodeFrameInfo infos[12];
  // Entries 10 and 11 find the ring full, so Add returns -1 and timestamps 1000 and 4000 are lost.
  for (uint32_t i = 0; i < 12; ++i)
    EXPECT_EQ(i < 10 ? 0 : -1, ring.Add(1000 + i * 3000, &infos[i]));
  EXPECT_EQ(nullptr, ring.Pop(1000));          // lost
  EXPECT_EQ(&infos[2], ring.Pop(1000 + 2 * 3000));
  // Passing over a frame the decoder never delivered.
  EXPECT_EQ(&infos[5], ring.Pop(1000 + 5 * 3000));
  // Popping entry 5 also threw away the older 3 and 4. Entries 6 to 11 remain, which gives the
  // size of 6.
  EXPECT_EQ(nullptr, ring.Pop(1000 + 4 * 3000));
  EXPECT_EQ(6, ring.Size());
}

// Plain unsigned order would stop at 0xFFFFF448 when asked for 0x00000800
// and never find anything again.
TEST(FrameInfoRingTest, FindsEntriesAcrossTheTimestampWrap) {
  // The first timestamp lies 3000 ticks before the wrap, the others 2048 and 5048 after it, so
  // they are in time order although the first is the largest number.
  VCMFrameInfoRing ring;
  VCMDecodeFrameInfo a, b, c;
  ring.Add(0xFFFFF448u, &a);
  ring.Add(0x00000800u, &b);
  ring.Add(0x000013B8u, &c);
  EXPECT_EQ(&b, ring.Pop(0x00000800u));
  EXPECT_EQ(&c, ring.Pop(0x000013B8u));
  // Popping b passed over the older a and removed it.
  EXPECT_EQ(nullptr, ring.Pop(0xFFFFF448u));
}

// Wires clock, timing, callback, fake and wrapper together. The members are declared in the order
// they depend on each other, since C++ constructs them in that order.
class GenericDecoderTest : public ::testing::Test {
 protected:
  GenericDecoderTest()
      : clock_(1000000000), timing_(&clock_), callback_(&timing_, &clock_),
        fake_(&clock_),
        decoder_(&fake_) {
    VideoCodecSettings s;
    s.codecType = kVideoCodecVP8;
    EXPECT_EQ(0, decoder_.InitDecode(&s, 1));
    EXPECT_EQ(0, decoder_.SetDecodeCompleteCallback(&callback_));
    callback_.SetUserReceiveCallback(&renderer_);
  }
  // The delivery switch is a global, so it is turned on again to keep one test from affecting the
  // next.
  ~GenericDecoderTest() override { g_video_decoded_delivery = true; }

  // Asks for rendering 100 ms after the current simulated time.
  int32_t Decode(uint32_t ts) {
    TestFrame frame(ts, clock_.TimeInMilliseconds() + 100);
    return decoder_.Decode(frame, clock_.TimeInMilliseconds());
  }

  SimulatedClock clock_;
  VCMRenderTiming timing_;
  VCMDecodeCompleteCallback callback_;
  FakeVideoDecoder fake_;
  VCMGenericDecoder decoder_;
  RecordingRenderer renderer_;
};

TEST_F(GenericDecoderTest, DeliversWithRenderTimeAndRecordsDecodeTime) {
  fake_.decode_time_ms = 7;
  const int64_t start = clock_.TimeInMilliseconds();
  EXPECT_EQ(0, Decode(90000));
  ASSERT_EQ(1u, renderer_.timestamps.size());
  EXPECT_EQ(90000u, renderer_.timestamps[0]);
  EXPECT_EQ(start + 100, renderer_.render_times[0]);
  int decode_ms, max_decode, current, target, jitter, min_playout, render;
  timing_.TimingSnapshot(&decode_ms, &max_decode, &current, &target, &jitter,
                         &min_playout, &render);
  EXPECT_EQ(7, decode_ms);
}

// After twelve inputs the ring holds frames 3 to 12, so the lookup for timestamp 3000 finds
// nothing and the renderer gets no frame.
TEST_F(GenericDecoderTest, FramesHeldTooLongAreDroppedWithAWarning) {
  fake_.delay_frames = 11;  // never outputs within the ring's reach
  rtc::LogCapture log(rtc::LS_WARNING);
  for (uint32_t i = 0; i < 12; ++i)
    Decode(3000 * (i + 1));
  // The twelfth input releases the first frame, which the ring lost.
  EXPECT_TRUE(renderer_.timestamps.empty());
  EXPECT_TRUE(log.Contains(
      "Too many frames backed up in the decoder, dropping this one."));
}

TEST_F(GenericDecoderTest, FailuresForgetTheFrame) {
  // One result is used per Decode call; the fourth call is past the end of the list and succeeds.
  fake_.decode_results = {-1, kCodecNoOutput, kCodecRequestSli};
  EXPECT_EQ(-1, Decode(3000));
  EXPECT_EQ(kCodecNoOutput, Decode(6000));
  EXPECT_EQ(kCodecRequestSli, Decode(9000));
  // A Pop result of -1 shows that Decode had already taken the entry out.
  EXPECT_EQ(-1, callback_.Pop(3000));
  EXPECT_EQ(-1, callback_.Pop(9000));
  EXPECT_EQ(0, Decode(12000));
  EXPECT_EQ((std::vector<uint32_t>{12000}), renderer_.timestamps);
}

TEST_F(GenericDecoderTest, DeliveryOffStopsFramesAndDecodeTimes) {
  g_video_decoded_delivery = false;
  fake_.decode_time_ms = 9;
  Decode(3000);
  EXPECT_TRUE(renderer_.timestamps.empty());
  // The early return also skips RecordDecodeTime, so the timing counts no frame.
  EXPECT_EQ(0, timing_.decoded_frames());
  g_video_decoded_delivery = true;
  // The entry for 3000 is still in the ring here; popping 6000 passes over it.
  Decode(6000);
  EXPECT_EQ((std::vector<uint32_t>{6000}), renderer_.timestamps);
}

TEST_F(GenericDecoderTest, PictureIdCallbacks) {
  EXPECT_EQ(5, callback_.OnReferenceFrameDecoded(3));
  EXPECT_EQ(0, callback_.OnFrameDecoded(77));
  EXPECT_EQ(77u, callback_.LastReceivedPictureID());
  callback_.SetUserReceiveCallback(nullptr);
  EXPECT_EQ(-1, callback_.OnReferenceFrameDecoded(3));
}

}  // namespace
}  // namespace webrtc
