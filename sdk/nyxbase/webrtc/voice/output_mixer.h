#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/base/criticalsection.h"
#include "webrtc/common_audio/resampler/include/push_resampler.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/utility/include/file_recorder.h"
#include "webrtc/modules/utility/include/media_file_defines.h"
#include "webrtc/voice/audio_conference_mixer.h"
#include "webrtc/voice/audio_conference_mixer_defines.h"
#include "webrtc/voice/dtmf_inband.h"
#include "webrtc/voice/external_media_processor.h"
#include "webrtc/voice/speech_level_meter.h"

namespace nyx_apm {
class AudioProcessor;
}

namespace webrtc {

class AudioFrameOutStream;

namespace voe {

class Statistics;

// The playout side of one engine: mixes every playing channel through the
// conference mixer, lays local DTMF tones and the stereo balance over the
// mix, lets the echo canceller see what is played, records it, and brings
// it to the device's rate and channel count. The engine drives it once per
// 10 ms from the playout thread: MixActiveChannels, then
// DoOperationsOnCombinedSignal, then GetMixedAudio.
class OutputMixer : public AudioMixerOutputReceiver,
                    public AudioMixerStatusReceiver,
                    public FileEvents {
 public:
  static int32_t Create(OutputMixer*& mixer, uint32_t instance_id);
  static void Destroy(OutputMixer*& mixer);

  explicit OutputMixer(uint32_t instance_id);
  ~OutputMixer() override;

  int32_t SetEngineInformation(Statistics& engine_statistics);
  // |processing| stays the caller's; |analysis_rate_hz| is the rate the
  // far-end signal is brought to before the echo canceller sees it (the
  // capture processing's own rate).
  int32_t SetAudioProcessingModule(nyx_apm::AudioProcessor* processing,
                                   int analysis_rate_hz = 16000);

  int32_t SetMixabilityStatus(MixerParticipant& participant, bool mixable);
  int32_t SetAnonymousMixabilityStatus(MixerParticipant& participant, bool mixable);
  // Whether |participant| is mixed, and whether always (anonymously).
  bool IsMixable(MixerParticipant& participant);
  bool IsAnonymouslyMixable(MixerParticipant& participant);

  int32_t MixActiveChannels();
  int DoOperationsOnCombinedSignal(bool feed_data_to_apm);
  int GetMixedAudio(int sample_rate_hz, int num_channels, AudioFrame* frame);

  int PlayDtmfTone(uint8_t event_code, int length_ms, int attenuation_db);

  int SetOutputVolumePan(float left, float right);
  int GetOutputVolumePan(float& left, float& right);

  int GetSpeechOutputLevel(uint32_t& level);
  int GetSpeechOutputLevelFullRange(uint32_t& level);

  int RegisterExternalMediaProcessing(ExternalMediaProcessor& processor);
  int DeRegisterExternalMediaProcessing();

  int StartRecordingPlayout(const char* file_name, const CodecInst* codec);
  int StartRecordingPlayout(OutStream* stream, const CodecInst* codec);
  int StopRecordingPlayout();

  int StartRemoteAudioFrameCallback(AudioFrameOutStream* sink);
  int StopRemoteAudioFrameCallback(AudioFrameOutStream* sink);

  // AudioMixerOutputReceiver.
  void NewMixedAudio(int32_t id,
                     const AudioFrame& general_audio_frame,
                     const AudioFrame** unique_audio_frames,
                     uint32_t size) override;

  // AudioMixerStatusReceiver: nothing to do with the mixer's reports.
  void MixedParticipants(int32_t id,
                         const ParticipantStatistics* participant_statistics,
                         uint32_t size) override;
  void VADPositiveParticipants(int32_t id,
                               const ParticipantStatistics* participant_statistics,
                               uint32_t size) override;
  void MixedAudioLevel(int32_t id, uint32_t level) override;

  // FileEvents.
  void OnPlayProgress(int32_t id, uint32_t position_ms) override;
  void OnRecordProgress(int32_t id, uint32_t duration_ms) override;
  void OnPlayEnded(int32_t id) override;
  void OnRecordEnded(int32_t id) override;

 private:
  int StartRecording(const char* file_name, OutStream* stream, const CodecInst* codec);
  int InsertInbandDtmfTone();

  Statistics* engine_statistics_ = nullptr;
  nyx_apm::AudioProcessor* audio_processing_ = nullptr;
  int analysis_rate_hz_ = 16000;

  rtc::CriticalSection callback_lock_;
  rtc::CriticalSection file_lock_;

  AudioConferenceMixer* mixer_module_;
  AudioFrame audio_frame_;
  PushResampler<int16_t> resampler_;
  PushResampler<int16_t> audioproc_resampler_;
  SpeechLevelMeter audio_level_;
  InbandDtmfGenerator dtmf_generator_;
  const uint32_t instance_id_;
  ExternalMediaProcessor* external_media_callback_ = nullptr;
  bool external_media_ = false;
  float pan_left_ = 1.0f;
  float pan_right_ = 1.0f;
  int mixing_frequency_hz_ = 8000;
  FileRecorder* output_file_recorder_ = nullptr;
  std::vector<AudioFrameOutStream*> frame_sinks_;
  bool output_file_recording_ = false;
  bool frame_sinks_present_ = false;
};

}  // namespace voe
}  // namespace webrtc
