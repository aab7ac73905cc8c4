#pragma once

// The legacy wave-in/wave-out interface the wave audio device is written
// against: device lists with names and endpoint ids, streams opened by index
// or through the wave mapper at 48000 Hz, output written header by header,
// input delivered into headers the caller queues and takes back once they
// are filled (or partly filled), and a device sample position whose counter
// wraps. Linux has no such devices; tests install a virtual system.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "nyx_os_export.h"

namespace nyx_os {

struct WaveDeviceInfo {
  std::string name;
  std::string endpoint_id;
};

// Device selection when opening: an index, or the wave mapper (the system's
// default device) with or without the default-communications flag.
constexpr int kWaveDeviceMapper = -2;
constexpr int kWaveDeviceMapperCommunications = -1;

constexpr int kWaveSampleRate = 48000;

class NYX_OS_API WaveAudioSystem {
 public:
  virtual ~WaveAudioSystem();

  virtual int DeviceCount(bool output) = 0;
  virtual bool GetDevice(bool output, int index, WaveDeviceInfo* info) = 0;

  // Opens a 16-bit PCM stream at 48000 Hz with |channels|; a handle > 0, or
  // -1 when the device is missing or busy.
  virtual int Open(bool output, int device, int channels) = 0;
  virtual void Close(int handle) = 0;
  // The device an open stream plays to or records from (the one the
  // mapper chose, for a mapper stream).
  virtual bool GetDeviceOfHandle(int handle, WaveDeviceInfo* info) = 0;
  // Stops the stream and returns every queued header (output: dropped
  // unplayed; input: handed back as they are). The position restarts at 0.
  virtual bool Reset(int handle) = 0;

  // Output: queues one header of |frames| interleaved frames.
  virtual bool Write(int handle, const int16_t* samples, size_t frames) = 0;
  // Headers the device still holds (output: not fully played; input: queued
  // and not yet taken back).
  virtual int QueuedHeaders(int handle) = 0;
  // Frames played (output) or recorded (input) since open or reset; the
  // counter wraps at a power of two of the driver's choosing.
  virtual bool Position(int handle, uint32_t* frames) = 0;

  // Input: queues an empty header of |frames|; input runs once started.
  virtual bool AddInputHeader(int handle, size_t frames) = 0;
  virtual bool StartInput(int handle) = 0;
  // Looks at the oldest queued input header: |recorded| frames are in it and
  // |done| tells whether the device has finished with it. False when none.
  virtual bool PeekInputHeader(int handle, size_t* recorded, bool* done) = 0;
  // Copies |frames| frames from |offset| of the oldest header.
  virtual bool ReadInputHeader(int handle,
                               size_t offset,
                               int16_t* out,
                               size_t frames) = 0;
  // Takes the oldest header back (it must be done) and queues it again,
  // empty, at the end.
  virtual bool RequeueInputHeader(int handle) = 0;
  // The same for a header the device has not finished: it keeps no more
  // input, and the device goes on in the next one.
  virtual bool AbandonInputHeader(int handle) = 0;

  // Output volume: left channel in the low 16 bits, right in the high.
  virtual bool GetVolume(int handle, uint32_t* volume) = 0;
  virtual bool SetVolume(int handle, uint32_t volume) = 0;
};

// The system in use: the one a test installed, else one without devices.
NYX_OS_API WaveAudioSystem* CurrentWaveAudioSystem();
// Makes |system| the one in use (null restores the default) and returns the
// previous one. The caller keeps ownership; meant for tests.
NYX_OS_API WaveAudioSystem* SetWaveAudioSystem(WaveAudioSystem* system);

}  // namespace nyx_os
