#pragma once

// The wave-in/wave-out interface over the endpoints of an audio system: the
// system's render and capture endpoints are the wave devices (the mapper is
// the default endpoint of its role), and one pump thread per open stream
// moves queued output headers into the endpoint's stream as it makes room,
// and captured frames into the queued input headers. Positions count the
// frames the endpoint played or captured, so the device's steering sees
// the endpoint's own clock.

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <mutex>

#include "nyx_os/audio_system.h"
#include "nyx_os/wave_audio.h"
#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API EndpointWaveAudioSystem : public WaveAudioSystem {
 public:
  // |system| null: the audio system current at each open.
  explicit EndpointWaveAudioSystem(AudioSystem* system = nullptr);
  ~EndpointWaveAudioSystem() override;

  int DeviceCount(bool output) override;
  bool GetDevice(bool output, int index, WaveDeviceInfo* info) override;
  int Open(bool output, int device, int channels) override;
  void Close(int handle) override;
  bool GetDeviceOfHandle(int handle, WaveDeviceInfo* info) override;
  bool Reset(int handle) override;
  bool Write(int handle, const int16_t* samples, size_t frames) override;
  int QueuedHeaders(int handle) override;
  bool Position(int handle, uint32_t* frames) override;
  bool AddInputHeader(int handle, size_t frames) override;
  bool StartInput(int handle) override;
  bool PeekInputHeader(int handle, size_t* recorded, bool* done) override;
  bool ReadInputHeader(int handle,
                       size_t offset,
                       int16_t* out,
                       size_t frames) override;
  bool RequeueInputHeader(int handle) override;
  bool AbandonInputHeader(int handle) override;
  bool GetVolume(int handle, uint32_t* volume) override;
  bool SetVolume(int handle, uint32_t volume) override;

 private:
  class Pump;

  AudioSystem* system() const;
  std::shared_ptr<Pump> Find(int handle);

  AudioSystem* const system_;
  std::mutex mutex_;
  std::map<int, std::shared_ptr<Pump>> pumps_;
  int next_handle_ = 1;
};

}  // namespace nyx_os
