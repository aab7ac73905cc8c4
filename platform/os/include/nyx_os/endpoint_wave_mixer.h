#pragma once

// The wave mixer interface over the endpoints of an audio system, matching
// the wave devices of EndpointWaveAudioSystem: every render endpoint is a
// mixer whose speakers line carries the endpoint's volume and mute, and
// every capture endpoint a mixer whose wave-input line takes a microphone
// source carrying them. Volume controls span 0..65535.

#include <stdint.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "nyx_os/audio_system.h"
#include "nyx_os/wave_mixer.h"
#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API EndpointWaveMixerSystem : public WaveMixerSystem {
 public:
  // Line and control ids of every mixer.
  static constexpr uint32_t kDestinationLine = 1;
  static constexpr uint32_t kMicrophoneLine = 2;
  static constexpr uint32_t kVolumeControl = 1;
  static constexpr uint32_t kMuteControl = 2;

  // |system| null: the audio system current at each call.
  explicit EndpointWaveMixerSystem(AudioSystem* system = nullptr);
  ~EndpointWaveMixerSystem() override;

  int MixerCount() override;
  int DestinationCount(int mixer) override;
  bool GetDestination(int mixer, int destination, MixerLine* line) override;
  bool GetSource(int mixer, int destination, int source,
                 MixerLine* line) override;
  bool GetLineControls(int mixer, uint32_t line_id,
                       std::vector<MixerControl>* controls) override;
  bool GetMultiplexerValues(int mixer, uint32_t control_id,
                            std::vector<uint32_t>* values) override;
  int MixerOfWaveDevice(bool output, int device, int channels) override;
  bool OpenMixer(int mixer) override;
  void CloseMixer(int mixer) override;
  bool GetControlValue(int mixer, uint32_t control_id,
                       uint32_t* value) override;
  bool SetControlValue(int mixer, uint32_t control_id,
                       uint32_t value) override;

 private:
  struct Target {
    AudioDirection direction = AudioDirection::kRender;
    std::string id;
  };
  AudioSystem* system() const;
  // The endpoint behind |mixer|; false for no such mixer.
  bool Resolve(int mixer, Target* target);

  AudioSystem* const system_;
  std::mutex mutex_;
  std::set<int> open_;
};

}  // namespace nyx_os
