#pragma once

// A peer-connection factory for tests of the stream factory and the stream
// resources: it builds real streams and tracks over recording sources and
// keeps what it was asked for (the capturer and constraints of each video
// source, the constraints of each audio source). Video sources do not start
// their capturers; a test starts one when it needs a running format. The
// test owns the factory (it counts nothing); hand it out with
// FakeFactoryScope::set_factory.
//
//   RecordingMediaFactory media;
//   fake_scope.set_factory(&media);
//   ... StreamFactory::CreateVideoTrack ...
//   EXPECT_EQ("640", media.video_sources()[0].optional[1].value);

#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/testing/fake_media_factory.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/localaudiosource.h"
#include "talk/app/webrtc/mediaconstraintsinterface.h"
#include "talk/app/webrtc/notifier.h"
#include "talk/app/webrtc/videotrack.h"
#include "talk/media/base/videocapturer.h"

namespace rtcimp {
namespace testing {

// A source over a capturer that records restarts and re-applied
// constraints; its state is the test's to set.
class RecordingVideoSource
    : public webrtc::Notifier<webrtc::VideoSourceInterface> {
 public:
  explicit RecordingVideoSource(cricket::VideoCapturer* capturer)
      : capturer_(capturer) {}

  SourceState GetState() const override { return state; }
  cricket::VideoCapturer* GetVideoCapturer() override {
    return capturer_.get();
  }
  bool Stop() override { return true; }
  void Restart() override {
    ++restarts;
    state = kLive;
  }
  bool AddSink(cricket::VideoRenderer*) override { return true; }
  bool RemoveSink(cricket::VideoRenderer*) override { return true; }
  const cricket::VideoOptions* GetOptions() const override { return &options_; }
  cricket::VideoRenderer* GetFrameInput() override { return nullptr; }
  void ApplyConstraints(
      const webrtc::MediaConstraintsInterface* constraints) override {
    applied.push_back(constraints
                          ? constraints->GetOptional()
                          : webrtc::MediaConstraintsInterface::Constraints());
  }

  SourceState state = kLive;
  int restarts = 0;
  std::vector<webrtc::MediaConstraintsInterface::Constraints> applied;

 private:
  rtc::scoped_refptr<cricket::VideoCapturer> capturer_;
  cricket::VideoOptions options_;
};

class RecordingMediaFactory : public FakeMediaFactory {
 public:
  struct VideoSourceCall {
    cricket::VideoCapturer* capturer;
    webrtc::MediaConstraintsInterface::Constraints mandatory;
    webrtc::MediaConstraintsInterface::Constraints optional;
    rtc::scoped_refptr<RecordingVideoSource> source;
  };

  int AddRef() const override { return 1; }
  int Release() const override { return 1; }
  bool HasOneRef() const override { return false; }
  int RefCount() const override { return 1; }

  // Creation answers null while set.
  bool fail_video_sources = false;
  bool fail_audio_tracks = false;
  // Sources are handed out in this state (kEnded: a stopped shared camera).
  webrtc::MediaSourceInterface::SourceState new_source_state =
      webrtc::MediaSourceInterface::kLive;

  rtc::scoped_refptr<webrtc::VideoSourceInterface> CreateVideoSource(
      cricket::VideoCapturer* capturer,
      const webrtc::MediaConstraintsInterface* constraints) override {
    std::lock_guard<std::mutex> lock(mutex_);
    VideoSourceCall call;
    call.capturer = capturer;
    if (constraints) {
      call.mandatory = constraints->GetMandatory();
      call.optional = constraints->GetOptional();
    }
    if (!fail_video_sources) {
      call.source = new rtc::RefCountedObject<RecordingVideoSource>(capturer);
      call.source->state = new_source_state;
    }
    video_sources_.push_back(call);
    return call.source;
  }
  rtc::scoped_refptr<webrtc::VideoTrackInterface> CreateVideoTrack(
      const std::string& label,
      webrtc::VideoSourceInterface* source) override {
    return webrtc::VideoTrack::Create(label, source);
  }
  rtc::scoped_refptr<webrtc::AudioSourceInterface> CreateAudioSource(
      const webrtc::MediaConstraintsInterface* constraints) override {
    std::lock_guard<std::mutex> lock(mutex_);
    audio_constraints_.push_back(
        constraints ? constraints->GetMandatory()
                    : webrtc::MediaConstraintsInterface::Constraints());
    return webrtc::LocalAudioSource::Create(webrtc::LocalAudioSource::Options(),
                                            constraints);
  }
  rtc::scoped_refptr<webrtc::AudioTrackInterface> CreateAudioTrack(
      const std::string& label,
      webrtc::AudioSourceInterface* source) override {
    if (fail_audio_tracks)
      return nullptr;
    return webrtc::AudioTrack::Create(label, source);
  }

  std::vector<VideoSourceCall> video_sources() {
    std::lock_guard<std::mutex> lock(mutex_);
    return video_sources_;
  }
  std::vector<webrtc::MediaConstraintsInterface::Constraints>
  audio_constraints() {
    std::lock_guard<std::mutex> lock(mutex_);
    return audio_constraints_;
  }

  // Lets the sources go (their capturers need the SDK thread to go).
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    video_sources_.clear();
    audio_constraints_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<VideoSourceCall> video_sources_;
  std::vector<webrtc::MediaConstraintsInterface::Constraints>
      audio_constraints_;
};

}  // namespace testing
}  // namespace rtcimp
