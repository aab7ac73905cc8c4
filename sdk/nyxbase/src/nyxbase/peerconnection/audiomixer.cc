#include "src/nyxbase/peerconnection/audiomixer.h"

namespace rtcimp {

rtcbase::scoped_refptr<AudioMixer> AudioMixer::Create() {
  return new rtcbase::RefCountedObject<AudioMixer>();
}

webrtc::MixerParticipant* AudioMixer::OutStream(const std::string& name) {
  (void)name;
  return nullptr;
}

void AudioMixer::muteStream(const std::string& name, bool mute) {
  (void)name;
  (void)mute;
}

void AudioMixer::uninit() {}

}  // namespace rtcimp
