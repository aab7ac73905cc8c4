#pragma once

// The application-fed microphone: PCM goes to the audio device module's
// external input, AAC frames to its encoded input, while the microphone
// named "fake_audio_device" is the recording microphone.

#include <stdint.h>

#include <atomic>
#include <mutex>

#include "nyx/nyx_fake_audio_capturer.h"
#include "nyx/nyx_types.h"
#include "nyx_export.h"
#include "src/nyxbase/capture/devicemanagerproxy.h"

namespace rtcimp {

class NYXBASE_API FakeAudioCapturerImpl
    : public vexo::nyx::FakeAudioCapturer,
      public DeviceManagerProxy::MicrophoneListener {
 public:
  // The user whose ids the capturer sees.
  static const char kUser[];
  // The name of the application-fed microphone.
  static const char kFakeMicrophoneName[];

  FakeAudioCapturerImpl();
  // Unregisters from the device manager proxy, when one still exists.
  ~FakeAudioCapturerImpl() override;

  FakeAudioCapturerImpl(const FakeAudioCapturerImpl&) = delete;
  FakeAudioCapturerImpl& operator=(const FakeAudioCapturerImpl&) = delete;

  bool isRunning() override;
  int inputCapturedFrame(uint64_t timestamp,
                         int32_t sampleRate,
                         int32_t channels,
                         const void* data,
                         uint32_t length) override;
  int inputAACFrame(uint64_t timestamp,
                    int32_t sampleRate,
                    int32_t channels,
                    const void* data,
                    uint32_t length,
                    int32_t samples) override;
  int enable(bool on) override;

  // Selecting the application-fed microphone anywhere enables the capturer,
  // selecting any other disables it.
  void OnMicrophonePlugin(vexo::nyx::Microphone mic) override;
  void OnMicrophonePlugout(vexo::nyx::Microphone mic) override;
  void OnRecordingMicrophoneChanged(vexo::nyx::Microphone mic) override;
  void OnMicrophoneVolumeChanged(unsigned int volume) override;

 protected:
  // Registers with the proxy and notes the microphone in use and the
  // application-fed one. Whether the capturer is registered.
  bool init();
  void uninit();

 private:
  // Written by the proxy's notifications without |m_lock|: the proxy may
  // notify while enable() waits for it under |m_lock|.
  std::atomic<bool> running;
  // Serialises enable() with the two inputs, so that no frame reaches the
  // device module half-way through a switch. Re-entrant.
  std::recursive_mutex m_lock;
  // Guards the two microphones, which notifications read.
  std::mutex mic_lock_;
  vexo::nyx::Microphone preNoFakeMic;
  vexo::nyx::Microphone fakeMic;
  // Of the last accepted AAC frame; under |m_lock|.
  int32_t aacSampleRate;
  int32_t aacChannels;
  int32_t aacPayloadType;
  std::atomic<bool> initialized;
  // The proxy registered with: a proxy made anew after the factory was
  // released needs a new registration.
  std::atomic<DeviceManagerProxy*> registered_;
};

}  // namespace rtcimp
