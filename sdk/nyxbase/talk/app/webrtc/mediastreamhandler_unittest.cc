/*
 * Checks the handlers by the provider calls they cause. The fixture attaches tracks over fake or
 * real sources to a StreamHandlerSet whose two providers are one RecordingProvider; each call
 * becomes a line of text, and a test compares the lines with what Take returns after every step.
 * Exact text and order are therefore part of the expectations. AudioSinkRelay and PeerAudioSource
 * are also tested on their own, the relay with a second thread feeding it data.
 */
#include "talk/app/webrtc/mediastreamhandler.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/notifier.h"
#include "talk/app/webrtc/peeraudiosource.h"
#include "talk/app/webrtc/videotrack.h"
#include "talk/media/base/audiooptions.h"
#include "talk/media/base/videooptions.h"
#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

// Stand-ins that the handlers only pass on, never dereference.
cricket::VideoCapturer* const kCapturer =
    reinterpret_cast<cricket::VideoCapturer*>(0x1000);
cricket::VideoRenderer* const kFrameInput =
    reinterpret_cast<cricket::VideoRenderer*>(0x2000);

// Every provider call as one line of text, in call order.
class RecordingProvider : public AudioProviderInterface,
                          public VideoProviderInterface {
 public:
  void SetAudioPlayout(uint32_t ssrc,
                       bool enable,
                       cricket::AudioRenderer* renderer) override {
    // The suffix appears only for a non-null renderer, so an expected "playout 21 on" also states
    // that none was passed.
    Add("playout " + std::to_string(ssrc) + " " + On(enable) +
        (renderer ? " renderer" : ""));
  }
  void SetAudioSend(uint32_t ssrc,
                    bool enable,
                    const cricket::AudioOptions& options,
                    cricket::AudioRenderer* renderer) override {
    // The text line shows only whether options differ from the defaults and whether a renderer was
    // given; these copies let a test compare the values themselves.
    last_audio_options = options;
    last_audio_renderer = renderer;
    // A disabled track reads "send-audio 11 off renderer" and a stopped one "send-audio 11 off",
    // which keeps the two cases apart.
    Add("send-audio " + std::to_string(ssrc) + " " + On(enable) +
        (options == cricket::AudioOptions() ? "" : " options") +
        (renderer ? " renderer" : ""));
  }
  void SetAudioPlayoutVolume(uint32_t ssrc, double volume) override {
    // std::to_string prints a double with six decimals, so 2.5 is expected as "2.500000".
    Add("volume " + std::to_string(ssrc) + " " + std::to_string(volume));
  }
  bool SetCaptureDevice(uint32_t ssrc, cricket::VideoCapturer* camera) override {
    // Tells the fake source's capturer from a different one and from null, which is what a stopped
    // track passes.
    Add("capturer " + std::to_string(ssrc) + (camera == kCapturer ? " camera"
                                              : camera ? " other" : " none"));
    return true;
  }
  void SetVideoPlayout(uint32_t ssrc,
                       bool enable,
                       cricket::VideoRenderer* renderer) override {
    Add("playout-video " + std::to_string(ssrc) + " " + On(enable) +
        (renderer == kFrameInput ? " input" : renderer ? " other" : ""));
  }
  void SetVideoSend(uint32_t ssrc,
                    bool enable,
                    const cricket::VideoOptions* options) override {
    // Here the suffix means a non-null pointer, whatever the options hold; for audio it means
    // options that differ from the defaults.
    Add("send-video " + std::to_string(ssrc) + " " + On(enable) +
        (options ? " options" : ""));
  }

  // Swapping with an empty vector also clears the log, so each expectation covers just the calls
  // made since the previous Take.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }

  std::vector<std::string> calls;
  cricket::AudioOptions last_audio_options;
  cricket::AudioRenderer* last_audio_renderer = nullptr;

 private:
  static std::string On(bool enable) { return enable ? "on" : "off"; }
  void Add(const std::string& call) { calls.push_back(call); }
};

// Ignores volumes and volume observers; the local audio tests need only its options. The volume
// tests use a PeerAudioSource instead.
class FakeAudioSource : public Notifier<AudioSourceInterface> {
 public:
  SourceState GetState() const override { return kLive; }
  void SetVolume(double) override {}
  void RegisterAudioObserver(AudioObserver*) override {}
  void UnregisterAudioObserver(AudioObserver*) override {}
  const cricket::AudioOptions& options() const override { return options_; }
  cricket::AudioOptions options_;
};

// An audio track that keeps its sinks, as a capturing track does.
class SinkKeepingTrack : public AudioTrack {
 public:
  SinkKeepingTrack(const std::string& id, AudioSourceInterface* source)
      : AudioTrack(id, source) {}
  // Keeps duplicates, so a relay added twice would show in the size of |sinks|.
  void AddSink(AudioSinkInterface* sink) override { sinks.push_back(sink); }
  void RemoveSink(AudioSinkInterface* sink) override {
    // std::remove only moves the kept sinks to the front; erase then cuts off the rest.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
  }
  std::vector<AudioSinkInterface*> sinks;
};

// Hands out the two marker pointers, by which RecordingProvider recognises that a handler took the
// capturer or the frame input from the track's source.
class FakeVideoSource : public Notifier<VideoSourceInterface> {
 public:
  SourceState GetState() const override { return kLive; }
  cricket::VideoCapturer* GetVideoCapturer() override { return kCapturer; }
  bool Stop() override { return true; }
  void Restart() override {}
  bool AddSink(cricket::VideoRenderer*) override { return true; }
  bool RemoveSink(cricket::VideoRenderer*) override { return true; }
  const cricket::VideoOptions* GetOptions() const override { return &options_; }
  cricket::VideoRenderer* GetFrameInput() override { return kFrameInput; }
  cricket::VideoOptions options_;
};

class StreamHandlerSetTest : public ::testing::Test {
 protected:
  StreamHandlerSetTest()
      : set_(&provider_, &provider_),
        audio_source_(new rtc::RefCountedObject<FakeAudioSource>()),
        video_source_(new rtc::RefCountedObject<FakeVideoSource>()),
        local_(MediaStream::Create("local")),
        remote_(MediaStream::Create("remote")) {
    // Both option sets must differ from the defaults: with default audio options, "send-audio 11
    // on options renderer" would lose its "options".
    audio_source_->options_.echo_cancellation.Set(true);
    video_source_->options_.cpu_adaption.Set(true);
  }
  // Some tests end with tracks attached. They are stopped here, before any member is destroyed;
  // the handlers' own references have kept the tracks alive past the test body.
  ~StreamHandlerSetTest() override { set_.StopAll(); }

  rtc::scoped_refptr<SinkKeepingTrack> LocalAudio(const std::string& id) {
    return new rtc::RefCountedObject<SinkKeepingTrack>(id, audio_source_);
  }

  // Declared before set_, which holds raw pointers to it: members are destroyed in reverse order,
  // so the provider outlives the set.
  RecordingProvider provider_;
  StreamHandlerSet set_;
  rtc::scoped_refptr<FakeAudioSource> audio_source_;
  rtc::scoped_refptr<FakeVideoSource> video_source_;
  rtc::scoped_refptr<MediaStream> local_;
  rtc::scoped_refptr<MediaStream> remote_;
};

typedef std::vector<std::string> Calls;

TEST_F(StreamHandlerSetTest, LocalAudioTracksShareOneStreamHandler) {
  rtc::scoped_refptr<SinkKeepingTrack> a1 = LocalAudio("a1");
  rtc::scoped_refptr<SinkKeepingTrack> a2 = LocalAudio("a2");
  set_.AttachLocalAudio(local_, a1, 11);
  // The relay that the audio is sent through joins the track's sinks.
  ASSERT_EQ(1u, a1->sinks.size());
  // AudioSinkRelay has two base classes, whose addresses within the object differ. The cast goes
  // down from the sink base to the relay and up to the renderer base, so that equal pointers mean
  // the same relay.
  EXPECT_EQ(static_cast<cricket::AudioRenderer*>(
                static_cast<AudioSinkRelay*>(a1->sinks[0])),
            provider_.last_audio_renderer);
  set_.AttachLocalAudio(local_, a2, 12);
  EXPECT_EQ(1u, set_.local_count());
  EXPECT_EQ((Calls{"send-audio 11 on options renderer",
                   "send-audio 12 on options renderer"}),
            provider_.Take());

  // Neither track is detached first; dropping the stream has to stop both, in the order they were
  // attached.
  set_.DropLocalStream(local_);
  EXPECT_EQ(0u, set_.local_count());
  EXPECT_EQ((Calls{"send-audio 11 off", "send-audio 12 off"}),
            provider_.Take());
  EXPECT_TRUE(a1->sinks.empty());
  EXPECT_TRUE(a2->sinks.empty());
  // The handlers stopped observing the tracks.
  a1->SetEnabled(false);
  EXPECT_TRUE(provider_.Take().empty());
}

TEST_F(StreamHandlerSetTest, LocalAudioFollowsEnabledFlag) {
  rtc::scoped_refptr<SinkKeepingTrack> a1 = LocalAudio("a1");
  set_.AttachLocalAudio(local_, a1, 11);
  // Discards the line from attaching, so that the next expectation starts with the flag change.
  provider_.Take();
  a1->SetEnabled(false);
  // Disabled: default options, still through the relay.
  EXPECT_EQ((Calls{"send-audio 11 off renderer"}), provider_.Take());
  a1->SetEnabled(true);
  EXPECT_EQ((Calls{"send-audio 11 on options renderer"}), provider_.Take());
  // The text shows only that the options are not the defaults; this compares them with the
  // source's own.
  EXPECT_TRUE(provider_.last_audio_options == audio_source_->options_);
  // A state change alone sends nothing.
  a1->SetState(MediaStreamTrackInterface::kLive);
  EXPECT_TRUE(provider_.Take().empty());
}

TEST_F(StreamHandlerSetTest, RemoteAudioVolumeOnlyWhileEnabled) {
  // A real source is needed here, since FakeAudioSource drops its volume observers.
  rtc::scoped_refptr<PeerAudioSource> source = PeerAudioSource::Create();
  rtc::scoped_refptr<AudioTrack> track = AudioTrack::Create("r1", source);
  set_.AttachRemoteAudio(remote_, track, 21);
  EXPECT_EQ((Calls{"playout 21 on"}), provider_.Take());
  source->SetVolume(2.5);
  EXPECT_EQ((Calls{"volume 21 2.500000"}), provider_.Take());
  track->SetEnabled(false);
  EXPECT_EQ((Calls{"playout 21 off"}), provider_.Take());
  source->SetVolume(3.0);
  // 3.0 is set while the track is disabled and goes nowhere.
  EXPECT_TRUE(provider_.Take().empty());
  track->SetEnabled(true);
  // Just the playout line: the 3.0 from before is not sent afterwards.
  EXPECT_EQ((Calls{"playout 21 on"}), provider_.Take());

  set_.DetachRemoteTrack(remote_, track);
  EXPECT_EQ((Calls{"playout 21 off"}), provider_.Take());
  // Gone from the source's volume observers.
  source->SetVolume(1.0);
  // The source is still alive and accepts volumes, so a registration left behind would show as a
  // "volume 21" line.
  EXPECT_TRUE(provider_.Take().empty());
}

TEST_F(StreamHandlerSetTest, LocalVideoSendsCapturerAndOptions) {
  rtc::scoped_refptr<VideoTrack> track = VideoTrack::Create("v1", video_source_);
  set_.AttachLocalVideo(local_, track, 31);
  // The order matters: the capturer is in place before sending starts.
  EXPECT_EQ((Calls{"capturer 31 camera", "send-video 31 on options"}),
            provider_.Take());
  track->SetEnabled(false);
  EXPECT_EQ((Calls{"send-video 31 off"}), provider_.Take());
  track->SetEnabled(true);
  EXPECT_EQ((Calls{"send-video 31 on options"}), provider_.Take());
  set_.DetachLocalTrack(local_, track);
  // Stopping keeps the same order, capturer first, and passes no options.
  EXPECT_EQ((Calls{"capturer 31 none", "send-video 31 off"}),
            provider_.Take());
}

TEST_F(StreamHandlerSetTest, RemoteVideoPlaysIntoSourceAndIgnoresFlag) {
  rtc::scoped_refptr<VideoTrack> track = VideoTrack::Create("v2", video_source_);
  set_.AttachRemoteVideo(remote_, track, 41);
  // "input" says that the renderer is the one from the source's GetFrameInput.
  EXPECT_EQ((Calls{"playout-video 41 on input"}), provider_.Take());
  track->SetEnabled(false);
  EXPECT_TRUE(provider_.Take().empty());
  set_.DropRemoteStream(remote_);
  EXPECT_EQ((Calls{"playout-video 41 off"}), provider_.Take());
}

TEST_F(StreamHandlerSetTest, DetachFromUnknownStreamsWarns) {
  rtc::scoped_refptr<SinkKeepingTrack> a1 = LocalAudio("a1");
  set_.AttachLocalAudio(local_, a1, 11);
  provider_.Take();
  rtc::scoped_refptr<MediaStream> other = MediaStream::Create("other");

  // Capturing starts only now, so warnings from the set-up above cannot enter the counts.
  rtc::LogCapture log(rtc::LS_WARNING);
  set_.DetachLocalTrack(other, a1);
  set_.DetachRemoteTrack(other, a1);
  // Null streams are accepted in silence; they add nothing to the total of three below.
  set_.DetachLocalTrack(nullptr, a1);
  set_.DetachRemoteTrack(nullptr, a1);
  set_.DetachLocalTrackById("nolabel", "a1");
  set_.DetachLocalTrackById("local", "unknown");
  // The text has to match to the letter: the local message has two spaces before "with", the
  // remote one has one.
  EXPECT_EQ(1u, log.Count(
                    "Local MediaStreamHandler for stream  with id "
                    "otherdoesnt't exist."));
  EXPECT_EQ(1u, log.Count(
                    "Remote MediaStreamHandler for stream with id "
                    "otherdoesnt't exist."));
  EXPECT_EQ(1u, log.Count(
                    "Local MediaStreamHandler for stream  with id "
                    "nolabeldoesnt't exist."));
  // One each for the local "other", the remote "other" and "nolabel". The unknown track id in a
  // known stream gives no such message.
  EXPECT_EQ(3u, log.Count("doesnt't exist."));
  EXPECT_TRUE(provider_.Take().empty());

  // The track can still be detached, so the failed attempts above left its handler in place.
  set_.DetachLocalTrackById("local", "a1");
  EXPECT_EQ((Calls{"send-audio 11 off"}), provider_.Take());
}

// The attach order mixes local and remote on purpose. The remote stream still stops first, and
// within the local stream audio 11 stops before video 31, as they were attached.
TEST_F(StreamHandlerSetTest, StopAllStopsRemoteBeforeLocal) {
  rtc::scoped_refptr<SinkKeepingTrack> a1 = LocalAudio("a1");
  rtc::scoped_refptr<VideoTrack> v1 = VideoTrack::Create("v1", video_source_);
  rtc::scoped_refptr<VideoTrack> v2 = VideoTrack::Create("v2", video_source_);
  set_.AttachLocalAudio(local_, a1, 11);
  set_.AttachRemoteVideo(remote_, v2, 41);
  set_.AttachLocalVideo(local_, v1, 31);
  provider_.Take();
  set_.StopAll();
  EXPECT_EQ((Calls{"playout-video 41 off", "send-audio 11 off",
                   "capturer 31 none", "send-video 31 off"}),
            provider_.Take());
  EXPECT_EQ(0u, set_.local_count());
  EXPECT_EQ(0u, set_.remote_count());
}

// The frame count is atomic because the thread test adds to it from the capture thread. The close
// count is plain, as the relay is destroyed on the test's own thread.
class CountingSink : public cricket::AudioRenderer::Sink {
 public:
  void OnData(const void*, int, int, int, size_t frames) override {
    frames_ += frames;
  }
  void OnClose() override { ++closes_; }
  std::atomic<size_t> frames_{0};
  int closes_ = 0;
};

TEST(AudioSinkRelayTest, ForwardsToTheSinkAndClosesIt) {
  // Outside the inner block, so that it is still there when the relay's destructor closes it.
  CountingSink sink;
  {
    AudioSinkRelay relay;
    int16_t samples[160] = {};
    relay.OnData(samples, 16, 16000, 1, 160);  // no sink yet
    relay.SetSink(&sink);
    relay.OnData(samples, 16, 16000, 1, 160);
    // 160 and not 320: the buffer sent before SetSink was dropped, not kept for later.
    EXPECT_EQ(160u, sink.frames_.load());
    EXPECT_EQ(0, sink.closes_);
  }
  EXPECT_EQ(1, sink.closes_);
}

// Capture-thread data against sink changes on another thread.
TEST(AudioSinkRelayTest, DataFromAnotherThreadWhileTheSinkChanges) {
  // Declared before the relay and so destroyed after it; the relay ends with this sink set and
  // calls it once more to close it.
  CountingSink sink;
  AudioSinkRelay relay;
  std::atomic<bool> stop{false};
  std::thread capture([&] {
    int16_t samples[80] = {};
    while (!stop.load())
      relay.OnData(samples, 16, 8000, 1, 80);
  });
  // Even rounds set the sink and odd ones clear it, so the last round, 1999, leaves the relay
  // without one.
  for (int i = 0; i < 2000; ++i)
    relay.SetSink(i % 2 ? nullptr : &sink);
  relay.SetSink(&sink);
  stop = true;
  // The thread uses |relay| and |stop| by reference, so it has to end before they go out of scope.
  capture.join();
  // How many buffers got through depends on timing, and it may be none. What holds in any run is
  // that they arrive whole, 80 frames at a time.
  EXPECT_EQ(0u, sink.frames_.load() % 80);
}

class VolumeRecorder : public AudioSourceInterface::AudioObserver {
 public:
  void OnSetVolume(double volume) override { volumes.push_back(volume); }
  std::vector<double> volumes;
};

// Registrations are not merged: |a| registers twice and hears 0.5 twice. A single unregister
// removes both, so 1.5 reaches only |b|.
TEST(PeerAudioSourceTest, VolumeReachesEveryRegistration) {
  rtc::scoped_refptr<PeerAudioSource> source = PeerAudioSource::Create();
  EXPECT_EQ(MediaSourceInterface::kLive, source->GetState());
  VolumeRecorder a, b;
  source->RegisterAudioObserver(&a);
  source->RegisterAudioObserver(&b);
  source->RegisterAudioObserver(&a);
  source->SetVolume(0.5);
  EXPECT_EQ((std::vector<double>{0.5, 0.5}), a.volumes);
  EXPECT_EQ((std::vector<double>{0.5}), b.volumes);
  source->UnregisterAudioObserver(&a);
  source->SetVolume(1.5);
  // Still the two entries from 0.5.
  EXPECT_EQ(2u, a.volumes.size());
  EXPECT_EQ((std::vector<double>{0.5, 1.5}), b.volumes);
}

}  // namespace
}  // namespace webrtc
