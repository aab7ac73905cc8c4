// Video sources and tracks on real threads: a camera's frames through the
// channel manager to a track's renderers while constraints change,
// remote frames pushed from a decoding thread while renderers come and go,
// and capture-state changes racing a constraint change.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/remotevideocapturer.h"
#include "talk/app/webrtc/testing/fakecapturecontroller.h"
#include "talk/app/webrtc/testing/fakevideotrackrenderer.h"
#include "talk/app/webrtc/videosource_channelmanagercontroller.h"
#include "talk/app/webrtc/videosource.h"
#include "talk/app/webrtc/videosource_workercapturecontroller.h"
#include "talk/app/webrtc/videotrack.h"
#include "talk/media/base/testing/fakemediaengine.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/devices/stubdevicemanager.h"
#include "talk/media/webrtc/webrtcvideocapturer.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "talk/session/media/channelmanager.h"
#include "webrtc/base/event.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace webrtc {
namespace {

using nyx_os::CameraSubtype;
using webrtc::test::CameraFormat;

// Names the virtual camera both when it is added and when samples are delivered or its format is
// read.
const char kCamPath[] = "/dev/v4l/by-id/usb-Vendor_Cam-video-index0";
// An upper bound for a failing run; a wait returns as soon as its event is set.
const int kWaitMs = 10000;

// Signals once it has seen |wanted| frames of |width| wide.
class CountingRenderer : public FakeVideoTrackRenderer {
 public:
  explicit CountingRenderer(bool can_rotate = false)
      : FakeVideoTrackRenderer(can_rotate) {}
  // Call it before frames of the new width can arrive. Frames of the old width do not count, and a
  // signal set before the final Reset would be lost.
  void Expect(int width, int count) {
    wanted_width_ = width;
    wanted_ = count;
    seen_ = 0;
    done.Reset();
  }
  bool RenderFrame(const cricket::VideoFrame* frame) override {
    FakeVideoTrackRenderer::RenderFrame(frame);
    // The count goes up only when the width matches, and equality makes the event fire once, on
    // the frame that completes it: after Expect(640, 3), on the third 640-wide frame.
    if (static_cast<int>(frame->GetWidth()) == wanted_width_ &&
        ++seen_ == wanted_) {
      done.Set();
    }
    return true;
  }
  // Manual reset, initially unset: once set, it satisfies later waits until Expect clears it.
  rtc::Event done{true, false};

 private:
  // Atomic because the test thread writes these in Expect while the delivering thread reads them
  // in RenderFrame.
  std::atomic<int> wanted_width_{0};
  std::atomic<int> wanted_{0};
  std::atomic<int> seen_{0};
};

// Delivers mid-grey YUY2 samples of the camera's current size, as the
// camera's own thread would, until told to stop. After each sample it waits
// for the worker to run what was posted, so frames never pile up there.
class CameraPump {
 public:
  CameraPump(nyx_os::VirtualCameraSystem* cameras, rtc::Thread* worker)
      : thread_([this, cameras, worker]() {
          while (!stop_) {
            // Read again on each pass, so the samples change size once new constraints have
            // switched the camera.
            const nyx_os::CameraMediaType type = cameras->CurrentFormat(kCamPath);
            // YUY2 takes two bytes a pixel, so 640x480 needs 614400 bytes. The height may be
            // negative, hence its absolute value; with a size of zero nothing is delivered.
            const size_t size = static_cast<size_t>(type.width) *
                                (type.height < 0 ? -type.height : type.height) *
                                2;
            if (size > 0) {
              std::vector<uint8_t> sample(size, 0x80);
              cameras->Deliver(kCamPath, sample.data(), sample.size());
            }
            worker->Invoke<void>([]() {});
          }
        }) {}
  ~CameraPump() {
    // The flag must be set before the join, or the loop would not end. The thread may be inside an
    // Invoke at this moment, so the worker has to be running until the pump is gone.
    stop_ = true;
    thread_.join();
  }

 private:
  // Declared before the thread, so it is initialised before the loop that reads it starts.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs the whole path with a camera offering two sizes: first 640x480 to both renderers, then
// 320x240 after a constraint change made while samples keep coming.
TEST(VideoSourceThreadsTest, CameraFramesReachTwoRenderersAndFollowNewConstraints) {
  webrtc::test::ScopedVirtualCameras cameras;
  nyx_os::VirtualCameraSystem::Device camera;
  camera.device.friendly_name = "Cam";
  camera.device.device_path = kCamPath;
  camera.formats = {CameraFormat(CameraSubtype::kYUY2, 640, 480, 30),
                    CameraFormat(CameraSubtype::kYUY2, 320, 240, 30)};
  cameras->AddDevice(camera);

  // The signalling thread is this one; the manager tells capture states here.
  rtc::Thread signaling;
  rtc::ScopedCurrentThread current(&signaling);
  rtc::Thread worker;
  ASSERT_TRUE(worker.Start());
  {
    cricket::ChannelManager manager(new cricket::FakeMediaEngine(),
                                    new cricket::StubDeviceManager(), &worker);
    ASSERT_TRUE(manager.Init());
    // Declared after the manager, so it is destroyed first and can still disconnect from the
    // manager's signal.
    ChannelManagerCaptureController controller(&manager);
    // Built on the worker, so that its state changes are told there.
    rtc::scoped_refptr<cricket::WebRtcVideoCapturer> capturer =
        worker.Invoke<rtc::scoped_refptr<cricket::WebRtcVideoCapturer>>([]() {
          rtc::scoped_refptr<cricket::WebRtcVideoCapturer> c(
              new rtc::RefCountedObject<cricket::WebRtcVideoCapturer>());
          return c->Init(cricket::Device("Cam", "cam-id")) ? c : nullptr;
        });
    ASSERT_TRUE(capturer);

    FakeConstraints vga;
    // Both camera formats pass this limit; 640x480 is chosen because its area is nearer to
    // 1920x1080.
    vga.AddMandatory("maxWidth", "640");
    rtc::scoped_refptr<VideoSource> source =
        VideoSource::Create(&controller, capturer.get(), &vga);
    ASSERT_TRUE(source);
    EXPECT_EQ(640, source->format().width);
    rtc::scoped_refptr<VideoTrack> track = VideoTrack::Create("v", source.get());
    CountingRenderer first, second;
    // Set before the renderers are attached and the pump starts, so no early frame is missed.
    first.Expect(640, 3);
    second.Expect(640, 3);
    track->AddRenderer(&first);
    track->AddRenderer(&second);

    {
      CameraPump pump(&cameras.get(), &worker);
      ASSERT_TRUE(first.done.Wait(kWaitMs));
      ASSERT_TRUE(second.done.Wait(kWaitMs));
      EXPECT_EQ(480, second.height());
      // The running state comes through the signalling thread's queue.
      for (int i = 0;
           i < 1000 && source->GetState() != MediaSourceInterface::kLive; ++i) {
        // Handles queued messages for 10 ms a turn, up to about ten seconds in all. A plain wait
        // would block the very thread that has to deliver the state.
        signaling.ProcessMessages(10);
      }
      EXPECT_EQ(MediaSourceInterface::kLive, source->GetState());

      FakeConstraints small;
      small.AddMandatory("maxWidth", "320");
      // Both expectations are changed before the restart, while 640-wide frames may still arrive;
      // those no longer match.
      first.Expect(320, 3);
      second.Expect(320, 3);
      source->ApplyConstraints(&small);
      EXPECT_EQ(320, source->format().width);
      ASSERT_TRUE(first.done.Wait(kWaitMs));
      ASSERT_TRUE(second.done.Wait(kWaitMs));
      EXPECT_EQ(240, first.height());
      // Asks the camera itself, which shows that it was switched and that the frames were not
      // merely scaled down.
      EXPECT_EQ(320, cameras->CurrentFormat(kCamPath).width);
    }
    // The renderers are locals, so they are detached before they go out of scope.
    track->RemoveRenderer(&first);
    track->RemoveRenderer(&second);
    EXPECT_TRUE(source->Stop());
    track = nullptr;
    source = nullptr;
    // The source holds a reference to the capturer, so it is released first. The last reference
    // then goes on the worker, the thread the capturer was built on.
    worker.Invoke<void>([&capturer]() { capturer = nullptr; });
  }
  // Stopped only after the block has destroyed the manager, which works through this thread.
  worker.Stop();
}

// Pushes frames from one thread while another changes the renderer list and the enabled flag. Two
// renderers stay attached throughout and must still collect their frames.
TEST(VideoSourceThreadsTest, RemoteFramesWhileRenderersComeAndGo) {
  rtc::Thread worker;
  ASSERT_TRUE(worker.Start());
  {
    WorkerCaptureController controller(&worker);
    rtc::scoped_refptr<RemoteVideoCapturer> capturer(
        new rtc::RefCountedObject<RemoteVideoCapturer>());
    rtc::scoped_refptr<VideoSource> source =
        VideoSource::Create(&controller, capturer.get(), nullptr);
    ASSERT_TRUE(source);
    rtc::scoped_refptr<VideoTrack> track = VideoTrack::Create("v", source.get());
    CountingRenderer plain(false), rotating(true);
    // The frames are 64x48 turned by 90 degrees. A renderer that cannot rotate gets them upright,
    // 48 wide; one that can gets them as they are, 64 wide.
    plain.Expect(48, 50);
    rotating.Expect(64, 50);
    track->AddRenderer(&plain);
    track->AddRenderer(&rotating);

    // The decoding thread pushes rotated frames through the frame input.
    std::atomic<bool> stop{false};
    std::thread decoder([&]() {
      cricket::WebRtcVideoFrame frame;
      frame.InitToBlack(64, 48, 1, 1, 0, 0);
      frame.SetRotation(webrtc::kVideoRotation_90);
      while (!stop) {
        cricket::WebRtcVideoFrame copy;
        copy.InitToBlack(64, 48, 1, 1, 0, 0);
        copy.SetRotation(webrtc::kVideoRotation_90);
        source->GetFrameInput()->RenderFrame(&copy);
      }
    });
    // Meanwhile the signalling thread attaches, detaches and disables.
    FakeVideoTrackRenderer extra;
    for (int i = 0; i < 200; ++i) {
      track->AddRenderer(&extra);
      // Disables the track in rounds 0, 7, 14 and so on. It is enabled again at the end of each
      // round, otherwise the two lasting renderers could wait for frames in vain.
      if (i % 7 == 0)
        track->SetEnabled(false);
      track->RemoveRenderer(&extra);
      track->SetEnabled(true);
    }
    // These are EXPECT, not ASSERT: leaving the test here would destroy a thread that is still
    // joinable, which terminates the process.
    EXPECT_TRUE(plain.done.Wait(kWaitMs));
    EXPECT_TRUE(rotating.done.Wait(kWaitMs));
    stop = true;
    // After the join nothing renders any more, so the sizes and rotations below are final.
    decoder.join();
    EXPECT_EQ(48, plain.width());
    EXPECT_EQ(64, plain.height());
    EXPECT_EQ(webrtc::kVideoRotation_0, plain.rotation());
    EXPECT_EQ(64, rotating.width());
    EXPECT_EQ(webrtc::kVideoRotation_90, rotating.rotation());
  }
  worker.Stop();
}

// One thread reports capture states without pause while the other applies constraints. The state
// after each change depends on timing, so the loop accepts the four known values; the format, set
// by one thread, can be checked exactly.
TEST(VideoSourceThreadsTest, CaptureStatesRaceConstraintChanges) {
  FakeCaptureController controller;
  rtc::scoped_refptr<cricket::FakeVideoCapturer> capturer(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
  rtc::scoped_refptr<VideoSource> source =
      VideoSource::Create(&controller, capturer.get(), nullptr);
  ASSERT_TRUE(source);
  std::atomic<bool> stop{false};
  std::thread capture_thread([&]() {
    const cricket::CaptureState states[] = {cricket::CS_RUNNING,
                                            cricket::CS_PAUSED,
                                            cricket::CS_FAILED};
    // Cycles through running, paused and failed, which the source maps to live, muted and ended.
    for (int i = 0; !stop; ++i)
      controller.EmitState(capturer.get(), states[i % 3]);
  });
  FakeConstraints small, large;
  small.AddMandatory("maxWidth", "320");
  large.AddMandatory("minWidth", "640");
  for (int i = 0; i < 500; ++i) {
    // Even rounds ask for at least 640, odd ones for at most 320. The last round is 499, so the
    // source must end at 320.
    source->ApplyConstraints(i % 2 ? &small : &large);
    const int state = source->GetState();
    EXPECT_TRUE(state == MediaSourceInterface::kLive ||
                state == MediaSourceInterface::kMuted ||
                state == MediaSourceInterface::kEnded ||
                state == MediaSourceInterface::kInitializing);
  }
  stop = true;
  capture_thread.join();
  EXPECT_EQ(320, source->format().width);  // the last asked: 320 at most
}

}  // namespace
}  // namespace webrtc
