#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/testing/media_session_test_base.h"

namespace rtcimp {
namespace {

const MediaId kCam("me", "cam", MediaId::kVideo);
const MediaId kMic("me", "mic", MediaId::kAudio);

// Publishes and unpublishes as a media-server session would, without the
// server: a publication marks the medium published and succeeds, an
// unpublication removes it and succeeds.
class BurstSession : public testing::TestStreamSession {
 public:
  BurstSession(StreamResourceManager* resources, vexo::nyx::IRoom* room)
      : TestStreamSession(resources, nullptr, nullptr, room) {}

  int PublishMedia_S(const MediaId& id,
                     const vexo::nyx::PublishVideoOptions& options) override {
    TestStreamSession::PublishMedia_S(id, options);
    auto r = StreamResource::Create(id);
    r->setLocal();
    r->setPubed();
    static_cast<testing::SettableResources*>(m_resourceManager.get())
        ->StoreStreamResource(r);
    PublishCallback(0, id);
    return 0;
  }
  int UnpublishMedia_S(const MediaId& id, bool notify) override {
    TestStreamSession::UnpublishMedia_S(id, notify);
    m_resourceManager->DeleteStreamResource(id);
    UnpublishCallback(0, id);
    return 0;
  }
};

class StreamSessionThreadsTest : public testing::MediaSessionTestBase {};

// The modules' publish and unpublish calls come from two threads while the
// queue hands the tasks out on the SDK worker thread.
TEST_F(StreamSessionThreadsTest, PublishAndUnpublishBurstsFromTwoThreads) {
  session_->setSignalChannel(nullptr);
  rtcbase::scoped_refptr<BurstSession> burst(
      new rtcbase::RefCountedObject<BurstSession>(resources_.get(), &room_));
  burst->setAudioSink(&audio_);
  burst->setVideoSink(&video_);
  burst->setSelfIds("me", kSelfNode);
  burst->m_peerConnection = pc_;
  const bool channelSwitch = true;
  ASSERT_EQ(0, Sdk([&] { return burst->setOption(13, &channelSwitch); }));
  burst->m_taskManager->start();

  vexo::nyx::FakeVideoCapturer* capturer =
      vexo::nyx::FakeVideoCapturer::Create(nullptr, false);
  ASSERT_TRUE(capturer);
  constexpr int kRounds = 200;
  std::atomic<int> unexpected{0};
  auto expect = [&](int result) {
    // 1021: the queue found the medium already in the asked state.
    if (result != 0 && result != 1021)
      ++unexpected;
  };
  std::thread camera([&] {
    vexo::nyx::PublishVideoOptions options;
    for (int i = 0; i < kRounds; ++i) {
      expect(burst->publishMedia(kCam, options, capturer));
      expect(burst->unpublishMedia(kCam));
    }
  });
  std::thread microphone([&] {
    for (int i = 0; i < kRounds; ++i) {
      expect(burst->publishMedia(kMic));
      expect(burst->unpublishMedia(kMic));
    }
  });
  camera.join();
  microphone.join();
  // Let every waiting task run.
  for (int i = 0; i < 50; ++i)
    Tick(100);

  EXPECT_EQ(0, unexpected.load());
  const std::vector<rtc::Thread*> threads = burst->threads();
  ASSERT_FALSE(threads.empty());
  for (rtc::Thread* thread : threads)
    EXPECT_EQ(GetSdkThread(), thread);
  // Done, or 1014: a later request of the same medium replaced or
  // cancelled it while it waited.
  for (const std::string& line : video_.calls()) {
    EXPECT_TRUE(line == "onPublishVideoResult 0 me cam" ||
                line == "onUnpublishVideoResult 0 me cam" ||
                line == "onPublishVideoResult 1014 me cam" ||
                line == "onUnpublishVideoResult 1014 me cam")
        << line;
  }
  for (const std::string& line : audio_.calls()) {
    EXPECT_TRUE(line == "onPublishAudio 0 me mic" ||
                line == "onUnpublishAudio 0 me mic" ||
                line == "onPublishAudio 1014 me mic" ||
                line == "onUnpublishAudio 1014 me mic")
        << line;
  }
  MediaTaskList left;
  burst->m_taskManager->TakeAllTasks(left);
  EXPECT_TRUE(left.empty());

  Sdk([&] {
    burst->m_taskManager->stop();
    return 0;
  });
  burst = nullptr;
  rtcbase::testing::SdkThreadBarrier();
  vexo::nyx::FakeVideoCapturer::Destroy(capturer);
}

}  // namespace
}  // namespace rtcimp
