// The joiner's thread composing while the main video changes size on its
// delivering thread, overlays come and go and the listener changes: the
// ThreadSanitizer build runs this. A watchdog fails the test when the
// threads stop getting anywhere (a deadlock) instead of letting it hang.

#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/joiner_videos.h"
#include "src/nyxbase/peerconnection/testing/manual_video_joiner.h"
#include "src/nyxbase/peerconnection/videojoiner.h"
#include "src/nyxbase/videorender/testing/eventually.h"
#include "src/nyxbase/videorender/testing/frame_keeping_render.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::FrameKeepingRender;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;

// Aborts the process with a message unless disarmed within |limit|.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
            fprintf(stderr, "Watchdog: no progress in %d s, a deadlock\n",
                    static_cast<int>(limit.count()));
            abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

TEST(VideoJoinerThreadsTest, ComposesWhileRendersResize) {
  Watchdog watchdog(std::chrono::seconds(120));
  const MediaId main("u1", "main", MediaId::kVideo);
  const MediaId a("u2", "a", MediaId::kVideo);
  const MediaId b("me", "b", MediaId::kVideo);
  testing::JoinerVideos videos;
  for (const MediaId& id : {main, a, b})
    videos.Add(id);
  FrameKeepingRender first(1);
  FrameKeepingRender second(1);
  {
    auto joiner = VideoJoiner::Create(videos.renders());
    joiner->setSelfID("me");
    joiner->setListener(&first);
    joiner->setMainVideo(main);

    // The main video alternates between two sizes: each change reaches the
    // joiner from the delivering thread, inside the render proxy's lock.
    std::atomic<bool> stop(false);
    std::vector<std::thread> media;
    media.emplace_back([&] {
      for (int n = 0; !stop; ++n) {
        videos.Deliver(main, n % 20 < 10 ? 320 : 160, n % 20 < 10 ? 240 : 120,
                       kRed, int64_t{n} * 1000000);
      }
    });
    media.emplace_back([&] {
      for (int n = 0; !stop; ++n)
        videos.Deliver(a, 160, 120, kBlue);
    });
    media.emplace_back([&] {
      for (int n = 0; !stop; ++n)
        videos.Deliver(b, 64, 48, kGreen, int64_t{n} * 33000000);
    });

    for (int round = 0; round < 300; ++round) {
      joiner->addOverlayVideo(a, 1, .5f, .5f, .5f, .5f);
      joiner->addOverlayVideo(b, 2, 10, 10, 64, 48);
      joiner->updateOverlayVideo(a, 3, 0.f, .5f, .25f, .25f);
      if (round % 3 == 0)
        joiner->setMainVideo(a);  // a swap
      joiner->setMainVideo(main);
      if (round % 5 == 0)
        joiner->setViewSize(round % 2 ? 640 : 320, 240);
      joiner->setListener(round % 2 ? &second : &first);
      joiner->removeOverlayVideo(a);
      if (round % 7 == 0)
        joiner->clearOverlayVideo();
      joiner->setMainVideo(main);
      int32_t w, h;
      joiner->viewSize(&w, &h);
      joiner->overlays();
    }
    // Frames still reach a listener after all that.
    joiner->setListener(&first);
    const size_t before = first.frames();
    EXPECT_TRUE(first.WaitForFrames(before + 3));
    stop = true;
    for (std::thread& t : media)
      t.join();
  }  // the joiner goes, its thread with it
  EXPECT_GT(first.frames() + second.frames(), 0u);
}

// A listener that, while it holds the joined frame, waits for another
// thread to change the joiner: this can only finish when the joiner calls
// its listener without holding its own lock.
class WaitingListener : public vexo::nyx::IVideoRender {
 public:
  explicit WaitingListener(VideoJoiner* joiner) : joiner_(joiner) {}
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame*) override {
    std::thread other([this] {
      joiner_->setViewSize(800, 600);
      joiner_->addOverlayVideo(MediaId("u7", "x", MediaId::kVideo), 1, 0.f,
                               0.f, .5f, .5f);
    });
    other.join();
    ++frames_;
  }
  int frames_ = 0;

 private:
  VideoJoiner* const joiner_;
};

TEST(VideoJoinerThreadsTest, ListenerIsCalledWithoutTheJoinerLock) {
  Watchdog watchdog(std::chrono::seconds(60));
  const MediaId cam("u1", "cam", MediaId::kVideo);
  testing::JoinerVideos videos;
  videos.Add(cam);
  auto joiner = testing::ManualVideoJoiner::Create(videos.renders());
  WaitingListener listener(joiner.get());
  joiner->setListener(&listener);
  joiner->addOverlayVideo(cam, 0, 0.f, 0.f, 1.f, 1.f);
  videos.Deliver(cam, 320, 240, kRed);
  std::thread composer([&] { EXPECT_TRUE(joiner->Turn()); });
  composer.join();
  EXPECT_EQ(1, listener.frames_);
  int32_t w, h;
  joiner->viewSize(&w, &h);
  EXPECT_EQ(800, w);
  EXPECT_EQ(2u, joiner->overlays().size());
  joiner->setListener(nullptr);
}

TEST(VideoJoinerThreadsTest, ThreadDeliversAndReportsEveryFiveSeconds) {
  rtc::ScopedFakeClock clock(50000);
  rtc::LogCapture log(rtc::LS_INFO);
  const MediaId cam("u1", "cam", MediaId::kVideo);
  testing::JoinerVideos videos;
  videos.Add(cam);
  FrameKeepingRender render;
  {
    auto joiner = VideoJoiner::Create(videos.renders());
    EXPECT_TRUE(testing::Eventually([&] {
      return log.Contains("Thread: VexaVideoMixer Thread begin...");
    }));
    joiner->setListener(&render);
    joiner->setMainVideo(cam);
    videos.Deliver(cam, 640, 480, kRed);
    ASSERT_TRUE(render.WaitForFrames(1));
    EXPECT_EQ(testing::kRed, render.last_pixel(320, 240));
    EXPECT_FALSE(log.Contains("mixer video CBframeCount="));
    clock.AdvanceMs(5001);
    EXPECT_TRUE(testing::Eventually(
        [&] { return log.Contains("mixer video CBframeCount=1"); }));
    joiner->setListener(nullptr);
  }
  EXPECT_TRUE(log.Contains("Thread: VexaVideoMixer Thread end."));
  EXPECT_TRUE(log.Contains("rtcimp::VideoJoiner::~VideoJoiner"));
}

}  // namespace
}  // namespace rtcimp
