// The channel's threads at once: a capturer feeding frames while the worker
// changes codecs, options and streams, the call's load reports arriving
// meanwhile, and decoded frames rendered while renderers change.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "gtest/gtest.h"
#include "talk/media/base/testing/fakevideorenderer.h"
#include "talk/media/webrtc/testing/framenumbercapturer.h"
#include "talk/media/webrtc/webrtcvideochannel2.h"
#include "talk/media/webrtc/webrtcvideoengine2.h"
#include "talk/media/webrtc/webrtcvideoreceivestream.h"
#include "webrtc/base/refcount.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/video/call.h"
#include "webrtc/video/frame_callbacks.h"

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

// The call's load reports counted on their way to the channel.
class CountingLoadObserver : public webrtc::LoadObserver {
 public:
  explicit CountingLoadObserver(webrtc::LoadObserver* channel)
      : channel_(channel) {}
  void OnLoadUpdate(Load load) override {
    ++reports_;
    channel_->OnLoadUpdate(load);
  }
  int reports() const { return reports_; }

 private:
  webrtc::LoadObserver* const channel_;
  std::atomic<int> reports_{0};
};

// A call on a simulated clock that the frame thread moves, with its own
// process threads: the send stream's overuse detector is called on the
// call's module thread, seconds of simulated time apart, and reports load
// to the channel from there.
class MovingClockCallFactory : public WebRtcCallFactory {
 public:
  explicit MovingClockCallFactory(webrtc::testing::SimulatedClockPair* clocks)
      : clocks_(clocks),
        module_thread_(webrtc::ProcessThread::Create()),
        pacer_thread_(webrtc::ProcessThread::Create()) {
    module_thread_->Start();
    pacer_thread_->Start();
  }
  ~MovingClockCallFactory() override {
    module_thread_->Stop();
    pacer_thread_->Stop();
  }
  webrtc::Call* CreateCall(const webrtc::Call::Config& config) override {
    load_.reset(new CountingLoadObserver(config.overuse_callback));
    webrtc::Call::Config counted = config;
    counted.overuse_callback = load_.get();
    return webrtc::Call::Create(counted, clocks_->clock(),
                                module_thread_.get(), pacer_thread_.get());
  }
  int load_reports() const { return load_->reports(); }

 private:
  webrtc::testing::SimulatedClockPair* const clocks_;
  std::unique_ptr<webrtc::ProcessThread> module_thread_;
  std::unique_ptr<webrtc::ProcessThread> pacer_thread_;
  std::unique_ptr<CountingLoadObserver> load_;
};

TEST(WebRtcVideoChannel2ThreadsTest, CallLoadReportsWhileTheWorkerReconfigures) {
  webrtc::testing::SimulatedClockPair clocks;
  // Declared before the channel: its threads outlive the call.
  MovingClockCallFactory call_factory(&clocks);
  WebRtcVideoEngine2 engine;
  engine.SetCallFactory(&call_factory);
  std::unique_ptr<WebRtcVideoChannel2> channel(
      engine.CreateChannel(VideoOptions(), nullptr));
  const VideoCodec vp8 = MakeVideoCodecWithDefaultFeedbackParams(100, "VP8");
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
  std::mutex mutex;
  std::condition_variable delivered;
  uint32_t frames_delivered = 0;
  // Frames as fast as they go, time moving a frame interval with each.
  std::thread frames([&] {
    for (uint32_t n = 1; !stop; ++n) {
      clocks.AdvanceTimeMilliseconds(33);
      capturer->CaptureNumberedFrame(n, 320, 240, n * 33333333LL);
      {
        std::lock_guard<std::mutex> lock(mutex);
        frames_delivered = n;
      }
      delivered.notify_all();
    }
  });
  // Reconfigure (without recreating the call stream, whose overuse detector
  // would start over) until the call reported load a few times, bounded by
  // wall time for a machine that is slow to get there. Each round waits for
  // a few frames: reconfigurations back to back would hold the stream and
  // starve the frames of it.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int rounds = 0;
  uint32_t frames_seen = 0;
  while ((rounds < 20 || call_factory.load_reports() < 3) &&
         std::chrono::steady_clock::now() < deadline) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      delivered.wait_until(lock, deadline, [&] {
        return frames_delivered >= frames_seen + 5;
      });
      frames_seen = frames_delivered;
    }
    EXPECT_TRUE(channel->SetSendStreamFormat(
        kSsrc, VideoFormat(160 + 16 * (rounds % 10), 120 + 8 * (rounds % 10),
                           33333333, FOURCC_I420)));
    EXPECT_TRUE(channel->SetMinMaxBitrate(kSsrc, 100000 + 1000 * (rounds % 50),
                                          1000000, true));
    EXPECT_TRUE(channel->MuteStream(kSsrc, rounds % 3 == 0));
    EXPECT_TRUE(channel->AddSendStream(StreamParams::CreateLegacy(kSsrc + 1)));
    EXPECT_TRUE(channel->RemoveSendStream(kSsrc + 1));
    VideoMediaInfo info;
    EXPECT_TRUE(channel->GetStats(&info));
    ++rounds;
  }
  stop = true;
  frames.join();
  EXPECT_GE(call_factory.load_reports(), 3);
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
  // Stands in for the call's decoding thread. Under load the switching
  // thread may not have set a renderer before a fixed count of frames is
  // through, so frames go on until both renderers have had some, bounded
  // by wall time.
  std::thread decoding([&] {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (uint32_t n = 0;
         (n < 3000 || a.num_rendered_frames() == 0 ||
          b.num_rendered_frames() == 0) &&
         std::chrono::steady_clock::now() < deadline;
         ++n) {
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
  EXPECT_GT(a.num_rendered_frames(), 0);
  EXPECT_GT(b.num_rendered_frames(), 0);
}

}  // namespace
}  // namespace cricket
