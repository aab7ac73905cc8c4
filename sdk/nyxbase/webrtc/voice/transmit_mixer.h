#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/common_audio/resampler/include/push_resampler.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/utility/include/file_player.h"
#include "webrtc/modules/utility/include/file_recorder.h"
#include "webrtc/modules/utility/include/media_file_defines.h"
#include "webrtc/voice/external_media_processor.h"
#include "webrtc/voice/periodic_monitor.h"
#include "webrtc/voice/speech_level_meter.h"
#include "webrtc/voice/typing_detector.h"

namespace nyx_apm {
class AudioProcessor;
}

namespace webrtc {

class AudioFrameOutStream;
class ProcessThread;
class VoiceEngineObserver;

namespace voe {

class ChannelManager;
class Statistics;

// The capture side of one engine: turns each 10 ms microphone block into a
// frame at the widest sending codec's format, runs the near-end processing,
// typing detection, mute, the microphone file and recording over it, and
// hands it to every sending channel. A monitor on the process thread
// reports typing noise and saturation to the engine observer once a second.
class TransmitMixer : public MonitorObserver, public FileEvents {
 public:
  // Observer codes.
  static constexpr int kTypingNoiseWarning = 8107;
  static constexpr int kTypingNoiseOffWarning = 8116;
  static constexpr int kSaturationWarning = 8108;

  static int32_t Create(TransmitMixer*& mixer, uint32_t instance_id);
  static void Destroy(TransmitMixer*& mixer);

  explicit TransmitMixer(uint32_t instance_id);
  ~TransmitMixer() override;

  int32_t SetEngineInformation(ProcessThread* process_thread,
                               Statistics& engine_statistics,
                               ChannelManager& channel_manager);
  // |processing| stays the caller's. With |mobile_echo_control| the capture
  // rate is capped at 16 kHz (the mobile canceller's top rate), else 32 kHz.
  int32_t SetAudioProcessingModule(nyx_apm::AudioProcessor* processing,
                                   bool mobile_echo_control = false);
  // Replaces the default detector; |detector| stays the caller's.
  void SetTypingDetector(TypingDetector* detector);

  int32_t RegisterVoiceEngineObserver(VoiceEngineObserver& observer);
  // Clears the observer under the callback lock, so no warning reaches an
  // observer after this returns.
  int32_t DeRegisterVoiceEngineObserver();
  // Type 3: the processed frame; type 4: the frame before processing.
  int RegisterExternalMediaProcessing(ExternalMediaProcessor* processor, int type);
  int DeRegisterExternalMediaProcessing(int type);

  int32_t PrepareDemux(const void* audio_samples,
                       size_t samples_per_channel,
                       size_t num_channels,
                       uint32_t sample_rate_hz,
                       uint16_t total_delay_ms,
                       int32_t clock_drift,
                       uint16_t current_mic_level,
                       bool key_pressed);
  int32_t DemuxAndMix();
  void DemuxAndMix(const int voe_channels[], int number_of_voe_channels);
  int32_t EncodeAndSend();
  void EncodeAndSend(const int voe_channels[], int number_of_voe_channels);
  int32_t SendEncodedDataToChannels(const uint8_t* payload,
                                    size_t size,
                                    uint8_t payload_type,
                                    int sample_rate_hz,
                                    int channels,
                                    int samples_per_channel);

  uint32_t CaptureLevel() const;
  int8_t AudioLevel() const;
  int16_t AudioLevelFullRange() const;
  int32_t StopSend();

  void SetMute(bool enable);
  bool Mute() const;
  void UpdateMuteMicrophoneTime(uint32_t length_ms);
  int SetMixWithMicStatus(bool mix);
  void EnableStereoChannelSwapping(bool enable);
  bool IsStereoChannelSwappingEnabled();
  int TimeSinceLastTyping(int& seconds);
  // Hands the values, with 0 as the update period, to the typing detector.
  void SetTypingDetectionParameters(int time_window, int cost_per_typing,
                                    int reporting_threshold, int penalty_decay,
                                    int type_event_delay);

  int StartPlayingFileAsMicrophone(const char* file_name,
                                   bool loop,
                                   FileFormats format,
                                   int start_position_ms,
                                   float volume_scaling,
                                   int stop_position_ms,
                                   const CodecInst* codec);
  int StartPlayingFileAsMicrophone(InStream* stream,
                                   FileFormats format,
                                   int start_position_ms,
                                   float volume_scaling,
                                   int stop_position_ms,
                                   const CodecInst* codec);
  int StopPlayingFileAsMicrophone();
  int IsPlayingFileAsMicrophone() const;

  int StartRecordingMicrophone(const char* file_name, const CodecInst* codec);
  int StartRecordingMicrophone(OutStream* stream, const CodecInst* codec);
  int StopRecordingMicrophone();
  bool IsRecordingMic();

  int StartLocalAudioFrameCallback(AudioFrameOutStream* sink);
  int StopLocalAudioFrameCallback(AudioFrameOutStream* sink);

  // The frame the last PrepareDemux built.
  const AudioFrame& capture_frame() const { return audio_frame_; }

  // MonitorObserver.
  void OnMonitorTick() override;

  // FileEvents.
  void OnPlayProgress(int32_t id, uint32_t position_ms) override;
  void OnRecordProgress(int32_t id, uint32_t duration_ms) override;
  void OnPlayEnded(int32_t id) override;
  void OnRecordEnded(int32_t id) override;

 private:
  void WidestSendFormat(int* max_sample_rate_hz, int* max_channels);
  void BuildCaptureFrame(const int16_t* samples,
                         size_t samples_per_channel,
                         int num_channels,
                         int sample_rate_hz);
  void RunNearEndProcessing(int delay_ms, int clock_drift, int current_mic_level,
                            bool key_pressed);
  void TypingDetection(bool key_pressed);
  void ApplyMicrophoneFile();
  int StartPlaying(const char* file_name, InStream* stream, bool loop, FileFormats format,
                   int start_position_ms, float volume_scaling, int stop_position_ms,
                   const CodecInst* codec);
  int StartRecording(const char* file_name, OutStream* stream, const CodecInst* codec);

  Statistics* engine_statistics_ = nullptr;
  ChannelManager* channel_manager_ = nullptr;
  nyx_apm::AudioProcessor* audio_processing_ = nullptr;
  bool mobile_echo_control_ = false;
  VoiceEngineObserver* voice_engine_observer_ = nullptr;
  ProcessThread* process_thread_ = nullptr;

  PeriodicMonitor monitor_;
  AudioFrame audio_frame_;
  PushResampler<int16_t> resampler_;
  FilePlayer* file_player_ = nullptr;
  FileRecorder* file_recorder_ = nullptr;
  FileRecorder* file_call_recorder_ = nullptr;
  std::vector<AudioFrameOutStream*> frame_sinks_;
  const uint32_t file_player_id_;
  const uint32_t file_recorder_id_;
  const uint32_t file_call_recorder_id_;
  std::atomic<bool> file_playing_{false};
  bool file_recording_ = false;
  bool frame_sinks_present_ = false;
  bool file_call_recording_ = false;
  SpeechLevelMeter audio_level_;
  mutable rtc::CriticalSection mixer_lock_;
  rtc::CriticalSection callback_lock_;
  TypingDetector default_typing_detector_;
  std::atomic<TypingDetector*> typing_detector_;
  // Both typing flags in one word (bit 0 warning pending, bit 1 noise
  // detected), so the capture thread sets them together and the process
  // thread never sees half an update.
  std::atomic<int> typing_flags_{0};
  bool saturation_warning_ = false;
  std::atomic<bool> mix_file_with_microphone_{false};
  std::atomic<uint32_t> capture_level_{0};
  ExternalMediaProcessor* external_postproc_ptr_ = nullptr;
  ExternalMediaProcessor* external_preproc_ptr_ = nullptr;
  std::atomic<bool> mute_{false};
  std::atomic<int32_t> remaining_mute_microphone_time_ms_{0};
  bool stereo_codec_ = false;
  std::atomic<bool> swap_stereo_channels_{false};
  std::unique_ptr<int16_t[]> mono_buffer_;
};

}  // namespace voe
}  // namespace webrtc
