// The easy room's mixed frames on a thread of their own, as the video
// mixer delivers them, while the room's events, the data listener's
// changes and finally the leave run on the main thread: nothing reaches
// the listener or the capturer after the leave.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "src/livecast/easyroomimp.h"
#include "src/livecast/testing/simple_room_fixture.h"
#include "src/nyxbase/videorender/videoframeimp.h"

namespace rtcimp {
namespace {

using vexo::nyx::IEasyRoom;

// Counts the mixed frames and picture sizes it is given.
class CountingRender : public vexo::nyx::IVideoRender {
 public:
  // Sizes and frames are counted separately because the mixer reports them through separate calls,
  // and the test checks that each stops at the leave.
  ~CountingRender() override { NotifyDestroy(); }
  void SetSize(int, int) override { ++sizes; }
  void RenderFrame(const vexo::nyx::IVideoFrame*) override { ++frames; }
  // Atomic because the mixer thread counts while the main thread reads.
  std::atomic<int> frames{0};
  std::atomic<int> sizes{0};
};

// Sets joined on result 0 alone, so a refused join leaves the wait in the test unfinished. It
// counts camera status and media results, the two kinds of notice that the test's loop raises.
class QuietListener : public IEasyRoom::IListener {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    if (result == 0)
      joined = true;
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onUserJoinNotify(const vexo::nyx::User&) override {}
  void onUserLeaveNotify(const vexo::nyx::User&) override {}
  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus,
                                const std::string&) override {}
  void onCameraStatusNotify(vexo::nyx::DeviceStatus,
                            const vexo::UserId&) override {
    ++events;
  }
  void onMediaResult(int, int) override { ++events; }
  std::atomic<bool> joined{false};
  std::atomic<int> events{0};
};

class EasyRoomThreadsTest : public testing::SimpleRoomTest<EasyRoomImp> {};

// One thread plays the mixer and calls the frame methods without pause while the main thread
// raises events, swaps the data listener and leaves. The counts read right after the leave must
// still hold 100 frames later.
TEST_F(EasyRoomThreadsTest, MixedFramesRunWhileEventsComeAndTheRoomLeaves) {
  IEasyRoom* easy = IEasyRoom::obtain("r1");
  ASSERT_NE(nullptr, easy);
  EasyRoomImp* imp = static_cast<EasyRoomImp*>(easy);
  QuietListener listener;
  easy->setListener(&listener);
  ASSERT_EQ(0, easy->setOption(1000, "true"));
  JoinThrough([&] { return easy->join(U1(), nullptr); },
              [&] { return listener.joined.load(); });
  AnnounceU2({"u2_cam"});
  vexo::nyx::IMVideoMixer* mixer = easy->getVideoMixer();
  // The layout must exist before publishCamera, which refuses a mix that is to be published or
  // listened to without one.
  ASSERT_EQ(0, mixer->setMixerTypeaSize(vexo::nyx::vl_auto_overlay, 64, 48));
  ASSERT_EQ(0, easy->publishCamera());
  CountingRender render;
  ASSERT_EQ(0, easy->setVideoMixerDataListener(&render));

  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  std::thread mixerThread([&] {
    VideoFrameImp frame(64, 48, 0, 0);
    for (int i = 0; !stop; ++i) {
      // Rounds 0, 50, 100 and so on report the size, which makes the room work out its buffer size
      // again while frames go on.
      if (i % 50 == 0)
        imp->mixer_SetSize(64, 48);
      imp->mixer_RenderFrame(&frame);
      ++delivered;
      std::this_thread::yield();
    }
  });
  while (delivered < 100)
    std::this_thread::yield();

  // Events of the main thread while frames go on.
  for (int i = 0; i < 200; ++i) {
    const std::string id = "u2_cam";
    imp->onCameraStatusNotify(vexo::nyx::ds_published, id);
    // Even rounds report success and odd ones failure, so waiting mixer tasks are both run and
    // dropped.
    imp->onSubscribeResult(i % 2, id);
    imp->onPublishLocalResult(0, "u1_mixervid");
    EXPECT_EQ("u2_cam", imp->getPublishedVID("u2"));
    // Rounds 0, 40, 80 take the listener away and rounds 20, 60, 100 bring it back, each time
    // between two frames.
    if (i % 20 == 0)
      easy->setVideoMixerDataListener(i % 40 == 0 ? nullptr : &render);
    mixer->addSubVideo("u2");
  }
  easy->setVideoMixerDataListener(&render);
  const int before = delivered;
  while (delivered < before + 100)
    std::this_thread::yield();
  EXPECT_GT(render.frames.load(), 0);

  EXPECT_EQ(0, easy->leave(0));
  // Final already, since leave forgets the listener under the lock that a frame holds while it is
  // delivered.
  const int afterLeave = render.frames;
  const int sizesAfterLeave = render.sizes;
  const int seen = delivered;
  // A hundred more rounds include at least one size report, so both counters are put to the test.
  while (delivered < seen + 100)
    std::this_thread::yield();
  stop = true;
  // The thread uses the bare room pointer, so it has to end before the release that may destroy
  // the room.
  mixerThread.join();
  EXPECT_EQ(afterLeave, render.frames.load());
  EXPECT_EQ(sizesAfterLeave, render.sizes.load());
  EXPECT_GT(listener.events.load(), 0);
  easy->release();
}

}  // namespace
}  // namespace rtcimp
