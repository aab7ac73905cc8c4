#pragma once

#include <stdint.h>

namespace webrtc {

class VoiceEngine;

// Device volumes on the engine's 0..255 scale, mute, speech levels, and a
// channel's output scaling and pan. Channel -1 addresses the transmit
// mixer for capture-side values and the output mixer for playout-side
// ones. Operations answer 0 or -1 and record the engine's last error.
class VoEVolumeControl {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEVolumeControl* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

  virtual int SetSpeakerVolume(unsigned int volume) = 0;
  virtual int GetSpeakerVolume(unsigned int& volume) = 0;
  virtual int SetMicVolume(unsigned int volume) = 0;
  virtual int GetMicVolume(unsigned int& volume) = 0;
  virtual int SetInputMute(int channel, bool enable) = 0;
  virtual int GetInputMute(int channel, bool& enabled) = 0;
  // 0..9 and 0..32767.
  virtual int GetSpeechInputLevel(unsigned int& level) = 0;
  virtual int GetSpeechOutputLevel(int channel, unsigned int& level) = 0;
  virtual int GetSpeechInputLevelFullRange(unsigned int& level) = 0;
  virtual int GetSpeechOutputLevelFullRange(int channel,
                                            unsigned int& level) = 0;
  // 0..10.
  virtual int SetChannelOutputVolumeScaling(int channel, float scaling) = 0;
  virtual int GetChannelOutputVolumeScaling(int channel, float& scaling) = 0;
  // Each side 0..1; the device must play stereo.
  virtual int SetOutputVolumePan(int channel, float left, float right) = 0;
  virtual int GetOutputVolumePan(int channel, float& left, float& right) = 0;

 protected:
  VoEVolumeControl() {}
  virtual ~VoEVolumeControl() {}
};

}  // namespace webrtc
