#include "nyx_os/wave_audio.h"

#include <atomic>

namespace nyx_os {

WaveAudioSystem::~WaveAudioSystem() = default;

namespace {

// Linux has no wave devices; real sound goes through the audio system.
class NoWaveAudioSystem : public WaveAudioSystem {
 public:
  int DeviceCount(bool) override { return 0; }
  bool GetDevice(bool, int, WaveDeviceInfo*) override { return false; }
  int Open(bool, int, int) override { return -1; }
  void Close(int) override {}
  bool GetDeviceOfHandle(int, WaveDeviceInfo*) override { return false; }
  bool Reset(int) override { return false; }
  bool Write(int, const int16_t*, size_t) override { return false; }
  int QueuedHeaders(int) override { return 0; }
  bool Position(int, uint32_t*) override { return false; }
  bool AddInputHeader(int, size_t) override { return false; }
  bool StartInput(int) override { return false; }
  bool PeekInputHeader(int, size_t*, bool*) override { return false; }
  bool ReadInputHeader(int, size_t, int16_t*, size_t) override {
    return false;
  }
  bool RequeueInputHeader(int) override { return false; }
  bool AbandonInputHeader(int) override { return false; }
  bool GetVolume(int, uint32_t*) override { return false; }
  bool SetVolume(int, uint32_t) override { return false; }
};

std::atomic<WaveAudioSystem*> g_installed{nullptr};

}  // namespace

WaveAudioSystem* CurrentWaveAudioSystem() {
  static NoWaveAudioSystem none;
  WaveAudioSystem* installed = g_installed.load();
  return installed ? installed : &none;
}

WaveAudioSystem* SetWaveAudioSystem(WaveAudioSystem* system) {
  return g_installed.exchange(system);
}

}  // namespace nyx_os
