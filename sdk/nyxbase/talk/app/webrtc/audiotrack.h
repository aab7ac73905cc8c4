#pragma once

// An audio track over an audio source (local capture or a remote
// stream's audio). Its audio does not pass through it: the voice channel
// carries that, so sinks, level and processor are empty answers.

#include <string>

#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/notifier.h"

namespace webrtc {

class AudioTrack : public Notifier<AudioTrackInterface> {
 public:
  static const char kAudioKind[];

  static rtc::scoped_refptr<AudioTrack> Create(const std::string& id,
                                               AudioSourceInterface* source);

  std::string GetKind() const override { return kAudioKind; }
  std::string GetId() const override { return id_; }
  bool IsEnabled() const override { return enabled_; }
  TrackState GetState() const override { return state_; }
  bool SetEnabled(bool enabled) override;
  bool SetState(TrackState state) override;

  AudioSourceInterface* GetSource() const override { return source_.get(); }
  void AddSink(AudioSinkInterface* /*sink*/) override {}
  void RemoveSink(AudioSinkInterface* /*sink*/) override {}
  bool GetSignalLevel(int* /*level*/) override { return false; }
  rtc::scoped_refptr<AudioProcessorInterface> GetAudioProcessor() override {
    return nullptr;
  }
  cricket::AudioRenderer* GetRenderer() override { return nullptr; }

 protected:
  AudioTrack(const std::string& id, AudioSourceInterface* source)
      : id_(id), source_(source) {}
  ~AudioTrack() override {}

 private:
  const std::string id_;
  bool enabled_ = true;
  TrackState state_ = kInitializing;
  rtc::scoped_refptr<AudioSourceInterface> source_;
};

}  // namespace webrtc
