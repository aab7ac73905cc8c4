#pragma once

// The source of a local audio track: it turns the application's audio
// constraints into audio processing options, a mandatory value winning
// over an optional one.

#include "talk/app/webrtc/mediaconstraintsinterface.h"
#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/notifier.h"
#include "talk/media/base/audiooptions.h"

namespace webrtc {

class LocalAudioSource : public Notifier<AudioSourceInterface> {
 public:
  struct Options {};  // The factory's options; nothing here reads them.

  // |constraints| may be null. The source is live when returned.
  static rtc::scoped_refptr<LocalAudioSource> Create(
      const Options& options,
      const MediaConstraintsInterface* constraints);

  SourceState GetState() const override { return state_; }
  void SetVolume(double /*volume*/) override {}
  void RegisterAudioObserver(AudioObserver* /*observer*/) override {}
  void UnregisterAudioObserver(AudioObserver* /*observer*/) override {}
  const cricket::AudioOptions& options() const override { return options_; }
  void ReadOptions(const MediaConstraintsInterface* constraints) override {
    Initialize(constraints);
  }

 protected:
  LocalAudioSource() {}
  ~LocalAudioSource() override {}

 private:
  void Initialize(const MediaConstraintsInterface* constraints);

  cricket::AudioOptions options_;
  SourceState state_ = kInitializing;
};

}  // namespace webrtc
