#pragma once

// Speaker and microphone volume, mute and boost of the wave device through
// the wave mixers: enumeration finds, per mixer, the line playing to the
// speakers and the line carrying the microphone into wave input, and keeps
// their control ids; opening picks the mixer of the selected wave device.

#include <stdint.h>

#include <memory>
#include <vector>

#include "nyx_os/wave_mixer.h"
#include "webrtc/modules/audio_device/include/audio_device.h"

namespace webrtc {

class CriticalSectionWrapper;

class WaveMixerManager {
 public:
  // Mixer devices a system may have; more fail both enumerations.
  static constexpr int kMaxMixers = 40;

  // |system| null: the wave mixer system current at each call, so that a
  // device made before a test installs its system still reaches it.
  explicit WaveMixerManager(int32_t id,
                            nyx_os::WaveMixerSystem* system = nullptr);
  ~WaveMixerManager();

  int32_t EnumerateSpeakers();
  int32_t EnumerateMicrophones();
  int32_t OpenSpeaker(AudioDeviceModule::WindowsDeviceType device);
  int32_t OpenSpeaker(uint16_t index);
  int32_t OpenMicrophone(AudioDeviceModule::WindowsDeviceType device);
  int32_t OpenMicrophone(uint16_t index);
  int32_t CloseSpeaker();
  int32_t CloseMicrophone();
  int32_t Close();
  bool SpeakerIsInitialized() const;
  bool MicrophoneIsInitialized() const;

  int32_t SpeakerVolumeIsAvailable(bool& available);
  int32_t SpeakerMuteIsAvailable(bool& available);
  int32_t MicrophoneVolumeIsAvailable(bool& available);
  int32_t MicrophoneMuteIsAvailable(bool& available);
  int32_t MicrophoneBoostIsAvailable(bool& available);

  int32_t SetSpeakerVolume(uint32_t volume);
  int32_t SpeakerVolume(uint32_t& volume) const;
  int32_t MaxSpeakerVolume(uint32_t& max_volume) const;
  int32_t MinSpeakerVolume(uint32_t& min_volume) const;
  int32_t SpeakerVolumeStepSize(uint16_t& step_size) const;
  int32_t SetMicrophoneVolume(uint32_t volume);
  int32_t MicrophoneVolume(uint32_t& volume) const;
  int32_t MaxMicrophoneVolume(uint32_t& max_volume) const;
  int32_t MinMicrophoneVolume(uint32_t& min_volume) const;
  int32_t MicrophoneVolumeStepSize(uint16_t& step_size) const;

  int32_t SetSpeakerMute(bool enable);
  int32_t SpeakerMute(bool& enabled) const;
  int32_t SetMicrophoneMute(bool enable);
  int32_t MicrophoneMute(bool& enabled) const;
  int32_t SetMicrophoneBoost(bool enable);
  int32_t MicrophoneBoost(bool& enabled) const;

 private:
  struct Control {
    bool valid = false;
    nyx_os::MixerControl description;
  };
  struct Record {
    uint32_t line_id = 0;
    bool line_valid = false;
    Control volume;
    Control mute;
    Control boost;  // microphone only
  };

  int32_t Open(bool speaker, int device);
  // The record of the open speaker (microphone) mixer, or null.
  const Record* OpenRecord(bool speaker) const;
  int32_t SetValue(bool speaker, Control Record::*control, uint32_t value);
  int32_t GetValue(bool speaker, Control Record::*control,
                   uint32_t& value) const;
  int32_t Available(bool speaker, Control Record::*control, bool& available);
  // Takes volume, mute and (when |boost_types| is set) boost controls of
  // |controls| into |record|; a boolean counts as boost only with
  // |boolean_boost|.
  static void TakeControls(const std::vector<nyx_os::MixerControl>& controls,
                           bool boolean_boost,
                           Record* record);
  void ScanMicrophoneMixer(int mixer);
  nyx_os::WaveMixerSystem* system() const {
    return system_ ? system_ : nyx_os::CurrentWaveMixerSystem();
  }

  const std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  nyx_os::WaveMixerSystem* const system_;
  int speaker_mixer_ = -1;  // -1: closed
  int microphone_mixer_ = -1;
  Record speakers_[kMaxMixers];
  Record microphones_[kMaxMixers];
};

}  // namespace webrtc
