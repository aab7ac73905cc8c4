#pragma once

#include "webrtc/voice/include/voe_volume_control.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEVolumeControlImpl : public VoEVolumeControl {
 public:
  int SetSpeakerVolume(unsigned int volume) override;
  int GetSpeakerVolume(unsigned int& volume) override;
  int SetMicVolume(unsigned int volume) override;
  int GetMicVolume(unsigned int& volume) override;
  int SetInputMute(int channel, bool enable) override;
  int GetInputMute(int channel, bool& enabled) override;
  int GetSpeechInputLevel(unsigned int& level) override;
  int GetSpeechOutputLevel(int channel, unsigned int& level) override;
  int GetSpeechInputLevelFullRange(unsigned int& level) override;
  int GetSpeechOutputLevelFullRange(int channel, unsigned int& level) override;
  int SetChannelOutputVolumeScaling(int channel, float scaling) override;
  int GetChannelOutputVolumeScaling(int channel, float& scaling) override;
  int SetOutputVolumePan(int channel, float left, float right) override;
  int GetOutputVolumePan(int channel, float& left, float& right) override;

  // The top of the engine's volume scale.
  static constexpr uint32_t kMaxVolumeLevel = 255;

 protected:
  explicit VoEVolumeControlImpl(voe::SharedData* shared);
  ~VoEVolumeControlImpl() override;

  voe::SharedData* const shared_;

 private:
  // False, with 8040, when the device cannot play stereo.
  bool StereoPlayoutAvailable();
};

}  // namespace webrtc
