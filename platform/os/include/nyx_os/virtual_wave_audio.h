#pragma once

// A wave audio system a test drives: devices are added by hand, time moves
// only through Advance(), and stalls, write failures, clock drift and the
// position counter's wrap are set by the test. Output consumes queued
// headers at the device rate; input fills queued headers with a ramp (frame
// n of the stream carries n & 0x7FFF on every channel).

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "nyx_os/wave_audio.h"
#include "nyx_os_export.h"

namespace nyx_os {

class NYX_OS_API VirtualWaveAudioSystem : public WaveAudioSystem {
 public:
  VirtualWaveAudioSystem();
  ~VirtualWaveAudioSystem() override;

  void AddDevice(bool output, const WaveDeviceInfo& info);
  // The device the wave mapper opens (default 0).
  void SetMapperDevice(bool output, int index);
  // The position counter wraps at |wrap| (a power of two; 0: 2^32).
  void SetCounterWrap(uint32_t wrap);
  // The device clock runs |ppm| parts per million fast (negative: slow).
  void SetDriftPpm(int ppm);
  // Input clocks run |ppm| further off than output clocks.
  void SetInputDriftPpm(int ppm);
  // A stalled device neither plays nor records.
  void SetStalled(bool stalled);
  void SetWriteFails(bool fails);
  // Moves every open stream |ms| milliseconds on.
  void Advance(int ms);

  // Interleaved samples played so far by output |handle|.
  std::vector<int16_t> Played(int handle);
  // The handle of the open stream of that direction, or -1.
  int OpenHandle(bool output);
  int OpenedDevice(int handle);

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
  struct Header {
    std::vector<int16_t> samples;
    size_t filled = 0;  // frames played or recorded
  };
  struct Stream {
    bool output = true;
    int device = 0;
    int channels = 1;
    bool started = false;
    uint64_t position = 0;
    uint64_t frames_total = 0;  // for the input ramp
    std::deque<Header> headers;
    std::vector<int16_t> played;
    uint32_t volume = 0xFFFFFFFF;
  };

  Stream* Find(int handle);
  void Run(Stream* stream, uint64_t frames);

  std::mutex mutex_;
  std::vector<WaveDeviceInfo> devices_[2];
  int mapper_[2] = {0, 0};
  std::map<int, Stream> streams_;
  int next_handle_ = 1;
  uint64_t wrap_ = 0;
  int drift_ppm_ = 0;
  int input_drift_ppm_ = 0;
  // Fractional frames carried between steps, for input and output.
  int64_t micro_frames_[2] = {0, 0};
  bool stalled_ = false;
  bool write_fails_ = false;
};

}  // namespace nyx_os
