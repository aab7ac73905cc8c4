#pragma once

// The mixer side of the wave audio interface: mixer devices, each with
// destination lines (what plays to speakers, what feeds wave input) and the
// source lines mixed into them, every line carrying controls (volume, mute,
// switches, a multiplexer choosing the source). The wave device and its
// mixer manager are written against this; tests install a virtual system.

#include <stdint.h>

#include <vector>

#include "nyx_os_export.h"

namespace nyx_os {

enum class MixerComponent {
  kSpeakers = 0,
  kHeadphones = 1,
  kWaveIn = 2,
  kMicrophone = 3,
  kLine = 4,
  kOther = 5
};

enum class MixerControlType {
  kVolume = 0,
  kMute = 1,
  kOnOff = 2,
  kBoolean = 3,
  kLoudness = 4,
  kMultiplexer = 5,
  kOther = 6
};

struct MixerLine {
  uint32_t id = 0;
  MixerComponent component = MixerComponent::kOther;
  bool active = true;
  bool disconnected = false;
  // Source lines mixed into a destination (0 for a source).
  uint32_t connections = 0;
  uint32_t controls = 0;
};

struct MixerControl {
  uint32_t id = 0;
  MixerControlType type = MixerControlType::kOther;
  uint32_t minimum = 0;
  uint32_t maximum = 0;
  uint32_t steps = 0;
  // Items of a multiplexer (one per source it can select).
  uint32_t items = 0;
};

// Wave device selection for a mixer lookup: an index, or the wave mapper
// with or without the default-communications flag.
constexpr int kWaveMapperDefault = -2;
constexpr int kWaveMapperCommunications = -1;

class NYX_OS_API WaveMixerSystem {
 public:
  virtual ~WaveMixerSystem();

  virtual int MixerCount() = 0;
  virtual int DestinationCount(int mixer) = 0;
  virtual bool GetDestination(int mixer, int destination, MixerLine* line) = 0;
  virtual bool GetSource(int mixer,
                         int destination,
                         int source,
                         MixerLine* line) = 0;
  // Every control of line |line_id|; false when they cannot be read.
  virtual bool GetLineControls(int mixer,
                               uint32_t line_id,
                               std::vector<MixerControl>* controls) = 0;
  // One value per item of multiplexer |control_id|, in the mixer's order.
  virtual bool GetMultiplexerValues(int mixer,
                                    uint32_t control_id,
                                    std::vector<uint32_t>* values) = 0;

  // The mixer behind a wave-out (|output|) or wave-in device opened at
  // 48000 Hz with |channels|; -1 when the device cannot be opened or has no
  // mixer. |device| is an index or one of the wave mapper values above.
  virtual int MixerOfWaveDevice(bool output, int device, int channels) = 0;

  virtual bool OpenMixer(int mixer) = 0;
  virtual void CloseMixer(int mixer) = 0;
  virtual bool GetControlValue(int mixer, uint32_t control_id,
                               uint32_t* value) = 0;
  virtual bool SetControlValue(int mixer, uint32_t control_id,
                               uint32_t value) = 0;
};

// The mixer system in use: the one a test installed, else one without
// mixers (ALSA's simple elements are reached through the audio system).
NYX_OS_API WaveMixerSystem* CurrentWaveMixerSystem();
// Makes |system| the one in use (null restores the default) and returns the
// previous one. The caller keeps ownership; meant for tests.
NYX_OS_API WaveMixerSystem* SetWaveMixerSystem(WaveMixerSystem* system);

}  // namespace nyx_os
