// The channel's threads at once: a capturer feeding frames while the worker
// changes codecs, options and streams, the call's load reports arriving
// meanwhile, and decoded frames rendered while renderers change.

#include <atomic>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "talk/media/base/testing/fakevideorenderer.h"
#include "talk/media/webrtc/testing/framenumbercapturer.h"
#include "talk/media/webrtc/webrtcvideochannel2.h"
#include "talk/media/webrtc/webrtcvideoengine2.h"
#include "talk/media/webrtc/webrtcvideoreceivestream.h"
#include "webrtc/base/refcount.h"
#include "webrtc/common_video/video_frame.h"

namespace cricket {
namespace {

const uint32_t kSsrc = 0x3000;

TEST(WebRtcVideoChannel2ThreadsTest, FramesAndLoadReportsWhileTheWorkerReconfigures) {
  WebRtcVideoEngine2 engine;
  std::unique_ptr<WebRtcVideoChannel2> channel(
      engine.CreateChannel(VideoOptions(), nullptr));
  const VideoCodec vp8 = MakeVideoCodecWithDefaultFeedbackParams(100, "VP8");
  const VideoCodec h264 = MakeVideoCodecWithDefaultFeedbackParams(120, "H264");
  ASSERT_TRUE(channel->SetSendCodecs({vp8}));
  ASSERT_TRUE(channel->AddSendStream(StreamParams::CreateLegacy(kSsrc)));
  rtc::scoped_refptr<FrameNumberCapturer> capturer(
      new rtc::RefCountedObject<FrameNumberCapturer>());
  const VideoFormat format(320, 240, 33333333, FOURCC_I420);
  capturer->ResetSupportedFormats({format});
  capturer->SetDesiredFormat(format);
  ASSERT_TRUE(capturer->StartCapturing(format));
  ASSERT_TRUE(channel->SetCapturer(kSsrc, capturer.get()));
  ASSERT_TRUE(channel->SetSend(true));

  std::atomic<bool> stop(false);
  std::thread frames([&] {
    for (uint32_t n = 1; !stop; ++n)
      capturer->CaptureNumberedFrame(n, 320, 240, n * 33333333LL);
  });
  std::thread load([&] {
    for (int i = 0; !stop; ++i) {
      channel->OnLoadUpdate(i % 2 ? webrtc::LoadObserver::kUnderuse
                                  : webrtc::LoadObserver::kOveruse);
    }
  });
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(channel->SetSendCodecs({i % 2 ? vp8 : h264}));
    VideoOptions options;
    options.noise_reduction.Set(i % 2 == 0);
    EXPECT_TRUE(channel->SetOptions(options));
    EXPECT_TRUE(channel->AddSendStream(StreamParams::CreateLegacy(kSsrc + 1)));
    EXPECT_TRUE(channel->SetSendStreamFormat(
        kSsrc, VideoFormat(160 + 16 * i, 120 + 8 * i, 33333333, FOURCC_I420)));
    EXPECT_TRUE(channel->MuteStream(kSsrc, i % 3 == 0));
    EXPECT_TRUE(channel->RemoveSendStream(kSsrc + 1));
    VideoMediaInfo info;
    EXPECT_TRUE(channel->GetStats(&info));
  }
  stop = true;
  frames.join();
  load.join();
  EXPECT_TRUE(channel->SetCapturer(kSsrc, nullptr));
  capturer->Stop();
}

TEST(WebRtcVideoChannel2ThreadsTest, DecodedFramesWhileRenderersChange) {
  WebRtcVideoEngine2 engine;
  std::unique_ptr<WebRtcVideoChannel2> channel(
      engine.CreateChannel(VideoOptions(), nullptr));
  ASSERT_TRUE(channel->AddRecvStream(StreamParams::CreateLegacy(kSsrc)));
  WebRtcVideoReceiveStream* stream = channel->receive_stream(kSsrc);
  FakeVideoRenderer a, b;
  std::atomic<bool> done(false);
  // Stands in for the call's decoding thread.
  std::thread decoding([&] {
    for (uint32_t n = 0; n < 3000; ++n) {
      webrtc::VideoFrame frame;
      const int width = n % 2 ? 320 : 160;
      frame.CreateEmptyFrame(width, 120, width, width / 2, width / 2);
      frame.set_timestamp(n * 3000);
      stream->RenderFrame(frame, 0);
    }
    done = true;
  });
  for (int i = 0; !done; ++i) {
    channel->SetRenderer(kSsrc, i % 3 == 0 ? nullptr : (i % 2 ? &a : &b));
    VideoMediaInfo info;
    channel->GetStats(&info);
  }
  decoding.join();
  channel->SetRenderer(kSsrc, nullptr);
  EXPECT_GT(a.num_rendered_frames() + b.num_rendered_frames(), 0);
}

}  // namespace
}  // namespace cricket
