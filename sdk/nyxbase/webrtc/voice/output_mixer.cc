/*
 * Carries one 10 ms mix from the conference mixer to the device format. The mixer module delivers
 * its result through NewMixedAudio into audio_frame_, DoOperationsOnCombinedSignal then changes
 * that frame in place, and GetMixedAudio hands it to the recorder and frame sinks before
 * converting a copy for the device. The three steps share audio_frame_, so they have to run in
 * that order for each round. Two locks guard what other threads may change meanwhile:
 * callback_lock_ covers the external processor, file_lock_ the recorder and the sinks.
 */
#include "webrtc/voice/output_mixer.h"

#include <strings.h>

#include <algorithm>

#include "nyx_apm/audio_processor.h"
#include "webrtc/voice/audio_frame_tools.h"
#include "webrtc/voice/channel.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/statistics.h"
#include "webrtc/voice/utility.h"

namespace webrtc {
namespace voe {

namespace {
// The code the engine reports for a local tone the generator refuses.
constexpr int32_t kDtmfToneRefused = 8036;
// Mixing rounds between two status reports of the conference mixer.
constexpr uint32_t kStatusRounds = 100;
}  // namespace

int32_t OutputMixer::Create(OutputMixer*& mixer, uint32_t instance_id) {
  mixer = new OutputMixer(instance_id);
  return mixer == nullptr ? -1 : 0;
}

void OutputMixer::Destroy(OutputMixer*& mixer) {
  delete mixer;
  mixer = nullptr;
}

OutputMixer::OutputMixer(uint32_t instance_id)
    : mixer_module_(AudioConferenceMixer::Create(static_cast<int>(instance_id))),
      dtmf_generator_(static_cast<int32_t>(instance_id)),
      instance_id_(instance_id) {
  // The status callback is registered only once the mixer has accepted this object as receiver of
  // the mix.
  if (mixer_module_->RegisterMixedStreamCallback(*this) == 0)
    mixer_module_->RegisterMixerStatusCallback(*this, kStatusRounds);
  dtmf_generator_.Init();
}

OutputMixer::~OutputMixer() {
  if (external_media_)
    DeRegisterExternalMediaProcessing();
  {
    rtc::CritScope cs(&file_lock_);
    if (output_file_recorder_) {
      // Events are detached before stopping, so that the recorder has no receiver to call back
      // into while it is being torn down.
      output_file_recorder_->SetFileEvents(nullptr);
      output_file_recorder_->StopRecording();
      FileRecorder::DeleteInstance(output_file_recorder_);
      output_file_recorder_ = nullptr;
    }
    frame_sinks_.clear();
    frame_sinks_present_ = false;
    output_file_recording_ = false;
  }
  // The module was given this object as its receiver, so both registrations are withdrawn before
  // the module is deleted.
  mixer_module_->UnRegisterMixerStatusCallback();
  mixer_module_->UnRegisterMixedStreamCallback();
  delete mixer_module_;
}

int32_t OutputMixer::SetEngineInformation(Statistics& engine_statistics) {
  // Only the address is kept, so the statistics must outlive the mixer. Until this is called the
  // pointer is null, which is why error reports test it first.
  engine_statistics_ = &engine_statistics;
  return 0;
}

int32_t OutputMixer::SetAudioProcessingModule(nyx_apm::AudioProcessor* processing,
                                              int analysis_rate_hz) {
  audio_processing_ = processing;
  analysis_rate_hz_ = analysis_rate_hz;
  return 0;
}

int32_t OutputMixer::SetMixabilityStatus(MixerParticipant& participant, bool mixable) {
  return mixer_module_->SetMixabilityStatus(participant, mixable);
}

int32_t OutputMixer::SetAnonymousMixabilityStatus(MixerParticipant& participant,
                                                  bool mixable) {
  return mixer_module_->SetAnonymousMixabilityStatus(participant, mixable);
}

bool OutputMixer::IsMixable(MixerParticipant& participant) {
  bool mixable = false;
  mixer_module_->MixabilityStatus(participant, mixable);
  return mixable;
}

bool OutputMixer::IsAnonymouslyMixable(MixerParticipant& participant) {
  bool mixable = false;
  mixer_module_->AnonymousMixabilityStatus(participant, mixable);
  return mixable;
}

// Runs one mixing round. The mixed frame does not come back from here but through NewMixedAudio,
// which the constructor registered.
int32_t OutputMixer::MixActiveChannels() {
  return mixer_module_->Process();
}

void OutputMixer::NewMixedAudio(int32_t id,
                                const AudioFrame& general_audio_frame,
                                const AudioFrame** /* unique_audio_frames */,
                                uint32_t /* size */) {
  // The frame is copied because the later steps write tones, balance and external processing into
  // it, while the mixer's own frame is const.
  audio_frame_.CopyFrom(general_audio_frame);
  audio_frame_.id_ = id;
}

void OutputMixer::MixedParticipants(int32_t, const ParticipantStatistics*, uint32_t) {}
void OutputMixer::VADPositiveParticipants(int32_t, const ParticipantStatistics*, uint32_t) {}
void OutputMixer::MixedAudioLevel(int32_t, uint32_t) {}

void OutputMixer::OnPlayProgress(int32_t, uint32_t) {}
void OutputMixer::OnRecordProgress(int32_t, uint32_t) {}
void OutputMixer::OnPlayEnded(int32_t) {}

// Clears only the flag. The recorder object stays until the next StartRecording or the destructor
// deletes it, and StopRecordingPlayout answers -1 in the meantime.
void OutputMixer::OnRecordEnded(int32_t) {
  rtc::CritScope cs(&file_lock_);
  output_file_recording_ = false;
}

int OutputMixer::PlayDtmfTone(uint8_t event_code, int length_ms, int attenuation_db) {
  if (dtmf_generator_.StartTone(event_code, length_ms, attenuation_db) != 0) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(kDtmfToneRefused, kTraceError,
                                       "PlayDtmfTone() failed to play tone");
    return -1;
  }
  return 0;
}

int OutputMixer::SetOutputVolumePan(float left, float right) {
  // The gains are only stored here; DoOperationsOnCombinedSignal applies them from its next run
  // on.
  pan_left_ = left;
  pan_right_ = right;
  return 0;
}

int OutputMixer::GetOutputVolumePan(float& left, float& right) {
  left = pan_left_;
  right = pan_right_;
  return 0;
}

int OutputMixer::GetSpeechOutputLevel(uint32_t& level) {
  level = static_cast<uint32_t>(audio_level_.Level());
  return 0;
}

int OutputMixer::GetSpeechOutputLevelFullRange(uint32_t& level) {
  level = static_cast<uint32_t>(audio_level_.LevelFullRange());
  return 0;
}

int OutputMixer::RegisterExternalMediaProcessing(ExternalMediaProcessor& processor) {
  rtc::CritScope cs(&callback_lock_);
  // There is room for one processor, so a second registration replaces the first. The mixer does
  // not own it.
  external_media_callback_ = &processor;
  external_media_ = true;
  return 0;
}

int OutputMixer::DeRegisterExternalMediaProcessing() {
  // Process is called under the same lock, so once this returns to another thread no call into the
  // processor is still running.
  rtc::CritScope cs(&callback_lock_);
  external_media_ = false;
  external_media_callback_ = nullptr;
  return 0;
}

int OutputMixer::StartRecordingPlayout(const char* file_name, const CodecInst* codec) {
  if (file_name == nullptr) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                       "StartRecordingPlayout() no file name");
    return -1;
  }
  return StartRecording(file_name, nullptr, codec);
}

int OutputMixer::StartRecordingPlayout(OutStream* stream, const CodecInst* codec) {
  if (stream == nullptr) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                       "StartRecordingPlayout() no stream");
    return -1;
  }
  return StartRecording(nullptr, stream, codec);
}

// Common part of both StartRecordingPlayout forms, which pass either a file name or a stream and
// null for the other. The codec may be null.
int OutputMixer::StartRecording(const char* file_name,
                                OutStream* stream,
                                const CodecInst* codec) {
  // A running recording is kept and reported as success; the new target and codec are ignored.
  if (output_file_recording_)
    return 0;
  CodecInst dummy = {100, "L16", 16000, 320, 1, 320000};
  // A file may be mono or stereo, a stream only mono: two channels pass with a file name but are
  // refused with a stream.
  if (codec != nullptr &&
      (codec->channels < 1 || codec->channels > 2 || (stream && codec->channels != 1))) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_BAD_SAMPLE_RATE, kTraceError,
                                       "StartRecordingPlayout() invalid compression");
    return -1;
  }
  FileFormats format;
  // Without a codec the result is 16 kHz PCM for file and stream alike. With one, a stream passes
  // through, and a file becomes WAV for the three listed names in any letter case, so "pcma"
  // counts too, or the compressed format otherwise.
  if (codec == nullptr) {
    format = kFileFormatPcm16kHzFile;
    codec = &dummy;
  } else if (stream) {
    format = kFileFormatPassThroughStream;
  } else if (strcasecmp(codec->plname, "L16") == 0 ||
             strcasecmp(codec->plname, "PCMU") == 0 ||
             strcasecmp(codec->plname, "PCMA") == 0) {
    format = kFileFormatWavFile;
  } else {
    format = kFileFormatCompressedFile;
  }

  rtc::CritScope cs(&file_lock_);
  // A recorder can be left over here when OnRecordEnded cleared the flag without deleting it.
  if (output_file_recorder_) {
    output_file_recorder_->SetFileEvents(nullptr);
    output_file_recorder_->StopRecording();
    FileRecorder::DeleteInstance(output_file_recorder_);
  }
  output_file_recorder_ = FileRecorder::CreateForFormat(instance_id_, format);
  if (output_file_recorder_ == nullptr) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                       "StartRecordingPlayout() fileRecorder format "
                                       "isnot correct");
    return -1;
  }
  const int result =
      stream ? output_file_recorder_->StartRecordingAudioFile(*stream, *codec, 0)
             : output_file_recorder_->StartRecordingAudioFile(file_name, *codec, 0);
  if (result != 0) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_BAD_FILE, kTraceError,
                                       "StartRecordingAudioFile() failed to start "
                                       "file recording");
    // The pointer is cleared along with the object, so neither GetMixedAudio nor a later start
    // finds a recorder that failed to open.
    output_file_recorder_->StopRecording();
    FileRecorder::DeleteInstance(output_file_recorder_);
    output_file_recorder_ = nullptr;
    return -1;
  }
  // Events and the flag are set only after a successful start; from then on GetMixedAudio feeds
  // the recorder.
  output_file_recorder_->SetFileEvents(this);
  output_file_recording_ = true;
  return 0;
}

int OutputMixer::StopRecordingPlayout() {
  rtc::CritScope cs(&file_lock_);
  if (!output_file_recording_ || output_file_recorder_ == nullptr)
    return -1;
  // On failure the recorder and the flag are left as they were, so recording continues to count as
  // active and the stop can be tried again.
  if (output_file_recorder_->StopRecording() != 0) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_CANNOT_STOP, kTraceError,
                                       "StopRecording(), could not stop recording");
    return -1;
  }
  output_file_recorder_->SetFileEvents(nullptr);
  FileRecorder::DeleteInstance(output_file_recorder_);
  output_file_recorder_ = nullptr;
  output_file_recording_ = false;
  return 0;
}

int OutputMixer::StartRemoteAudioFrameCallback(AudioFrameOutStream* sink) {
  rtc::CritScope cs(&file_lock_);
  // While a sink is present a further one is ignored, yet the answer is still 0, as it is for
  // null.
  if (frame_sinks_present_ || sink == nullptr)
    return 0;
  if (std::find(frame_sinks_.begin(), frame_sinks_.end(), sink) == frame_sinks_.end())
    frame_sinks_.push_back(sink);
  frame_sinks_present_ = true;
  return 0;
}

int OutputMixer::StopRemoteAudioFrameCallback(AudioFrameOutStream* sink) {
  rtc::CritScope cs(&file_lock_);
  if (!frame_sinks_present_)
    return -1;
  auto it = std::find(frame_sinks_.begin(), frame_sinks_.end(), sink);
  // A sink that is not registered is no error; the one in place stays and keeps receiving frames.
  if (it != frame_sinks_.end())
    frame_sinks_.erase(it);
  if (frame_sinks_.empty())
    frame_sinks_present_ = false;
  return 0;
}

int OutputMixer::GetMixedAudio(int sample_rate_hz, int num_channels, AudioFrame* frame) {
  {
    // Recorder and sinks get the mix at its own rate and channel count, before the conversion
    // below. Holding the lock while writing means a stop from another thread waits for the write
    // to finish.
    rtc::CritScope cs(&file_lock_);
    if (output_file_recording_ && output_file_recorder_)
      output_file_recorder_->RecordAudioToFile(audio_frame_);
    if (frame_sinks_present_) {
      for (AudioFrameOutStream* sink : frame_sinks_)
        sink->Write(audio_frame_);
    }
  }
  // The wanted format has to be in the frame before the call, because RemixAndResample takes its
  // target from there. A 16 kHz mono mix asked for at 48000 Hz stereo comes out as 480 samples per
  // channel.
  frame->num_channels_ = num_channels;
  frame->sample_rate_hz_ = sample_rate_hz;
  RemixAndResample(audio_frame_, &resampler_, frame);
  return 0;
}

// Overwrites the mix with the next stretch of the tone rather than adding to it. On -1 the frame
// has not been touched.
int OutputMixer::InsertInbandDtmfTone() {
  uint16_t sample_rate = 0;
  dtmf_generator_.GetSampleRate(sample_rate);
  if (sample_rate != audio_frame_.sample_rate_hz_) {
    // The tone follows the mix's rate; a rate the generator cannot make
    // leaves the mix as it is.
    if (dtmf_generator_.SetSampleRate(static_cast<uint16_t>(audio_frame_.sample_rate_hz_)) != 0)
      return -1;
    dtmf_generator_.RestartTone();
  }
  int16_t tone[InbandDtmfGenerator::kMaxFrameSamples];
  uint16_t tone_samples = 0;
  if (dtmf_generator_.NextToneFrame(tone, tone_samples) != 0)
    return -1;
  // Bounded by both lengths, so the copy neither reads beyond the tone produced nor writes beyond
  // the samples the mix holds.
  const size_t n = std::min<size_t>(tone_samples, audio_frame_.samples_per_channel_);
  if (audio_frame_.num_channels_ == 1) {
    std::copy(tone, tone + n, audio_frame_.data_);
  } else {
    // Stereo: the tone on the left, silence on the right.
    for (size_t i = 0; i < n; ++i) {
      audio_frame_.data_[2 * i] = tone[i];
      audio_frame_.data_[2 * i + 1] = 0;
    }
  }
  return 0;
}

// The order of the steps decides who perceives what: tone and balance come first, so the
// canceller's far end contains them, and the level meter comes last, so it measures the mix after
// the external processor has changed it.
int OutputMixer::DoOperationsOnCombinedSignal(bool feed_data_to_apm) {
  if (audio_frame_.sample_rate_hz_ != mixing_frequency_hz_)
    mixing_frequency_hz_ = audio_frame_.sample_rate_hz_;

  // The result is ignored on purpose of the flow: when the tone cannot be made, the round goes on
  // with the plain mix.
  if (dtmf_generator_.IsPlayingTone())
    InsertInbandDtmfTone();

  // Unit gains skip the step and keep a mono mix mono. Otherwise mono becomes stereo first, since
  // a balance needs two channels: 1000 at gains 1.0 and 0.0 turns into 1000 left and 0 right.
  if (pan_left_ != 1.0f || pan_right_ != 1.0f) {
    if (audio_frame_.num_channels_ == 1)
      AudioFrameTools::MonoToStereo(&audio_frame_);
    AudioFrameTools::Scale(pan_left_, pan_right_, audio_frame_);
  }

  if (feed_data_to_apm && audio_processing_ != nullptr) {
    AudioFrame far_end;
    far_end.num_channels_ = 1;
    far_end.sample_rate_hz_ = analysis_rate_hz_;
    // Works on a separate mono frame with its own resampler, as this conversion and the one in
    // GetMixedAudio run at rates that may differ and must not share resampler state.
    RemixAndResample(audio_frame_, &audioproc_resampler_, &far_end);
    // The canceller only learns from this; a refusal changes nothing played.
    if (far_end.samples_per_channel_ > 0)
      audio_processing_->AnalyzeRender(far_end.data_, far_end.sample_rate_hz_, 1);
  }

  {
    rtc::CritScope cs(&callback_lock_);
    if (external_media_ && external_media_callback_) {
      // Channel -1 stands for the whole mix rather than a single channel. The processor gets the
      // mixer's own buffer, so what it writes is what is played.
      external_media_callback_->Process(-1, 1, audio_frame_.data_,
                                        audio_frame_.samples_per_channel_,
                                        audio_frame_.sample_rate_hz_,
                                        audio_frame_.num_channels_ == 2);
    }
  }

  audio_level_.ComputeLevel(audio_frame_);
  return 0;
}

}  // namespace voe
}  // namespace webrtc
