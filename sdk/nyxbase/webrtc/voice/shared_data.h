#pragma once

#include <stdint.h>

#include <memory>

#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/audio_device/include/audio_device.h"
#include "webrtc/system_wrappers/include/trace.h"
#include "webrtc/voice/channel_config.h"
#include "webrtc/voice/channel_manager.h"
#include "webrtc/voice/statistics.h"

namespace nyx_apm {
class AudioProcessor;
}

namespace webrtc {

class ProcessThread;

namespace voe {

class OutputMixer;
class TransmitMixer;

// The state every interface of one engine works on: the device module, the
// capture processing, both mixers, the process thread, the channel table
// and the error state.
class SharedData {
 public:
  // Module id of the device module an engine makes for itself.
  static int32_t DeviceModuleId(uint32_t instance_id) {
    return static_cast<int32_t>(instance_id * 65536 + 99);
  }

  uint32_t instance_id() const { return instance_id_; }
  Statistics& statistics() { return engine_statistics_; }
  ChannelManager& channel_manager() { return channel_manager_; }
  AudioDeviceModule* audio_device() { return audio_device_; }
  // Takes a reference on |audio_device| (null allowed) before dropping the
  // one held on the previous module.
  void set_audio_device(AudioDeviceModule* audio_device);
  nyx_apm::AudioProcessor* audio_processing() { return audio_processing_.get(); }
  // Deletes the current instance and takes ownership of |audio_processing|;
  // both mixers are handed the new one.
  void set_audio_processing(nyx_apm::AudioProcessor* audio_processing);
  TransmitMixer* transmit_mixer() { return transmit_mixer_; }
  OutputMixer* output_mixer() { return output_mixer_; }
  rtc::CriticalSection* crit_sec() { return &api_crit_; }
  ProcessThread* process_thread() { return process_thread_; }
  AudioDeviceModule::AudioLayer audio_device_layer() const { return audio_device_layer_; }
  void set_audio_device_layer(AudioDeviceModule::AudioLayer layer) {
    audio_device_layer_ = layer;
  }

  int NumOfSendingChannels();
  int NumOfPlayingChannels();

  void SetLastError(int32_t error) const;
  void SetLastError(int32_t error, TraceLevel level) const;
  void SetLastError(int32_t error, TraceLevel level, const char* msg) const;

 protected:
  explicit SharedData(const ChannelConfig& config);
  virtual ~SharedData();

 private:
  const uint32_t instance_id_;
  rtc::CriticalSection api_crit_;
  ChannelManager channel_manager_;
  Statistics engine_statistics_;
  AudioDeviceModule* audio_device_ = nullptr;
  OutputMixer* output_mixer_ = nullptr;
  TransmitMixer* transmit_mixer_ = nullptr;
  std::unique_ptr<nyx_apm::AudioProcessor> audio_processing_;
  std::unique_ptr<ProcessThread> own_process_thread_;
  ProcessThread* process_thread_;
  AudioDeviceModule::AudioLayer audio_device_layer_ =
      AudioDeviceModule::kPlatformDefaultAudio;
};

}  // namespace voe
}  // namespace webrtc
