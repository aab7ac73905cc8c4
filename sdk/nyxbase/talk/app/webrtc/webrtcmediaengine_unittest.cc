/*
 * Exercises the media engine without a call and without Init: one test resizes a default video
 * codec and then offers an unknown one, the other sets video logging. Each test builds its own
 * engine and judges it by the codec list it publishes and by captured log text. The log capture is
 * made before the calls whose text is looked up later.
 */
#include "talk/app/webrtc/webrtcmediaengine.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/codec.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

// Exact, case-sensitive match; null when absent. The result points into |codecs|, so that list
// must outlive it.
const VideoCodec* Find(const std::vector<VideoCodec>& codecs,
                       const std::string& name) {
  for (const VideoCodec& c : codecs) {
    if (c.name == name)
      return &c;
  }
  return nullptr;
}

TEST(WebRtcMediaEngineTest, DefaultEncoderConfigSizesTheNamedCodec) {
  WebRtcMediaEngine engine;
  // A copy, not a reference: the engine's own list is about to change.
  const std::vector<VideoCodec> before = engine.video_codecs();
  ASSERT_NE(nullptr, Find(before, "VP8"));

  // Names match without regard to case; only size and frame rate change.
  VideoEncoderConfig config(VideoCodec(99, "vp8", 1280, 720, 15, 7));
  rtc::LogCapture log;
  EXPECT_TRUE(engine.SetDefaultVideoEncoderConfig(config));
  const VideoCodec* vp8 = Find(engine.video_codecs(), "VP8");
  ASSERT_NE(nullptr, vp8);
  EXPECT_EQ(1280, vp8->width);
  EXPECT_EQ(720, vp8->height);
  EXPECT_EQ(15, vp8->framerate);
  EXPECT_EQ(Find(before, "VP8")->id, vp8->id);
  EXPECT_FALSE(log.Contains("codec not supported"));

  // An unknown codec changes nothing and says why.
  const std::vector<VideoCodec> sized = engine.video_codecs();
  VideoEncoderConfig unknown(VideoCodec(98, "AV1", 640, 360, 30, 0));
  EXPECT_FALSE(engine.SetDefaultVideoEncoderConfig(unknown));
  EXPECT_TRUE(log.Contains("SetDefaultEncoderConfig, codec not supported: " +
                           unknown.max_codec.ToString()));
  EXPECT_EQ(sized, engine.video_codecs());
}

TEST(WebRtcMediaEngineTest, VideoLoggingIsRecorded) {
  WebRtcMediaEngine engine;
  rtc::LogCapture log;
  engine.SetVideoLogging(rtc::LS_INFO, "tstamp thread");
  // The severity number and the quoted filter stand together, with no blank between them.
  EXPECT_TRUE(log.Contains("SetLogging: " + std::to_string(rtc::LS_INFO) +
                           "\"tstamp thread\""));
}

}  // namespace
}  // namespace cricket
