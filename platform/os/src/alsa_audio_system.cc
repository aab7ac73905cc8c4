#include "alsa_audio_system.h"

namespace nyx_os {

namespace {

class EmptyAudioSystem : public AudioSystem {
 public:
  std::vector<AudioEndpointInfo> Endpoints(AudioDirection) override { return {}; }
  bool DefaultEndpoint(AudioDirection, AudioRole, AudioEndpointInfo*) override {
    return false;
  }
  bool IsFormatSupported(const std::string&, AudioDirection, const AudioFormat&) override {
    return false;
  }
  std::unique_ptr<AudioStream> OpenStream(const std::string&, AudioDirection,
                                          const AudioFormat&, int) override {
    return nullptr;
  }
  bool LoopbackFormat(const std::string&, AudioFormat*) override { return false; }
  std::unique_ptr<AudioStream> OpenLoopback(const std::string&) override {
    return nullptr;
  }
  bool GetVolume(const std::string&, AudioDirection, float*) override { return false; }
  bool SetVolume(const std::string&, AudioDirection, float) override { return false; }
  bool GetMute(const std::string&, AudioDirection, bool*) override { return false; }
  bool SetMute(const std::string&, AudioDirection, bool) override { return false; }
  void SetEndpointListener(EndpointListener) override {}
};

}  // namespace

AudioSystem* CreateAlsaAudioSystem() {
  return new EmptyAudioSystem();
}

}  // namespace nyx_os
