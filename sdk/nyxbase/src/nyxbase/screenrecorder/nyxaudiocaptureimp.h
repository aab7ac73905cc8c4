#pragma once

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "src/nyxbase/screenrecorder/nyxaudiocapture.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/common_audio/resampler/include/push_resampler.h"
#include "webrtc/modules/audio_device/include/audio_device.h"

namespace rtc {
class Thread;
}

namespace rtcimp {

// The audio capture over a private audio device module, driven from its own
// thread "NYXAudioCaptureThread". Blocks arrive on the device's capture
// thread, are brought to the requested channel count and rate and handed
// to the listener.
class NYXAudioCaptureImp : public vexo::nyx::INYXAudioCapture,
                           public webrtc::AudioTransport {
 public:
  // Makes the device module at each start; null when none can be made.
  using DeviceFactory = std::function<webrtc::AudioDeviceModule*()>;

  NYXAudioCaptureImp();
  explicit NYXAudioCaptureImp(DeviceFactory deviceFactory);
  ~NYXAudioCaptureImp() override;

  int32_t setListener(IListener* listener) override;
  int32_t start(uint32_t sampleRate,
                uint8_t channels,
                uint8_t bitsPerSample) override;
  int32_t mixVoice(bool speaker, bool microphone) override;
  int32_t pause(bool paused) override;
  int32_t stop() override;
  bool isStarted() override;
  int32_t muteMicrophone(bool mute) override;

  // webrtc::AudioTransport
  int32_t OnRecordedData(const void* audio_samples,
                         uint32_t n_samples,
                         uint8_t n_bytes_per_sample,
                         uint8_t n_channels,
                         uint32_t samples_per_sec,
                         uint32_t total_delay_ms,
                         int32_t clock_drift,
                         uint32_t current_mic_level,
                         bool key_pressed,
                         uint32_t& new_mic_level) override;
  int32_t OnPlayoutDataNeeded(uint32_t n_samples,
                              uint8_t n_bytes_per_sample,
                              uint8_t n_channels,
                              uint32_t samples_per_sec,
                              void* audio_samples,
                              uint32_t& n_samples_out,
                              int64_t* elapsed_time_ms,
                              int64_t* ntp_time_ms) override;

 private:
  // Runs |f| on the capture's thread while it exists, else here.
  int32_t OnThread(const std::function<int32_t()>& f);
  int32_t StartOnThread(uint32_t sampleRate,
                        uint8_t channels,
                        uint8_t bitsPerSample);
  int32_t StopOnThread();
  // Undoes a start that failed after the callback was registered.
  int32_t FailStart(const char* what, bool stopRecording);
  void ClearFormat();
  // The device's mix for the current speaker, microphone and mute.
  bool ApplyMix();

  DeviceFactory deviceFactory_;
  rtc::scoped_refptr<webrtc::AudioDeviceModule> device_;
  webrtc::PushResampler<int16_t> resampler_;
  std::atomic<IListener*> listener_{nullptr};
  std::unique_ptr<rtc::Thread> thread_;
  std::atomic<bool> started_{false};
  std::atomic<bool> paused_{false};
  // The microphone muted by the caller: never the system's endpoint mute,
  // so that nothing the user muted elsewhere is changed.
  std::atomic<bool> muted_{false};
  std::atomic<bool> speaker_{false};
  bool microphone_ = false;
  std::atomic<uint32_t> sampleRate_{0};
  std::atomic<uint8_t> channels_{0};
  uint8_t bitsPerSample_ = 0;
  std::vector<int16_t> channelBuffer_;
  std::vector<int16_t> resampleBuffer_;
};

}  // namespace rtcimp
