#pragma once

#include "webrtc/voice/channel_config.h"
#include "webrtc/voice/include/voice_engine.h"
#include "webrtc/voice/voice_engine_observer.h"

namespace nyx_apm {
class AudioProcessor;
}

namespace webrtc {

class AudioDeviceModule;
class AudioTransport;

// Starts and stops the engine around one audio device module and creates,
// starts and stops its channels. Operations answer 0 or -1 and record the
// engine's last error.
class VoEBase {
 public:
  static VoEBase* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

  // |observer| is told about device errors and warnings, typing noise and
  // saturation; it must outlive its registration.
  virtual int RegisterVoiceEngineObserver(VoiceEngineObserver& observer) = 0;
  virtual int DeRegisterVoiceEngineObserver() = 0;

  // Without |external_adm| the engine makes the platform's device module.
  // |audioproc| becomes the engine's: it is deleted by Terminate or when the
  // engine goes, never by the caller; without one the engine makes its own.
  virtual int Init(AudioDeviceModule* external_adm = nullptr,
                   nyx_apm::AudioProcessor* audioproc = nullptr) = 0;
  virtual nyx_apm::AudioProcessor* audio_processing() = 0;
  virtual int Terminate() = 0;

  // The new channel's id, or -1.
  virtual int CreateChannel(const voe::ChannelConfig& config) = 0;
  virtual int CreateChannel() = 0;
  virtual int DeleteChannel(int channel) = 0;

  virtual int StartReceive(int channel) = 0;
  virtual int StopReceive(int channel) = 0;
  virtual int StartPlayout(int channel) = 0;
  virtual int StopPlayout(int channel) = 0;
  virtual int StartSend(int channel) = 0;
  virtual int StopSend(int channel) = 0;

  virtual int GetVersion(char version[1024]) = 0;
  virtual int LastError() = 0;
  virtual AudioTransport* audio_transport() = 0;
  virtual int AssociateSendChannel(int channel, int accociate_send_channel) = 0;

 protected:
  VoEBase() {}
  virtual ~VoEBase() {}
};

}  // namespace webrtc
