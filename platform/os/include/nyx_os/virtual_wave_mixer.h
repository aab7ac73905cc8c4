#pragma once

// A mixer system whose devices, lines, controls and values a test builds.
// Failures of single calls are set per mixer.

#include <stdint.h>

#include <map>
#include <mutex>
#include <vector>

#include "nyx_os/wave_mixer.h"
#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API VirtualWaveMixerSystem : public WaveMixerSystem {
 public:
  struct Line {
    MixerLine line;
    std::vector<MixerControl> controls;
    bool controls_readable = true;
  };
  struct Destination {
    Line line;
    std::vector<Line> sources;
  };
  struct Mixer {
    std::vector<Destination> destinations;
    // Items' values of each multiplexer, by control id.
    std::map<uint32_t, std::vector<uint32_t>> multiplexer_values;
    bool multiplexer_readable = true;
    bool failing_values = false;
  };

  VirtualWaveMixerSystem();
  ~VirtualWaveMixerSystem() override;

  // Returns the new mixer's id.
  int AddMixer(const Mixer& mixer);
  // The mixer wave-out (wave-in) device |device| belongs to; the wave
  // mapper values map like indexes. Unmapped devices cannot be opened.
  void MapWaveDevice(bool output, int device, int mixer);
  uint32_t Value(int mixer, uint32_t control_id);
  void SetValue(int mixer, uint32_t control_id, uint32_t value);
  bool IsOpen(int mixer);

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
  bool ValidMixer(int mixer) const;
  const Line* FindLine(int mixer, uint32_t line_id) const;
  bool HasControl(int mixer, uint32_t control_id) const;

  std::mutex mutex_;
  std::vector<Mixer> mixers_;
  std::map<int, int> wave_out_;
  std::map<int, int> wave_in_;
  std::map<int, std::map<uint32_t, uint32_t>> values_;
  std::map<int, bool> open_;
};

}  // namespace nyx_os
