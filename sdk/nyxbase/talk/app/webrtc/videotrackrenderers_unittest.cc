#include "talk/app/webrtc/videotrackrenderers.h"

#include <memory>

#include "gtest/gtest.h"
#include "talk/app/webrtc/remotevideocapturer.h"
#include "talk/app/webrtc/testing/fakevideotrackrenderer.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

// A 64x48 black frame that says it must be turned by |rotation|.
std::unique_ptr<cricket::WebRtcVideoFrame> RotatedFrame(
    webrtc::VideoRotation rotation) {
  std::unique_ptr<cricket::WebRtcVideoFrame> frame(
      new cricket::WebRtcVideoFrame());
  EXPECT_TRUE(frame->InitToBlack(64, 48, 1, 1, 0, 0));
  frame->SetRotation(rotation);
  return frame;
}

TEST(TrackRendererSetTest, RenderersAreDeduplicatedAndFollowTheEnabledFlag) {
  TrackRendererSet set;
  FakeVideoTrackRenderer a, b;
  set.AttachRenderer(&a);
  set.AttachRenderer(&a);
  set.AttachRenderer(&b);
  set.AttachRenderer(nullptr);
  auto frame = RotatedFrame(webrtc::kVideoRotation_0);
  EXPECT_TRUE(set.SetSize(1, 1, 0));

  EXPECT_TRUE(set.RenderFrame(frame.get()));
  EXPECT_EQ(1, a.frames());
  EXPECT_EQ(1, b.frames());

  set.SetActive(false);
  EXPECT_TRUE(set.RenderFrame(frame.get()));
  EXPECT_EQ(1, a.frames());
  set.SetActive(true);
  set.DetachRenderer(&a);
  set.DetachRenderer(&a);
  set.RenderFrame(frame.get());
  EXPECT_EQ(1, a.frames());
  EXPECT_EQ(2, b.frames());
}

TEST(TrackRendererSetTest, OnlyRenderersThatCannotRotateGetTheUprightCopy) {
  TrackRendererSet set;
  FakeVideoTrackRenderer plain(false), rotating(true), plain2(false);
  set.AttachRenderer(&plain);
  set.AttachRenderer(&rotating);
  set.AttachRenderer(&plain2);
  auto frame = RotatedFrame(webrtc::kVideoRotation_90);
  set.RenderFrame(frame.get());

  EXPECT_EQ(frame.get(), rotating.last_frame());
  EXPECT_EQ(64, rotating.width());
  EXPECT_EQ(webrtc::kVideoRotation_90, rotating.rotation());

  EXPECT_NE(frame.get(), plain.last_frame());
  EXPECT_EQ(48, plain.width());
  EXPECT_EQ(64, plain.height());
  EXPECT_EQ(webrtc::kVideoRotation_0, plain.rotation());
  // One upright copy serves every renderer that needs it.
  EXPECT_EQ(plain.last_frame(), plain2.last_frame());
}

TEST(TrackRendererSetTest, RendererMayChangeTheSetFromInsideItsFrameCall) {
  TrackRendererSet set;
  FakeVideoTrackRenderer first, second, third, late;
  // |first| detaches itself and attaches |late|; |second| detaches |third|.
  first.set_on_frame([&]() {
    set.DetachRenderer(&first);
    set.AttachRenderer(&late);
  });
  second.set_on_frame([&]() { set.DetachRenderer(&third); });
  set.AttachRenderer(&first);
  set.AttachRenderer(&second);
  set.AttachRenderer(&third);
  auto frame = RotatedFrame(webrtc::kVideoRotation_0);

  set.RenderFrame(frame.get());
  EXPECT_EQ(1, first.frames());
  EXPECT_EQ(1, second.frames());  // not skipped after |first| went
  EXPECT_EQ(0, third.frames());   // removed before its turn
  EXPECT_EQ(1, late.frames());    // appended, so its turn came

  set.RenderFrame(frame.get());
  EXPECT_EQ(1, first.frames());
  EXPECT_EQ(2, second.frames());
  EXPECT_EQ(2, late.frames());
}

TEST(RemoteVideoCapturerTest, BestFormatIsTheDesiredSizeInI420) {
  rtc::scoped_refptr<RemoteVideoCapturer> ref(
      new rtc::RefCountedObject<RemoteVideoCapturer>());
  RemoteVideoCapturer& capturer = *ref;
  const cricket::VideoFormat desired(640, 480, 12345678, cricket::FOURCC_ANY);
  EXPECT_FALSE(capturer.GetBestCaptureFormat(desired, nullptr));
  cricket::VideoFormat best;
  ASSERT_TRUE(capturer.GetBestCaptureFormat(desired, &best));
  EXPECT_EQ(cricket::VideoFormat(640, 480, 12345678, cricket::FOURCC_I420),
            best);

  std::vector<uint32_t> fourccs = {cricket::FOURCC_YUY2};
  EXPECT_FALSE(capturer.GetPreferredFourccs(nullptr));
  EXPECT_TRUE(capturer.GetPreferredFourccs(&fourccs));
  EXPECT_EQ((std::vector<uint32_t>{cricket::FOURCC_YUY2, cricket::FOURCC_I420}),
            fourccs);
  EXPECT_FALSE(capturer.IsScreencast());
}

TEST(RemoteVideoCapturerTest, RepeatedStartAndStopWarnAndChangeNothing) {
  rtc::LogCapture log(rtc::LS_INFO);
  rtc::scoped_refptr<RemoteVideoCapturer> ref(
      new rtc::RefCountedObject<RemoteVideoCapturer>());
  RemoteVideoCapturer& capturer = *ref;
  const cricket::VideoFormat format(320, 240, 33333333, cricket::FOURCC_I420);

  capturer.Stop();
  EXPECT_EQ(1u, log.Count(
                    "RemoteVideoCapturer::Stop called when it's already "
                    "stopped."));
  EXPECT_FALSE(capturer.IsRunning());

  ASSERT_TRUE(capturer.StartCapturing(format));
  EXPECT_TRUE(capturer.IsRunning());
  ASSERT_NE(nullptr, capturer.GetCaptureFormat());
  EXPECT_EQ(format, *capturer.GetCaptureFormat());
  EXPECT_TRUE(capturer.StartCapturing(format));
  EXPECT_EQ(cricket::CS_RUNNING, capturer.capture_state());
  EXPECT_EQ(1u, log.Count(
                    "RemoteVideoCapturer::Start called when it's already "
                    "started."));

  capturer.Stop();
  EXPECT_FALSE(capturer.IsRunning());
  EXPECT_EQ(nullptr, capturer.GetCaptureFormat());
  capturer.Stop();
  EXPECT_EQ(2u, log.Count(
                    "RemoteVideoCapturer::Stop called when it's already "
                    "stopped."));
}

}  // namespace
}  // namespace webrtc
