/*
 * Checks the frame helpers against observable results: an encoder that records its input, the
 * texts made for media ids and GUIDs, the life of the shared blank frame, and the buffer counters
 * around a room leave. The encode test runs under a fake clock, so the stamped times can be
 * compared exactly with the tick and NtpOffsetMs(). The blank frame, the buffer pool and its
 * counters are process-wide, so those tests compare with values read on the spot or start by
 * emptying the pool.
 */
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/common_video/global_i420_buffer_pool.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/common_video/video_frame_buffer.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace rtcimp {
namespace {

// Keeps what it was asked to encode.
class RecordingEncoder : public webrtc::VideoEncoder {
 public:
  struct Encoded {
    webrtc::VideoFrame frame;
    std::vector<webrtc::EncodedFrameType> types;
    bool had_codec_info;
  };
  int32_t InitEncode(const webrtc::VideoCodecSettings*, int32_t, size_t)
      override {
    return 0;
  }
  int32_t RegisterEncodedImageCallback(webrtc::EncodedImageCallback*) override {
    return 0;
  }
  int32_t Release() override { return 0; }
  int32_t Encode(const webrtc::VideoFrame& frame,
                 const webrtc::CodecFrameInfo* info,
                 const std::vector<webrtc::EncodedFrameType>* types) override {
    // The type list is copied because the caller's vector lives only for the duration of the call.
    // A null list is recorded as an empty one.
    encoded.push_back({frame, types ? *types : std::vector<
                                                   webrtc::EncodedFrameType>(),
                       info != nullptr});
    return result;
  }
  int32_t SetChannelConditions(uint32_t, int64_t) override { return 0; }
  int32_t SetRates(uint32_t, uint32_t) override { return 0; }

  std::vector<Encoded> encoded;
  int32_t result = 0;
};

TEST(EncodeYuvTest, NoFrameIsAnIllegalArgument) {
  RecordingEncoder encoder;
  // 1008 is the value expected for kBaseIllegalArgument. The encoder must not be reached at all.
  EXPECT_EQ(1008, Util_EncodeYuv(&encoder, nullptr, true));
  EXPECT_TRUE(encoder.encoded.empty());
}

TEST(EncodeYuvTest, StampsTheCurrentTickAsRenderAndNtpTime) {
  // Also across the wrap of the 32-bit tick.
  for (uint32_t start : {5000u, 0xFFFFFFF0u}) {
    SCOPED_TRACE(start);
    // The clock is replaced before the frame is encoded, so rtc::Time() returns exactly the start
    // value and then start + 40.
    rtc::ScopedFakeClock clock(start);
    RecordingEncoder encoder;
    // An arbitrary nonzero value, which shows that the encoder's result is handed back unchanged.
    encoder.result = 17;
    // The frame's own times, 111 and 222, must not show up in what the encoder receives.
    VideoFrameImp frame(64, 48, 111, 222);
    frame.GetWebrtcFrame()->SetRotation(webrtc::kVideoRotation_90);
    EXPECT_EQ(17, Util_EncodeYuv(&encoder, &frame, true));
    clock.AdvanceMs(40);
    EXPECT_EQ(17, Util_EncodeYuv(&encoder, &frame, false));
    ASSERT_EQ(2u, encoder.encoded.size());

    const RecordingEncoder::Encoded& first = encoder.encoded[0];
    EXPECT_EQ(static_cast<int64_t>(start), first.frame.render_time_ms());
    EXPECT_EQ(static_cast<int64_t>(start) + NtpOffsetMs(),
              first.frame.ntp_time_ms());
    EXPECT_EQ(static_cast<uint32_t>(90 * first.frame.ntp_time_ms()),
              first.frame.timestamp());
    EXPECT_EQ(webrtc::kVideoRotation_90, first.frame.rotation());
    // The same buffer object is expected, which shows that the pixels are shared and not copied.
    EXPECT_EQ(frame.GetWebrtcFrame()->GetVideoFrameBuffer(),
              first.frame.video_frame_buffer());
    EXPECT_FALSE(first.had_codec_info);
    EXPECT_EQ(std::vector<webrtc::EncodedFrameType>{webrtc::kKeyFrame},
              first.types);
    EXPECT_EQ(std::vector<webrtc::EncodedFrameType>{webrtc::kDeltaFrame},
              encoder.encoded[1].types);
    // 40 ms at 90 kHz is 3600. From 0xFFFFFFF0 the tick wraps to 24, so the second NTP time is
    // smaller than the first, yet the unsigned 32-bit difference is still 40 * 90.
    EXPECT_EQ(3600u,
              encoder.encoded[1].frame.timestamp() - first.frame.timestamp());
  }
}

TEST(MediaIdTextTest, NamesTheType) {
  const struct {
    int type;
    const char* text;
  } cases[] = {{0, "userId = u1, deviceId = d1, type = MediaType_unknown"},
               {1, "userId = u1, deviceId = d1, type = audio"},
               {2, "userId = u1, deviceId = d1, type = video"},
               {3, "userId = u1, deviceId = d1, type = screen"},
               {7, "userId = u1, deviceId = d1, type = "}};
  for (const auto& c : cases)
    EXPECT_EQ(c.text, toString(MediaId("u1", "d1", c.type))) << c.type;
  // The user id alone overfills the text buffer, so the result has exactly the maximum length.
  EXPECT_EQ(254u, toString(MediaId(std::string(300, 'u'), "d", 1)).size());
}

TEST(GuidTest, GivesDistinct32DigitTexts) {
  std::set<std::string> seen;
  for (int i = 0; i < 16; ++i) {
    const std::string guid = GenerateGUID();
    ASSERT_EQ(32u, guid.size());
    EXPECT_EQ(std::string::npos, guid.find_first_not_of("0123456789abcdef"));
    // Duplicates collapse in the set, so a final size of 16 means that all the texts differed.
    seen.insert(guid);
  }
  EXPECT_EQ(16u, seen.size());
}

class BlankFrameTest : public testing::FactoryTestBase {};

TEST_F(BlankFrameTest, IsBlack160x120UntilReleasedThenMadeAgain) {
  VideoFrameImp* blank = GetBlankVideoFrame();
  ASSERT_NE(nullptr, blank);
  EXPECT_EQ(blank, GetBlankVideoFrame());
  EXPECT_EQ(160u, blank->GetWidth());
  EXPECT_EQ(120u, blank->GetHeight());
  EXPECT_EQ(0, blank->GetTimeStamp());
  EXPECT_EQ(0, blank->GetElapsedTime());
  // Black in limited-range I420.
  EXPECT_EQ(16, blank->GetYPlane()[0]);
  // Index 160 * 119 + 159 = 19199 is the last luma sample of a 160x120 plane without row padding.
  EXPECT_EQ(16, blank->GetYPlane()[160 * 119 + 159]);
  EXPECT_EQ(128, blank->GetUPlane()[0]);
  EXPECT_EQ(128, blank->GetVPlane()[0]);
  // Marks this instance. The allocator may hand out the same address again, so a reset time stamp
  // proves a new frame where comparing pointers would not.
  blank->SetTimeStamp(99);

  // Tearing down the factory is expected to release the blank frame too, so |blank| must not be
  // used from here on.
  FreePeerConnectFactory();
  VideoFrameImp* again = GetBlankVideoFrame();
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(0, again->GetTimeStamp());
}

TEST(RoomLeaveTest, EmptiesThePoolsAndLogsTheCounters) {
  webrtc::GlobalI420BufferPool* pool = webrtc::GlobalI420BufferPool::Instance();
  // Buffers left by earlier tests would otherwise add to the destroyed count expected below.
  pool->Clear();
  // Two buffers that only the pools hold once these references go.
  pool->CreateBuffer(32, 32);
  pool->CreateBuffer(48, 32);
  ASSERT_GT(pool->pool_count(), 0u);
  // Read after both buffers exist, so clearing may raise only the destroyed count, by 2, and must
  // leave the created count as it is.
  const int32_t created = webrtc::I420Buffer::num_created.load();
  const int32_t destroyed = webrtc::I420Buffer::num_destroyed.load();

  rtc::LogCapture capture(rtc::LS_INFO);
  clearwhenRoomleave();
  EXPECT_EQ(0u, pool->pool_count());
  EXPECT_EQ(destroyed + 2, webrtc::I420Buffer::num_destroyed.load());
  EXPECT_TRUE(capture.Contains(
      "rtcimp::clearwhenRoomleave: I420Buffer: pre c-" +
      std::to_string(created) + ",d-" + std::to_string(destroyed) +
      " release: c-" + std::to_string(created) + ",d-" +
      std::to_string(destroyed + 2)));
}

}  // namespace
}  // namespace rtcimp
