#include "webrtc/voice/transmit_mixer.h"

#include <strings.h>

#include <algorithm>

#include "nyx_apm/audio_processor.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/voice/audio_frame_tools.h"
#include "webrtc/voice/channel.h"
#include "webrtc/voice/channel_manager.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/statistics.h"
#include "webrtc/voice/utility.h"
#include "webrtc/voice/voice_engine_observer.h"

namespace webrtc {
namespace voe {

namespace {
constexpr int kTypingWarningPending = 1;
constexpr int kTypingNoiseDetected = 2;
// The file player's contract: room for 10 ms at any rate it may be asked for.
constexpr size_t kFileBufferSamples = 1920;
}  // namespace

int32_t TransmitMixer::Create(TransmitMixer*& mixer, uint32_t instance_id) {
  mixer = new TransmitMixer(instance_id);
  return mixer == nullptr ? -1 : 0;
}

void TransmitMixer::Destroy(TransmitMixer*& mixer) {
  delete mixer;
  mixer = nullptr;
}

TransmitMixer::TransmitMixer(uint32_t instance_id)
    : file_player_id_(instance_id + 1024),
      file_recorder_id_(instance_id + 1025),
      file_call_recorder_id_(instance_id + 1026),
      typing_detector_(&default_typing_detector_) {}

TransmitMixer::~TransmitMixer() {
  monitor_.DeRegisterObserver();
  if (process_thread_)
    process_thread_->DeRegisterModule(&monitor_);
  {
    rtc::CritScope cs(&callback_lock_);
    external_postproc_ptr_ = nullptr;
    external_preproc_ptr_ = nullptr;
  }
  rtc::CritScope cs(&mixer_lock_);
  for (FileRecorder** recorder : {&file_recorder_, &file_call_recorder_}) {
    if (*recorder) {
      (*recorder)->SetFileEvents(nullptr);
      (*recorder)->StopRecording();
      FileRecorder::DeleteInstance(*recorder);
      *recorder = nullptr;
    }
  }
  frame_sinks_.clear();
  frame_sinks_present_ = false;
  if (file_player_) {
    file_player_->SetFileEvents(nullptr);
    file_player_->StopPlayingFile();
    FilePlayer::DeleteInstance(file_player_);
    file_player_ = nullptr;
  }
}

int32_t TransmitMixer::SetEngineInformation(ProcessThread* process_thread,
                                            Statistics& engine_statistics,
                                            ChannelManager& channel_manager) {
  process_thread_ = process_thread;
  engine_statistics_ = &engine_statistics;
  channel_manager_ = &channel_manager;
  if (process_thread_)
    process_thread_->RegisterModule(&monitor_);
  monitor_.RegisterObserver(*this);
  return 0;
}

int32_t TransmitMixer::SetAudioProcessingModule(nyx_apm::AudioProcessor* processing,
                                                bool mobile_echo_control) {
  audio_processing_ = processing;
  mobile_echo_control_ = mobile_echo_control;
  return 0;
}

void TransmitMixer::SetTypingDetector(TypingDetector* detector) {
  typing_detector_ = detector ? detector : &default_typing_detector_;
}

int32_t TransmitMixer::RegisterVoiceEngineObserver(VoiceEngineObserver& observer) {
  rtc::CritScope cs(&callback_lock_);
  if (voice_engine_observer_ != nullptr) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceError,
                                       "RegisterVoiceEngineObserver() observer already enabled");
    return -1;
  }
  voice_engine_observer_ = &observer;
  return 0;
}

int32_t TransmitMixer::DeRegisterVoiceEngineObserver() {
  rtc::CritScope cs(&callback_lock_);
  voice_engine_observer_ = nullptr;
  return 0;
}

int TransmitMixer::RegisterExternalMediaProcessing(ExternalMediaProcessor* processor,
                                                   int type) {
  rtc::CritScope cs(&callback_lock_);
  if (processor == nullptr)
    return -1;
  if (type == 3)
    external_postproc_ptr_ = processor;
  else if (type == 4)
    external_preproc_ptr_ = processor;
  else
    return -1;
  return 0;
}

int TransmitMixer::DeRegisterExternalMediaProcessing(int type) {
  rtc::CritScope cs(&callback_lock_);
  if (type == 3)
    external_postproc_ptr_ = nullptr;
  else if (type == 4)
    external_preproc_ptr_ = nullptr;
  else
    return -1;
  return 0;
}

void TransmitMixer::WidestSendFormat(int* max_sample_rate_hz, int* max_channels) {
  *max_sample_rate_hz = 8000;
  *max_channels = 1;
  if (channel_manager_ == nullptr)
    return;
  for (ChannelManager::Iterator it(channel_manager_); it.IsValid(); it.Increment()) {
    Channel* channel = it.GetChannel();
    if (!channel->Sending())
      continue;
    CodecInst codec;
    if (channel->GetSendCodec(codec) != 0)
      continue;
    *max_sample_rate_hz = std::max(*max_sample_rate_hz, codec.plfreq);
    *max_channels = std::max(*max_channels, static_cast<int>(codec.channels));
  }
}

void TransmitMixer::BuildCaptureFrame(const int16_t* samples,
                                      size_t samples_per_channel,
                                      int num_channels,
                                      int sample_rate_hz) {
  int codec_rate = 0;
  int codec_channels = 0;
  WidestSendFormat(&codec_rate, &codec_channels);
  // The mobile echo control works up to 16 kHz; the engine switches it on
  // the processor while calls run, so the processor is asked each block.
  const bool mobile_echo_control =
      mobile_echo_control_ || (audio_processing_ && audio_processing_->MobileEchoControlEnabled());
  codec_rate = std::min(codec_rate, mobile_echo_control ? 16000 : 32000);
  stereo_codec_ = codec_channels == 2;
  if (!mono_buffer_)
    mono_buffer_.reset(new int16_t[kFileBufferSamples]);
  // The mono buffer must hold one channel of the block.
  if (samples_per_channel > kFileBufferSamples) {
    audio_frame_.Reset();
    audio_frame_.samples_per_channel_ = 0;
    return;
  }
  DownConvertToCodecFormat(samples, samples_per_channel, num_channels, sample_rate_hz,
                           codec_channels, codec_rate, mono_buffer_.get(), &resampler_,
                           &audio_frame_);
}

void TransmitMixer::RunNearEndProcessing(int delay_ms,
                                         int /* clock_drift */,
                                         int current_mic_level,
                                         bool /* key_pressed */) {
  // Without analog gain control the level the device reports is the level
  // it keeps.
  capture_level_ = static_cast<uint32_t>(current_mic_level);
  if (audio_processing_ == nullptr || audio_frame_.samples_per_channel_ == 0)
    return;
  audio_processing_->SetStreamAnalogLevel(current_mic_level);
  const int err = audio_processing_->ProcessCapture(
      audio_frame_.data_, audio_frame_.sample_rate_hz_, audio_frame_.num_channels_,
      delay_ms);
  const int wanted_level = audio_processing_->StreamAnalogLevel();
  if (wanted_level >= 0)
    capture_level_ = static_cast<uint32_t>(wanted_level);
  if (err != 0) {
    LOG(LS_ERROR) << "ProcessStream() error: " << err
                  << ",sampleRate:" << audio_frame_.sample_rate_hz_
                  << ",channels:" << audio_frame_.num_channels_;
  }
  const int activity = audio_processing_->LastVoiceActivity();
  if (activity >= 0 && activity <= 2)
    audio_frame_.vad_activity_ = static_cast<AudioFrame::VADActivity>(activity);
  const bool saturated = audio_processing_->StreamSaturated();
  rtc::CritScope cs(&mixer_lock_);
  saturation_warning_ |= saturated;
}

void TransmitMixer::TypingDetection(bool key_pressed) {
  if (audio_frame_.vad_activity_ == AudioFrame::kVadUnknown)
    return;
  const bool vad_active = audio_frame_.vad_activity_ == AudioFrame::kVadActive;
  if (typing_detector_.load()->Process(key_pressed, vad_active)) {
    typing_flags_.store(kTypingWarningPending | kTypingNoiseDetected);
  } else {
    // Typing was heard and has stopped: one report that it ended. The
    // compare-exchange keeps a pending report the monitor has not taken yet.
    int expected = kTypingNoiseDetected;
    typing_flags_.compare_exchange_strong(expected, kTypingWarningPending);
  }
}

void TransmitMixer::ApplyMicrophoneFile() {
  int16_t file_buffer[kFileBufferSamples];
  size_t file_samples = 0;
  {
    rtc::CritScope cs(&mixer_lock_);
    if (file_player_ == nullptr)
      return;
    if (file_player_->Get10msAudioFromFile(file_buffer, &file_samples,
                                           audio_frame_.sample_rate_hz_) != 0)
      return;
  }
  file_samples = std::min(file_samples, kFileBufferSamples);
  if (mix_file_with_microphone_) {
    MixWithSat(audio_frame_.data_, audio_frame_.num_channels_, file_buffer, 1, file_samples);
  } else {
    audio_frame_.id_ = -1;
    audio_frame_.timestamp_ = 0xFFFFFFFF;
    std::copy(file_buffer, file_buffer + file_samples, audio_frame_.data_);
    audio_frame_.samples_per_channel_ = file_samples;
    audio_frame_.speech_type_ = AudioFrame::kNormalSpeech;
    audio_frame_.vad_activity_ = AudioFrame::kVadUnknown;
    audio_frame_.num_channels_ = 1;
  }
}

int32_t TransmitMixer::PrepareDemux(const void* audio_samples,
                                    size_t samples_per_channel,
                                    size_t num_channels,
                                    uint32_t sample_rate_hz,
                                    uint16_t total_delay_ms,
                                    int32_t clock_drift,
                                    uint16_t current_mic_level,
                                    bool key_pressed) {
  BuildCaptureFrame(static_cast<const int16_t*>(audio_samples), samples_per_channel,
                    static_cast<int>(num_channels), static_cast<int>(sample_rate_hz));
  // The block's capture time, in milliseconds of the runtime clock: the
  // local taps hand it on as the block's time.
  audio_frame_.ntp_time_ms_ = static_cast<int64_t>(rtc::TimeMicros() / 1000);
  {
    rtc::CritScope cs(&callback_lock_);
    if (external_preproc_ptr_) {
      external_preproc_ptr_->Process(-1, 4, audio_frame_.data_,
                                     audio_frame_.samples_per_channel_,
                                     audio_frame_.sample_rate_hz_,
                                     audio_frame_.num_channels_ == 2);
    }
  }
  RunNearEndProcessing(total_delay_ms, clock_drift, current_mic_level, key_pressed);

  if (swap_stereo_channels_ && stereo_codec_)
    AudioFrameTools::SwapLeftRight(&audio_frame_);

  TypingDetection(key_pressed);

  int32_t remaining = remaining_mute_microphone_time_ms_.load();
  if (remaining > 0) {
    AudioFrameTools::Mute(&audio_frame_);
    remaining_mute_microphone_time_ms_ = std::max(0, remaining - 10);
  }
  if (mute_)
    AudioFrameTools::Mute(&audio_frame_);

  if (file_playing_)
    ApplyMicrophoneFile();

  {
    rtc::CritScope cs(&mixer_lock_);
    if (file_recording_ && file_recorder_)
      file_recorder_->RecordAudioToFile(audio_frame_);
    if (frame_sinks_present_) {
      for (AudioFrameOutStream* sink : frame_sinks_)
        sink->Write(audio_frame_);
    }
  }
  {
    rtc::CritScope cs(&callback_lock_);
    if (external_postproc_ptr_) {
      external_postproc_ptr_->Process(-1, 3, audio_frame_.data_,
                                      audio_frame_.samples_per_channel_,
                                      audio_frame_.sample_rate_hz_,
                                      audio_frame_.num_channels_ == 2);
    }
  }
  audio_level_.ComputeLevel(audio_frame_);
  return 0;
}

int32_t TransmitMixer::DemuxAndMix() {
  if (channel_manager_ == nullptr)
    return 0;
  for (ChannelManager::Iterator it(channel_manager_); it.IsValid(); it.Increment()) {
    Channel* channel = it.GetChannel();
    if (channel->Sending()) {
      channel->Demultiplex(audio_frame_);
      channel->PrepareEncodeAndSend(audio_frame_.sample_rate_hz_);
    }
  }
  return 0;
}

void TransmitMixer::DemuxAndMix(const int voe_channels[], int number_of_voe_channels) {
  if (channel_manager_ == nullptr || voe_channels == nullptr)
    return;
  for (int i = 0; i < number_of_voe_channels; ++i) {
    ChannelOwner owner = channel_manager_->GetChannel(voe_channels[i]);
    Channel* channel = owner.channel();
    if (channel && channel->Sending()) {
      channel->Demultiplex(audio_frame_);
      channel->PrepareEncodeAndSend(audio_frame_.sample_rate_hz_);
    }
  }
}

int32_t TransmitMixer::EncodeAndSend() {
  if (channel_manager_ == nullptr)
    return 0;
  for (ChannelManager::Iterator it(channel_manager_); it.IsValid(); it.Increment()) {
    Channel* channel = it.GetChannel();
    if (channel->Sending())
      channel->EncodeAndSend();
  }
  return 0;
}

void TransmitMixer::EncodeAndSend(const int voe_channels[], int number_of_voe_channels) {
  if (channel_manager_ == nullptr || voe_channels == nullptr)
    return;
  for (int i = 0; i < number_of_voe_channels; ++i) {
    ChannelOwner owner = channel_manager_->GetChannel(voe_channels[i]);
    Channel* channel = owner.channel();
    if (channel && channel->Sending())
      channel->EncodeAndSend();
  }
}

int32_t TransmitMixer::SendEncodedDataToChannels(const uint8_t* payload,
                                                 size_t size,
                                                 uint8_t payload_type,
                                                 int /* sample_rate_hz */,
                                                 int /* channels */,
                                                 int samples_per_channel) {
  if (channel_manager_ == nullptr)
    return 0;
  for (ChannelManager::Iterator it(channel_manager_); it.IsValid(); it.Increment()) {
    Channel* channel = it.GetChannel();
    if (channel->Sending())
      channel->SendEncodedData(payload, size, payload_type, samples_per_channel);
  }
  return 0;
}

uint32_t TransmitMixer::CaptureLevel() const {
  return capture_level_;
}

int8_t TransmitMixer::AudioLevel() const {
  return audio_level_.Level();
}

int16_t TransmitMixer::AudioLevelFullRange() const {
  return audio_level_.LevelFullRange();
}

int32_t TransmitMixer::StopSend() {
  audio_level_.Clear();
  return 0;
}

void TransmitMixer::SetMute(bool enable) {
  mute_ = enable;
}

bool TransmitMixer::Mute() const {
  return mute_;
}

void TransmitMixer::UpdateMuteMicrophoneTime(uint32_t length_ms) {
  remaining_mute_microphone_time_ms_ = static_cast<int32_t>(length_ms);
}

int TransmitMixer::SetMixWithMicStatus(bool mix) {
  mix_file_with_microphone_ = mix;
  return 0;
}

void TransmitMixer::EnableStereoChannelSwapping(bool enable) {
  swap_stereo_channels_ = enable;
}

bool TransmitMixer::IsStereoChannelSwappingEnabled() {
  return swap_stereo_channels_;
}

void TransmitMixer::SetTypingDetectionParameters(int time_window, int cost_per_typing,
                                                 int reporting_threshold, int penalty_decay,
                                                 int type_event_delay) {
  typing_detector_.load()->SetParameters(time_window, cost_per_typing, reporting_threshold,
                                         penalty_decay, type_event_delay, 0);
}

int TransmitMixer::TimeSinceLastTyping(int& seconds) {
  seconds = typing_detector_.load()->TimeSinceLastDetectionInSeconds();
  return 0;
}

void TransmitMixer::OnMonitorTick() {
  const int flags = typing_flags_.load();
  if (flags & kTypingWarningPending) {
    rtc::CritScope cs(&callback_lock_);
    if (voice_engine_observer_) {
      voice_engine_observer_->OnError(
          -1, (flags & kTypingNoiseDetected) ? kTypingNoiseWarning : kTypingNoiseOffWarning);
    }
    // Clear only the pending bit: the capture thread may have set both
    // again meanwhile, and a fresh detection must still be reported.
    typing_flags_.fetch_and(~kTypingWarningPending);
  }
  bool saturated;
  {
    rtc::CritScope cs(&mixer_lock_);
    saturated = saturation_warning_;
    saturation_warning_ = false;
  }
  if (saturated) {
    rtc::CritScope cs(&callback_lock_);
    if (voice_engine_observer_)
      voice_engine_observer_->OnError(-1, kSaturationWarning);
  }
}

void TransmitMixer::OnPlayProgress(int32_t, uint32_t) {}
void TransmitMixer::OnRecordProgress(int32_t, uint32_t) {}

void TransmitMixer::OnPlayEnded(int32_t) {
  rtc::CritScope cs(&mixer_lock_);
  file_playing_ = false;
}

void TransmitMixer::OnRecordEnded(int32_t id) {
  rtc::CritScope cs(&mixer_lock_);
  if (static_cast<uint32_t>(id) == file_recorder_id_)
    file_recording_ = false;
  else if (static_cast<uint32_t>(id) == file_call_recorder_id_)
    file_call_recording_ = false;
}

int TransmitMixer::StartPlayingFileAsMicrophone(const char* file_name,
                                                bool loop,
                                                FileFormats format,
                                                int start_position_ms,
                                                float volume_scaling,
                                                int stop_position_ms,
                                                const CodecInst* codec) {
  if (file_name == nullptr) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_BAD_FILE, kTraceError,
                                       "StartPlayingFileAsMicrophone() no file name");
    return -1;
  }
  return StartPlaying(file_name, nullptr, loop, format, start_position_ms, volume_scaling,
                      stop_position_ms, codec);
}

int TransmitMixer::StartPlayingFileAsMicrophone(InStream* stream,
                                                FileFormats format,
                                                int start_position_ms,
                                                float volume_scaling,
                                                int stop_position_ms,
                                                const CodecInst* codec) {
  if (stream == nullptr) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_BAD_FILE, kTraceError,
                                       "StartPlayingFileAsMicrophone() NULL as input stream");
    return -1;
  }
  return StartPlaying(nullptr, stream, false, format, start_position_ms, volume_scaling,
                      stop_position_ms, codec);
}

int TransmitMixer::StartPlaying(const char* file_name,
                                InStream* stream,
                                bool loop,
                                FileFormats format,
                                int start_position_ms,
                                float volume_scaling,
                                int stop_position_ms,
                                const CodecInst* codec) {
  if (file_playing_) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_ALREADY_PLAYING, kTraceWarning,
                                       "StartPlayingFileAsMicrophone() is already playing");
    return 0;
  }
  rtc::CritScope cs(&mixer_lock_);
  if (file_player_) {
    file_player_->SetFileEvents(nullptr);
    file_player_->StopPlayingFile();
    FilePlayer::DeleteInstance(file_player_);
  }
  file_player_ = FilePlayer::CreateForFormat(file_player_id_, format);
  if (file_player_ == nullptr) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_INVALID_ARGUMENT,
                                       stream ? kTraceWarning : kTraceError,
                                       "StartPlayingFileAsMicrophone() filePlayer format "
                                       "is not correct");
    return -1;
  }
  const int result =
      stream ? file_player_->StartPlayingFile(*stream, start_position_ms, volume_scaling, 0,
                                              stop_position_ms, codec)
             : file_player_->StartPlayingFile(file_name, loop, start_position_ms,
                                              volume_scaling, 0, stop_position_ms, codec);
  if (result != 0) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_BAD_FILE, kTraceError,
                                       "StartPlayingFile() failed to start file playout");
    file_player_->StopPlayingFile();
    FilePlayer::DeleteInstance(file_player_);
    file_player_ = nullptr;
    return -1;
  }
  file_player_->SetFileEvents(this);
  file_playing_ = true;
  return 0;
}

int TransmitMixer::StopPlayingFileAsMicrophone() {
  if (!file_playing_) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_INVALID_OPERATION, kTraceWarning,
                                       "StopPlayingFileAsMicrophone() isnot playing");
    return 0;
  }
  rtc::CritScope cs(&mixer_lock_);
  if (file_player_ == nullptr || file_player_->StopPlayingFile() != 0) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_STOP_PLAYOUT_FAILED, kTraceError,
                                       "StopPlayingFile() couldnot stop playing file");
    return -1;
  }
  file_player_->SetFileEvents(nullptr);
  FilePlayer::DeleteInstance(file_player_);
  file_player_ = nullptr;
  file_playing_ = false;
  return 0;
}

int TransmitMixer::IsPlayingFileAsMicrophone() const {
  return file_playing_;
}

int TransmitMixer::StartRecordingMicrophone(const char* file_name, const CodecInst* codec) {
  if (file_name == nullptr) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                       "StartRecordingMicrophone() no file name");
    return -1;
  }
  return StartRecording(file_name, nullptr, codec);
}

int TransmitMixer::StartRecordingMicrophone(OutStream* stream, const CodecInst* codec) {
  if (stream == nullptr) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                       "StartRecordingMicrophone() no stream");
    return -1;
  }
  return StartRecording(nullptr, stream, codec);
}

int TransmitMixer::StartRecording(const char* file_name,
                                  OutStream* stream,
                                  const CodecInst* codec) {
  rtc::CritScope cs(&mixer_lock_);
  if (file_recording_)
    return 0;
  CodecInst dummy = {100, "L16", 16000, 320, 1, 320000};
  if (codec != nullptr &&
      (stream ? codec->channels != 1 : (codec->channels < 0 || codec->channels > 2))) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_BAD_SAMPLE_RATE, kTraceError,
                                       "StartRecordingMicrophone() invalid compression");
    return -1;
  }
  FileFormats format;
  if (codec == nullptr) {
    format = kFileFormatPcm16kHzFile;
    codec = &dummy;
  } else if (!stream && (strcasecmp(codec->plname, "L16") == 0 ||
                         strcasecmp(codec->plname, "PCMU") == 0 ||
                         strcasecmp(codec->plname, "PCMA") == 0)) {
    format = kFileFormatWavFile;
  } else {
    format = kFileFormatPassThroughStream;
  }
  if (file_recorder_) {
    file_recorder_->SetFileEvents(nullptr);
    file_recorder_->StopRecording();
    FileRecorder::DeleteInstance(file_recorder_);
  }
  file_recorder_ = FileRecorder::CreateForFormat(file_recorder_id_, format);
  if (file_recorder_ == nullptr) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_INVALID_ARGUMENT, kTraceError,
                                       "StartRecordingMicrophone() fileRecorder format "
                                       "isnot correct");
    return -1;
  }
  const int result = stream
                         ? file_recorder_->StartRecordingAudioFile(*stream, *codec, 0)
                         : file_recorder_->StartRecordingAudioFile(file_name, *codec, 0);
  if (result != 0) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_BAD_FILE, kTraceError,
                                       "StartRecordingAudioFile() failed to start file "
                                       "recording");
    file_recorder_->StopRecording();
    FileRecorder::DeleteInstance(file_recorder_);
    file_recorder_ = nullptr;
    return -1;
  }
  file_recorder_->SetFileEvents(this);
  file_recording_ = true;
  return 0;
}

int TransmitMixer::StopRecordingMicrophone() {
  rtc::CritScope cs(&mixer_lock_);
  if (!file_recording_ || file_recorder_ == nullptr)
    return 0;
  if (file_recorder_->StopRecording() != 0) {
    if (engine_statistics_)
      engine_statistics_->SetLastError(VE_CANNOT_STOP, kTraceError,
                                       "StopRecording(), could not stop recording");
    return -1;
  }
  file_recorder_->SetFileEvents(nullptr);
  FileRecorder::DeleteInstance(file_recorder_);
  file_recorder_ = nullptr;
  file_recording_ = false;
  return 0;
}

bool TransmitMixer::IsRecordingMic() {
  rtc::CritScope cs(&mixer_lock_);
  return file_recording_;
}

int TransmitMixer::StartLocalAudioFrameCallback(AudioFrameOutStream* sink) {
  rtc::CritScope cs(&mixer_lock_);
  if (frame_sinks_present_ || sink == nullptr)
    return 0;
  if (std::find(frame_sinks_.begin(), frame_sinks_.end(), sink) == frame_sinks_.end())
    frame_sinks_.push_back(sink);
  frame_sinks_present_ = true;
  return 0;
}

int TransmitMixer::StopLocalAudioFrameCallback(AudioFrameOutStream* sink) {
  rtc::CritScope cs(&mixer_lock_);
  if (!frame_sinks_present_)
    return 0;
  auto it = std::find(frame_sinks_.begin(), frame_sinks_.end(), sink);
  if (it != frame_sinks_.end())
    frame_sinks_.erase(it);
  if (frame_sinks_.empty())
    frame_sinks_present_ = false;
  return 0;
}

}  // namespace voe
}  // namespace webrtc
