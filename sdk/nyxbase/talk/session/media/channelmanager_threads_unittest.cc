// The channel manager across its threads: the signalling thread making and
// destroying channels, a capture thread reporting capture states, and an
// engine thread sending media through a live channel, all at once. Run
// under ThreadSanitizer.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "talk/media/base/testing/fakemediaengine.h"
#include "talk/media/devices/stubdevicemanager.h"
#include "talk/session/media/channel.h"
#include "talk/session/media/channelmanager.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/client/testing/transport_channel_pair.h"

namespace cricket {
namespace {

using testing::ChannelSession;

struct StateCounter : public sigslot::has_slots<> {
  void On(VideoCapturer*, CaptureState) { ++count; }
  // A plain int is enough although another thread raises the states, because the manager delivers
  // this signal on the thread that made it.
  int count = 0;
};

TEST(ChannelManagerThreadsTest, ChannelsComeAndGoWhileStatesAndMediaFlow) {
  // This thread is never started. The test body stands in for it through ScopedCurrentThread and
  // runs its queue by hand with ProcessMessages.
  rtc::Thread main_thread;
  rtc::ScopedCurrentThread current(&main_thread);
  rtc::Thread worker;
  worker.Start();
  {
    // The inner scope ends the manager and the session before worker.Stop(), since destroying the
    // manager still needs a running worker.
    ChannelSession session(&main_thread, &worker);
    FakeMediaEngine* engine = new FakeMediaEngine();
    ChannelManager manager(
        engine, new FakeDataEngine(DCT_RTP, DataCodec(101, "google-data", 0)),
        new StubDeviceManager(), &worker);
    ASSERT_TRUE(manager.Init());
    StateCounter states;
    manager.SignalVideoCaptureStateChange.connect(&states, &StateCounter::On);

    VoiceChannel* live = manager.CreateVoiceChannel(&session, "live", false,
                                                    AudioOptions());
    ASSERT_TRUE(live);
    // Invoke blocks, so the channel is writable and enabled before the media thread sends its
    // first packet.
    worker.Invoke<void>([&]() {
      session.paired("live", 1)->SetWritable(true);
      session.paired("live", 1)->SetRecordSent(false);
      live->Enable(true);
    });
    FakeVoiceMediaChannel* live_media =
        static_cast<FakeVoiceMediaChannel*>(live->media_channel());

    const int kStates = 300;
    std::atomic<bool> stop_media(false);
    std::thread capture([&]() {
      // The last index, 299, is odd, so the final state is CS_RUNNING and capturing() must be true
      // at the end.
      for (int i = 0; i < kStates; ++i) {
        manager.capture_manager()->SignalCapturerStateChange(
            nullptr, i % 2 ? CS_RUNNING : CS_STOPPED);
      }
    });
    std::thread media([&]() {
      std::string packet(40, '\0');
      // 0x80 is RTP version 2 without padding, extension or CSRCs, so the 40 bytes are a 12-byte
      // header and 28 bytes of payload.
      packet[0] = static_cast<char>(0x80);
      packet[1] = 0;
      while (!stop_media.load())
        live_media->SendRtp(packet.data(), packet.size());
    });

    for (int i = 0; i < 40; ++i) {
      const std::string name = "c" + std::to_string(i);
      VoiceChannel* voice =
          manager.CreateVoiceChannel(&session, name + "a", true, AudioOptions());
      VideoChannel* video = manager.CreateVideoChannel(
          &session, name + "v", true, VideoOptions(), voice);
      ASSERT_TRUE(voice && video);
      EXPECT_GE(manager.GetOutputLevel(), 0);
      // The voice channel goes first although the video channel was made with it, so the video
      // channel is passed along to be detached.
      manager.DestroyVoiceChannel(voice, video);
      manager.DestroyVideoChannel(video);
      main_thread.ProcessMessages(0);
    }
    // Joining the capture thread first means all 300 states have been raised before the final
    // wait, while media keeps flowing until the flag is set.
    capture.join();
    stop_media.store(true);
    media.join();
    // Every posted state reaches the main thread.
    for (int i = 0; i < 500 && states.count < kStates; ++i)
      main_thread.ProcessMessages(10);
    EXPECT_EQ(kStates, states.count);
    EXPECT_TRUE(manager.capturing());
    // The "live" channel is left for the manager's destructor to take down.
    EXPECT_EQ(1u, manager.voice_channel_count());
    EXPECT_EQ(0u, manager.video_channel_count());
  }
  worker.Stop();
}

}  // namespace
}  // namespace cricket
