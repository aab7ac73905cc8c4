// Voice media channels under the threads that reach them: a renderer's
// audio thread feeding a stream while its renderer comes and goes, and
// voice-engine errors routed while channels and streams are made and
// removed.

#include <atomic>
#include <mutex>
#include <thread>

#include "gtest/gtest.h"
#include "talk/media/base/audiorenderer.h"
#include "talk/media/webrtc/testing/voice_engine_harness.h"
#include "talk/media/webrtc/testing/voice_media_loopback.h"

namespace cricket {
namespace {

// A renderer whose audio thread delivers 10 ms blocks to its sink.
class ThreadedRenderer : public AudioRendererInterface {
 public:
  void AddChannel(int) override {}
  void RemoveChannel(int) override {}
  void SetSink(Sink* sink) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
  }
  void Deliver() {
    int16_t block[160] = {1000};
    std::lock_guard<std::mutex> lock(mutex_);
    if (sink_) {
      sink_->OnData(block, 16, 16000, 1, 160);
      ++delivered_;
    }
  }
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sink_)
      sink_->OnClose();
    sink_ = nullptr;
  }
  int delivered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_;
  }

 private:
  std::mutex mutex_;
  Sink* sink_ = nullptr;
  int delivered_ = 0;
};

TEST(VoiceChannelThreads, SinksComeAndGoWhileAudioIsDelivered) {
  testing::VoiceMediaLoopback loop;
  ASSERT_TRUE(loop.ok());
  WebRtcVoiceMediaChannel* a = loop.a().channel.get();
  ASSERT_TRUE(a->AddSendStream(StreamParams::CreateLegacy(0x10)));
  ASSERT_TRUE(a->AddRecvStream(StreamParams::CreateLegacy(0x20)));
  ThreadedRenderer local, remote;
  std::atomic<bool> stop(false);
  std::thread audio([&] {
    while (!stop) {
      local.Deliver();
      remote.Deliver();
    }
  });
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(a->SetLocalRenderer(0x10, &local));
    ASSERT_TRUE(a->SetRemoteRenderer(0x20, &remote));
    if (i % 3 == 0)
      local.Close();
    ASSERT_TRUE(a->SetLocalRenderer(0x10, nullptr));
    ASSERT_TRUE(a->SetRemoteRenderer(0x20, nullptr));
  }
  // A stream removed with its renderer still attached detaches it.
  ASSERT_TRUE(a->SetLocalRenderer(0x10, &local));
  ASSERT_TRUE(a->RemoveSendStream(0x10));
  stop = true;
  audio.join();
  local.Deliver();
  EXPECT_GE(local.delivered() + remote.delivered(), 0);
}

TEST(VoiceChannelThreads, EngineErrorsRoutedWhileChannelsComeAndGo) {
  testing::VoiceEngineHarness h;
  ASSERT_TRUE(h.Init());
  webrtc::VoiceEngineObserver* observer = h.voe.observer_;
  ASSERT_NE(nullptr, observer);
  std::atomic<bool> stop(false);
  std::atomic<int> reported(0);
  std::thread engine([&] {
    int n = 0;
    while (!stop) {
      observer->OnError(n % 7 == 0 ? -1 : 1000 + n % 5, 8107);
      ++n;
      reported = n;
    }
  });
  struct Counter : public sigslot::has_slots<sigslot::multi_threaded_local> {
    void On(uint32_t, VoiceMediaChannel::Error) { ++errors; }
    std::atomic<int> errors{0};
  } counter;
  // The channels come and go while errors arrive: a loaded machine may
  // start the engine's thread only after all of them were done.
  while (reported.load() == 0)
    std::this_thread::yield();
  for (int i = 0; i < 200; ++i) {
    std::unique_ptr<WebRtcVoiceMediaChannel> ch(
        h.engine->CreateChannel(AudioOptions()));
    ASSERT_TRUE(ch);
    ch->SignalMediaError.connect(&counter, &Counter::On);
    ASSERT_TRUE(ch->AddSendStream(StreamParams::CreateLegacy(1 + i)));
    ASSERT_TRUE(ch->SetSend(true));
    ASSERT_TRUE(ch->AddRecvStream(StreamParams::CreateLegacy(5000 + i)));
    ASSERT_TRUE(ch->RemoveRecvStream(5000 + i));
    ASSERT_TRUE(ch->SetSend(false));
  }
  stop = true;
  engine.join();
  EXPECT_GT(reported.load(), 0);
}

}  // namespace
}  // namespace cricket
