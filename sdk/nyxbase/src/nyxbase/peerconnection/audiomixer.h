#pragma once

// The mixer of a session's mixed-audio tap: the local microphone and all
// remote playout, mixed into the taps of its own table. This is the part
// the stream session holds and tears down; mixing itself runs on the
// mixer's own thread once the mixer is built out.

#include <string>

#include "src/nyxbase/peerconnection/audiodatalistenerproxy.h"

namespace webrtc {
class MixerParticipant;
}  // namespace webrtc

namespace rtcimp {

class AudioMixer : public AudioDataListenerProxyManager {
 public:
  static rtcbase::scoped_refptr<AudioMixer> Create();

  // The input of that name ("Local", "Remote"), the sink the session
  // registers with the peer connection; null while the mixer has none.
  virtual webrtc::MixerParticipant* OutStream(const std::string& name);
  virtual void muteStream(const std::string& name, bool mute);
  // Stops mixing and drops the inputs.
  virtual void uninit();

 protected:
  AudioMixer() = default;
  ~AudioMixer() override = default;
};

}  // namespace rtcimp
