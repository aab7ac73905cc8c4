// Taps are started and stopped on the SDK worker thread while the media
// stack feeds them from its audio threads, and the mixer's thread feeds
// its tap while the tap and the mixer go. Run under ThreadSanitizer.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/recording_audio_listener.h"
#include "src/nyxbase/peerconnection/testing/session_test_base.h"
#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {
namespace {

using testing::FakePeerConnection;
using testing::RecordingAudioListener;

// Feeds the registered sinks as the media stack does: under the lock that
// registration and removal take, so a removed sink is never called.
class FeedingPeerConnection : public FakePeerConnection {
 public:
  static rtc::scoped_refptr<FeedingPeerConnection> Create(
      webrtc::PeerConnectionObserver* observer) {
    return new rtc::RefCountedObject<FeedingPeerConnection>(observer);
  }

  int StartLocalAudioFrameCallback(webrtc::MixerParticipant* sink) override {
    Registration lock(this);
    return FakePeerConnection::StartLocalAudioFrameCallback(sink);
  }
  int StopLocalAudioFrameCallback(webrtc::MixerParticipant* sink) override {
    Registration lock(this);
    return FakePeerConnection::StopLocalAudioFrameCallback(sink);
  }
  int StartRemoteAudioFrameCallback(const std::string& track,
                                    webrtc::MixerParticipant* sink) override {
    Registration lock(this);
    return FakePeerConnection::StartRemoteAudioFrameCallback(track, sink);
  }
  int StopRemoteAudioFrameCallback(const std::string& track,
                                   webrtc::MixerParticipant* sink) override {
    Registration lock(this);
    return FakePeerConnection::StopRemoteAudioFrameCallback(track, sink);
  }

  // One 10 ms frame to the microphone's and the playout's sinks; a
  // registration waiting for the lock goes first.
  void Feed(const webrtc::AudioFrame& frame) {
    while (waiting_ > 0)
      std::this_thread::yield();
    std::lock_guard<std::mutex> lock(feed_);
    for (webrtc::MixerParticipant* sink :
         {local_audio_sink(), remote_audio_sink("")}) {
      if (sink)
        dynamic_cast<webrtc::AudioFrameOutStream*>(sink)->Write(frame);
    }
  }

 protected:
  explicit FeedingPeerConnection(webrtc::PeerConnectionObserver* observer)
      : FakePeerConnection(observer) {}

 private:
  // The lock for a registration, which the feeding thread lets go first:
  // a mutex is not fair, and a thread that takes it again at once can keep
  // the SDK thread from it for good.
  class Registration {
   public:
    explicit Registration(FeedingPeerConnection* pc) : pc_(pc) {
      ++pc_->waiting_;
      pc_->feed_.lock();
      --pc_->waiting_;
    }
    ~Registration() { pc_->feed_.unlock(); }

   private:
    FeedingPeerConnection* pc_;
  };

  std::mutex feed_;
  std::atomic<int> waiting_{0};
};

class StreamSessionTapThreadsTest : public testing::SessionTestBase {};

TEST_F(StreamSessionTapThreadsTest, TapsFedOnTheAudioThreadWhileRemoved) {
  rtc::scoped_refptr<FeedingPeerConnection> pc =
      FeedingPeerConnection::Create(session_.get());
  session_->m_peerConnection = pc;
  session_->setSelfIds("me", 1);
  RecordingAudioListener listener;
  const vexo::nyx::AudioCodecInst format(0, "L16", 44100, 441, 2, 0);
  const MediaId mic("me", "mic", MediaId::kAudio);

  std::atomic<bool> done{false};
  std::thread audio([&] {
    webrtc::AudioFrame frame;
    frame.sample_rate_hz_ = 48000;
    frame.num_channels_ = 2;
    frame.samples_per_channel_ = 480;
    for (size_t i = 0; i < 960; ++i)
      frame.data_[i] = static_cast<int16_t>(i);
    while (!done)
      pc->Feed(frame);
  });
  rtc::Thread* sdk = GetSdkThread();
  for (int round = 0; round < 60; ++round) {
    sdk->Invoke<void>([&] {
      EXPECT_EQ(0, session_->startLocalAudioFrameCallback(mic, "me", &listener,
                                                          format));
      EXPECT_EQ(0, session_->startRemoteAudioFrameCallback(
                       MediaId(), "userId2withoutMe", &listener, format));
    });
    sdk->Invoke<void>([&] {
      EXPECT_EQ(0, session_->stopLocalAudioFrameCallback("me"));
      EXPECT_EQ(0, session_->stopRemoteAudioFrameCallback(MediaId(),
                                                          "userId2withoutMe"));
      EXPECT_EQ(0, session_->startMixerAudioFrameCallback("userId2allUser",
                                                          &listener, format));
    });
    sdk->Invoke<void>([&] {
      EXPECT_EQ(0, session_->stopMixerAudioFrameCallback("userId2allUser"));
    });
  }
  done = true;
  audio.join();
  EXPECT_GT(listener.count(), 0u);
  session_->closeConnect();
  session_->m_peerConnection = nullptr;
}

}  // namespace
}  // namespace rtcimp
