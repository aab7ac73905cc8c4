#include "webrtc/modules/audio_device/win/core_audio_device.h"

#include <string.h>

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_device/device_pace.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"
#include "webrtc/system_wrappers/include/sleep.h"
#include "webrtc/system_wrappers/include/thread_wrapper.h"

namespace webrtc {

using nyx_os::AudioDirection;
using nyx_os::AudioEndpointInfo;
using nyx_os::AudioFormat;
using nyx_os::AudioRole;
using nyx_os::AudioStream;
using nyx_os::AudioWait;

namespace {

constexpr int kRates[] = {48000, 44100, 16000, 96000, 32000, 8000};
constexpr int kStartTimeoutMs = 1000;
constexpr int kStopTimeoutMs = 2000;
// A stream that is not ready within this long has stalled.
constexpr int kStallTimeoutMs = 500;
const char kDeviceNotAvailable[] = "<Device not available>";

AudioRole RoleOf(AudioDeviceModule::WindowsDeviceType type) {
  return type == AudioDeviceModule::kDefaultCommunicationDevice
             ? AudioRole::kCommunications
             : AudioRole::kConsole;
}

void CopyName(const std::string& text, char* out, size_t size) {
  memset(out, 0, size);
  strncpy(out, text.c_str(), size - 1);
}

int16_t Saturate(int32_t value) {
  return static_cast<int16_t>(std::min(32767, std::max(-32768, value)));
}

}  // namespace

bool CoreAudioDevice::CoreAudioIsSupported() {
  // Usable when the sound system answers. ALSA lists every PCM its
  // configuration names, many of which cannot open on a given machine; one
  // that cannot is simply not available, and does not rule the system out.
  if (!nyx_os::CurrentAudioSystem()->IsUsable())
    return false;
  CoreAudioDevice device(-1);
  if (device.Init() != 0)
    return false;
  const bool ok =
      device.RecordingDevices() >= 0 && device.PlayoutDevices() >= 0;
  device.Terminate();
  return ok;
}

CoreAudioDevice::CoreAudioDevice(int32_t /*id*/, Clock* clock)
    : system_(nyx_os::CurrentAudioSystem()),
      clock_(clock ? clock : Clock::GetRealTimeClock()),
      audio_buffer_(nullptr),
      crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      volume_crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      render_started_(EventWrapper::Create()),
      loopback_started_(EventWrapper::Create()),
      loopback_wake_(EventWrapper::Create()),
      loopback_running_(false),
      loopback_shutdown_(false),
      capture_started_(EventWrapper::Create()),
      render_running_(false),
      capture_running_(false),
      render_shutdown_(false),
      capture_shutdown_(false),
      play_block_size_(0),
      play_channels_(2),
      play_delay_ms_(0),
      rec_block_size_(0),
      rec_channels_(2),
      rec_delay_ms_(0),
      loopback_block_size_(0),
      rec_channels_prio_{2, 1},
      play_channels_prio_{2, 1},
      initialized_(false),
      recording_(false),
      mix_speaker_(false),
      include_microphone_(true),
      playing_(false),
      loopback_recording_(false),
      rec_is_initialized_(false),
      play_is_initialized_(false),
      speaker_is_initialized_(false),
      microphone_is_initialized_(false),
      loopback_is_initialized_(false),
      agc_(false),
      play_warning_(0),
      play_error_(0),
      rec_warning_(0),
      rec_error_(0),
      play_buf_type_(AudioDeviceModule::kAdaptiveBufferSize),
      play_buf_delay_fixed_(80) {}

CoreAudioDevice::~CoreAudioDevice() {
  // Threads are joined before anything they use goes away.
  StopRecording();
  StopPlayout();
  StopLoopbackRecording();
  Terminate();
}

int32_t CoreAudioDevice::ActiveAudioLayer(AudioLayer& audio_layer) const {
  audio_layer = AudioDeviceModule::kWindowsCoreAudio;
  return 0;
}

int32_t CoreAudioDevice::Init() {
  CriticalSectionScoped lock(crit_sect_.get());
  play_warning_ = 0;
  play_error_ = 0;
  rec_warning_ = 0;
  rec_error_ = 0;
  initialized_ = true;
  return 0;
}

int32_t CoreAudioDevice::Terminate() {
  CriticalSectionScoped lock(crit_sect_.get());
  if (!initialized_)
    return 0;
  initialized_ = false;
  speaker_is_initialized_ = false;
  microphone_is_initialized_ = false;
  loopback_is_initialized_ = false;
  playing_ = false;
  if (!render_running_)
    render_stream_.reset();
  if (!capture_running_) {
    capture_stream_.reset();
    loopback_stream_.reset();
  }
  return 0;
}

bool CoreAudioDevice::Initialized() const {
  return initialized_;
}

int16_t CoreAudioDevice::PlayoutDevices() {
  return static_cast<int16_t>(
      system_->Endpoints(AudioDirection::kRender).size());
}

int16_t CoreAudioDevice::RecordingDevices() {
  return static_cast<int16_t>(
      system_->Endpoints(AudioDirection::kCapture).size());
}

int32_t CoreAudioDevice::DeviceName(AudioDirection direction,
                                    int index,
                                    char* name,
                                    char* guid) {
  if (!name)
    return -1;
  AudioEndpointInfo info;
  bool found = false;
  if (index == -1 || index == 0xFFFF) {
    const Selection& selection = direction == AudioDirection::kRender
                                     ? render_selection_
                                     : capture_selection_;
    found = system_->DefaultEndpoint(direction, RoleOf(selection.role), &info);
  } else {
    const auto endpoints = system_->Endpoints(direction);
    if (index < 0 || index >= static_cast<int>(endpoints.size()))
      return -1;
    info = endpoints[index];
    found = true;
  }
  CopyName(found && !info.name.empty() ? info.name : kDeviceNotAvailable, name,
           kAdmMaxDeviceNameSize);
  if (guid) {
    CopyName(found && !info.id.empty() ? info.id : kDeviceNotAvailable, guid,
             kAdmMaxGuidSize);
  }
  return 0;
}

int32_t CoreAudioDevice::PlayoutDeviceName(uint16_t index,
                                           char* name,
                                           char* guid) {
  return DeviceName(AudioDirection::kRender, index == 0xFFFF ? -1 : index, name,
                    guid);
}

int32_t CoreAudioDevice::RecordingDeviceName(uint16_t index,
                                             char* name,
                                             char* guid) {
  return DeviceName(AudioDirection::kCapture, index == 0xFFFF ? -1 : index,
                    name, guid);
}

bool CoreAudioDevice::ResolveEndpoint(AudioDirection direction,
                                      const Selection& selection,
                                      AudioEndpointInfo* info) {
  if (!selection.by_index)
    return system_->DefaultEndpoint(direction, RoleOf(selection.role), info);
  const auto endpoints = system_->Endpoints(direction);
  if (selection.index >= endpoints.size())
    return false;
  *info = endpoints[selection.index];
  return true;
}

int32_t CoreAudioDevice::SetPlayoutDevice(WindowsDeviceType device) {
  if (play_is_initialized_)
    return -1;
  CriticalSectionScoped lock(crit_sect_.get());
  render_selection_.by_index = false;
  render_selection_.role = device;
  AudioEndpointInfo info;
  render_endpoint_ =
      ResolveEndpoint(AudioDirection::kRender, render_selection_, &info)
          ? info.id
          : "";
  return 0;
}

int32_t CoreAudioDevice::SetPlayoutDevice(uint16_t index) {
  if (play_is_initialized_)
    return -1;
  CriticalSectionScoped lock(crit_sect_.get());
  const auto endpoints = system_->Endpoints(AudioDirection::kRender);
  if (index >= endpoints.size())
    return -1;
  render_selection_.by_index = true;
  render_selection_.index = index;
  render_endpoint_ = endpoints[index].id;
  return 0;
}

int32_t CoreAudioDevice::SetRecordingDevice(WindowsDeviceType device) {
  if (rec_is_initialized_)
    return -1;
  CriticalSectionScoped lock(crit_sect_.get());
  capture_selection_.by_index = false;
  capture_selection_.role = device;
  AudioEndpointInfo info;
  capture_endpoint_ =
      ResolveEndpoint(AudioDirection::kCapture, capture_selection_, &info)
          ? info.id
          : "";
  return 0;
}

int32_t CoreAudioDevice::SetRecordingDevice(uint16_t index) {
  if (rec_is_initialized_)
    return -1;
  CriticalSectionScoped lock(crit_sect_.get());
  const auto endpoints = system_->Endpoints(AudioDirection::kCapture);
  if (index >= endpoints.size())
    return -1;
  capture_selection_.by_index = true;
  capture_selection_.index = index;
  capture_endpoint_ = endpoints[index].id;
  return 0;
}

int32_t CoreAudioDevice::PlayoutIsAvailable(bool& available) {
  available = InitPlayout() != -1;
  StopPlayout();
  return 0;
}

int32_t CoreAudioDevice::RecordingIsAvailable(bool& available) {
  available = InitRecording() != -1;
  StopRecording();
  return 0;
}

int32_t CoreAudioDevice::InitSpeaker() {
  CriticalSectionScoped lock(crit_sect_.get());
  if (playing_)
    return -1;
  AudioEndpointInfo info;
  if (!ResolveEndpoint(AudioDirection::kRender, render_selection_, &info))
    return -1;
  render_endpoint_ = info.id;
  speaker_is_initialized_ = true;
  return 0;
}

int32_t CoreAudioDevice::InitMicrophone() {
  CriticalSectionScoped lock(crit_sect_.get());
  if (recording_)
    return -1;
  AudioEndpointInfo info;
  if (!ResolveEndpoint(AudioDirection::kCapture, capture_selection_, &info))
    return -1;
  capture_endpoint_ = info.id;
  microphone_is_initialized_ = true;
  return 0;
}

bool CoreAudioDevice::SpeakerIsInitialized() const {
  return speaker_is_initialized_;
}

bool CoreAudioDevice::MicrophoneIsInitialized() const {
  return microphone_is_initialized_;
}

bool CoreAudioDevice::NegotiateFormat(const std::string& id,
                                      AudioDirection direction,
                                      const uint16_t preference[2],
                                      AudioFormat* format) {
  for (int rate : kRates) {
    for (int i = 0; i < 2; ++i) {
      const AudioFormat candidate{rate, preference[i]};
      if (system_->IsFormatSupported(id, direction, candidate)) {
        *format = candidate;
        return true;
      }
    }
  }
  return false;
}

int32_t CoreAudioDevice::InitPlayout() {
  if (playing_)
    return -1;
  if (play_is_initialized_)
    return 0;
  if (InitSpeaker() == -1)
    return -1;
  CriticalSectionScoped lock(crit_sect_.get());
  AudioFormat format;
  if (!NegotiateFormat(render_endpoint_, AudioDirection::kRender,
                       play_channels_prio_, &format)) {
    return -1;
  }
  // 44.1 kHz blocks of 441 frames fit a 30 ms buffer; others take the
  // system's default.
  const int buffer_ms = format.sample_rate == 44100 ? 30 : 0;
  render_stream_ = system_->OpenStream(
      render_endpoint_, AudioDirection::kRender, format, buffer_ms);
  if (!render_stream_)
    return -1;
  play_format_ = format;
  play_block_size_ = format.sample_rate / 100;
  play_channels_ = static_cast<uint16_t>(format.channels);
  if (audio_buffer_) {
    audio_buffer_->SetPlayoutSampleRate(format.sample_rate);
    audio_buffer_->SetPlayoutChannels(static_cast<uint8_t>(format.channels));
  }
  play_is_initialized_ = true;
  return 0;
}

int32_t CoreAudioDevice::InitRecording() {
  if (recording_)
    return -1;
  if (rec_is_initialized_)
    return 0;
  if (InitMicrophone() == -1)
    return -1;
  CriticalSectionScoped lock(crit_sect_.get());
  AudioFormat format;
  if (!NegotiateFormat(capture_endpoint_, AudioDirection::kCapture,
                       rec_channels_prio_, &format)) {
    return -1;
  }
  capture_stream_ = system_->OpenStream(capture_endpoint_,
                                        AudioDirection::kCapture, format, 0);
  if (!capture_stream_)
    return -1;
  rec_format_ = format;
  rec_block_size_ = format.sample_rate / 100;
  rec_channels_ = static_cast<uint16_t>(format.channels);
  if (audio_buffer_) {
    audio_buffer_->SetRecordingSampleRate(format.sample_rate);
    audio_buffer_->SetRecordingChannels(static_cast<uint8_t>(format.channels));
  }
  rec_is_initialized_ = true;
  return 0;
}

bool CoreAudioDevice::PlayoutIsInitialized() const {
  return play_is_initialized_;
}

bool CoreAudioDevice::RecordingIsInitialized() const {
  return rec_is_initialized_;
}

int32_t CoreAudioDevice::StartPlayout() {
  if (!play_is_initialized_)
    return -1;
  if (render_thread_ || playing_)
    return 0;
  render_shutdown_ = false;
  render_running_ = true;
  render_thread_.reset(ThreadWrapper::CreateThread(
      RenderThreadFunc, this, "webrtc_core_audio_render_thread"));
  if (!render_thread_->Start()) {
    render_thread_.reset();
    render_running_ = false;
    return -1;
  }
  render_thread_->SetPriority(kRealtimePriority);
  if (render_started_->Wait(kStartTimeoutMs) != kEventSignaled)
    return -1;
  playing_ = true;
  return 0;
}

int32_t CoreAudioDevice::StartRecording() {
  if (!rec_is_initialized_)
    return -1;
  if (capture_thread_ || recording_)
    return 0;
  capture_shutdown_ = false;
  capture_running_ = true;
  capture_thread_.reset(ThreadWrapper::CreateThread(
      CaptureThreadFunc, this, "webrtc_core_audio_capture_thread"));
  if (!capture_thread_->Start()) {
    capture_thread_.reset();
    capture_running_ = false;
    return -1;
  }
  capture_thread_->SetPriority(kRealtimePriority);
  if (capture_started_->Wait(kStartTimeoutMs) != kEventSignaled)
    return -1;
  recording_ = true;
  if (mix_speaker_)
    MixSpeakerWithMicrophone(true, include_microphone_);
  return 0;
}

bool CoreAudioDevice::StopThread(std::unique_ptr<ThreadWrapper>* thread,
                                 std::atomic<bool>* running_flag,
                                 AudioStream* stream) {
  if (stream)
    stream->Interrupt();
  // The streams wake at once; the bound only guards a system call that
  // does not return. A late thread is still joined before the device can
  // go away, and the caller reports the stop as failed.
  int spent = 0;
  while (*running_flag && spent < kStopTimeoutMs) {
    SleepMs(1);
    ++spent;
    if (stream)
      stream->Interrupt();
  }
  const bool late = *running_flag;
  if (late) {
    LOG(LS_WARNING) << "audio thread did not stop within " << kStopTimeoutMs
                    << " ms";
  }
  (*thread)->Stop();
  thread->reset();
  return !late;
}

int32_t CoreAudioDevice::StopPlayout() {
  if (!play_is_initialized_)
    return 0;
  int32_t result = 0;
  if (render_thread_) {
    render_shutdown_ = true;
    if (!StopThread(&render_thread_, &render_running_, render_stream_.get()))
      result = -1;
  }
  CriticalSectionScoped lock(crit_sect_.get());
  render_stream_.reset();
  play_is_initialized_ = false;
  playing_ = false;
  play_delay_ms_ = 0;
  return result;
}

int32_t CoreAudioDevice::StopRecording() {
  if (!rec_is_initialized_)
    return 0;
  int32_t result = 0;
  if (capture_thread_) {
    capture_shutdown_ = true;
    if (!StopThread(&capture_thread_, &capture_running_, capture_stream_.get()))
      result = -1;
  }
  CriticalSectionScoped lock(crit_sect_.get());
  capture_stream_.reset();
  rec_is_initialized_ = false;
  recording_ = false;
  rec_delay_ms_ = 0;
  play_warning_ = 0;
  play_error_ = 0;
  rec_warning_ = 0;
  rec_error_ = 0;
  return result;
}

bool CoreAudioDevice::Playing() const {
  return playing_;
}

bool CoreAudioDevice::Recording() const {
  return recording_;
}

bool CoreAudioDevice::RenderThreadFunc(void* context) {
  CoreAudioDevice* self = static_cast<CoreAudioDevice*>(context);
  self->RenderLoop();
  self->render_running_ = false;
  return false;
}

bool CoreAudioDevice::CaptureThreadFunc(void* context) {
  CoreAudioDevice* self = static_cast<CoreAudioDevice*>(context);
  self->CaptureLoop();
  self->capture_running_ = false;
  return false;
}

bool CoreAudioDevice::RenderLoop() {
  crit_sect_->Enter();
  AudioStream* stream = render_stream_.get();
  const int buffer_frames = stream->BufferFrames();
  const int block = static_cast<int>(play_block_size_);
  const int channels = play_format_.channels;
  const int rate = play_format_.sample_rate;
  play_delay_ms_ = stream->LatencyMs() + stream->PeriodMs() +
                   10 * (buffer_frames / std::max(1, block));
  // The stream starts on a full buffer of silence.
  std::vector<int16_t> silence(static_cast<size_t>(buffer_frames) * channels,
                               0);
  int64_t written = std::max(0, stream->Write(silence.data(), buffer_frames));
  std::vector<int16_t> samples(static_cast<size_t>(block) * channels);
  const bool started = stream->Start();
  crit_sect_->Leave();
  render_started_->Set();
  if (!started) {
    play_error_ = 1;
    return false;
  }

  // One block for every 10 ms, by the clock when the device does not hold
  // what it is given.
  DevicePace pace(clock_, 10);
  while (true) {
    const int64_t idle_ms = pace.WaitMs();
    if (idle_ms > 0 && !render_shutdown_)
      SleepMs(static_cast<int>(idle_ms));
    // A device that is always ready (ALSA's null plugin) would never show
    // the interruption: the flag is checked on every pass.
    const AudioWait wait = render_shutdown_
                               ? AudioWait::kInterrupted
                               : stream->WaitReady(kStallTimeoutMs);
    if (wait == AudioWait::kInterrupted && render_shutdown_) {
      // Let what is queued play out before the stream stops.
      SleepMs(10 * buffer_frames / std::max(1, block));
      stream->Stop();
      return true;
    }
    if (wait == AudioWait::kInterrupted)
      continue;
    if (wait != AudioWait::kReady)
      break;
    CriticalSectionScoped lock(crit_sect_.get());
    const int padding = stream->Padding();
    if (padding < 0)
      break;
    int free_frames = buffer_frames - padding;
    bool failed = false;
    while (free_frames >= block && pace.Due()) {
      crit_sect_->Leave();
      const int32_t got =
          audio_buffer_ ? audio_buffer_->RequestPlayoutData(block) : 0;
      crit_sect_->Enter();
      if (got == -1 || !render_stream_) {
        failed = true;
        break;
      }
      if (audio_buffer_)
        audio_buffer_->GetPlayoutData(samples.data());
      if (stream->Write(samples.data(), block) < 0) {
        failed = true;
        break;
      }
      written += block;
      free_frames -= block;
      pace.Written(stream->Padding(), block);
    }
    if (failed)
      break;
    const int64_t position = stream->Position();
    play_delay_ms_ =
        static_cast<int32_t>(((written - position) * 1000 + rate / 2) / rate);
  }
  // A stall or a failed call ends playout with an error for the module.
  stream->Stop();
  play_error_ = 1;
  return false;
}

bool CoreAudioDevice::CaptureLoop() {
  crit_sect_->Enter();
  AudioStream* stream = capture_stream_.get();
  const int block = static_cast<int>(rec_block_size_);
  const int channels = rec_format_.channels;
  const int buffer_frames = stream->BufferFrames();
  const int latency_ms = stream->LatencyMs();
  std::vector<int16_t> staging(static_cast<size_t>(buffer_frames) * 2 *
                               channels);
  size_t staged_frames = 0;
  std::vector<int16_t> loop_staging;
  size_t loop_staged_frames = 0;
  std::vector<int16_t> out(static_cast<size_t>(block) * channels);
  std::vector<int16_t> spk;
  std::vector<int16_t> spk_resampled(static_cast<size_t>(block) * 2);
  // Starts due, so the first block already carries the level.
  int blocks_since_level_read = 100;
  const bool started = stream->Start();
  crit_sect_->Leave();
  capture_started_->Set();
  if (!started) {
    rec_error_ = 1;
    return false;
  }

  // One block for every 10 ms, by the clock when the device has more ready
  // whenever it is read.
  DevicePace pace(clock_, 10);
  while (true) {
    const int64_t idle_ms = pace.WaitMs();
    if (idle_ms > 0 && !capture_shutdown_)
      SleepMs(static_cast<int>(idle_ms));
    const AudioWait wait = capture_shutdown_
                               ? AudioWait::kInterrupted
                               : stream->WaitReady(kStallTimeoutMs);
    if (wait == AudioWait::kInterrupted && capture_shutdown_) {
      stream->Stop();
      return true;
    }
    if (wait == AudioWait::kInterrupted)
      continue;
    if (wait != AudioWait::kReady)
      break;
    CriticalSectionScoped lock(crit_sect_.get());
    AudioStream* loop = mix_speaker_ ? loopback_stream_.get() : nullptr;
    const int loop_channels = loop ? loopback_format_.channels : 0;
    const int loop_block = loop ? static_cast<int>(loopback_block_size_) : 0;
    if (loop) {
      const size_t capacity =
          static_cast<size_t>(loop->BufferFrames()) * 2 * loop_channels;
      if (loop_staging.size() != capacity) {
        loop_staging.assign(capacity, 0);
        loop_staged_frames = 0;
      }
      const int room =
          static_cast<int>(capacity / loop_channels - loop_staged_frames);
      const int pending = loop->Padding();
      if (pending > room) {
        LOG(LS_WARNING) << "loopback audio dropped: " << (pending - room)
                        << " frames do not fit";
      }
      const int got =
          loop->Read(loop_staging.data() + loop_staged_frames * loop_channels,
                     std::max(0, room));
      if (got > 0)
        loop_staged_frames += got;
      // What did not fit is read and dropped, so it cannot pile up.
      std::vector<int16_t> discard(static_cast<size_t>(loop_channels) * 480);
      while (loop->Padding() > 0 && loop->Read(discard.data(), 480) > 0) {
      }
    }
    int room = static_cast<int>(staging.size() / channels - staged_frames);
    // Paced by the clock, only what the next block needs is taken, when it
    // is due.
    const bool due = pace.Due();
    if (pace.pacing()) {
      room = due ? std::min(room, std::max(0, block - static_cast<int>(
                                                          staged_frames)))
                 : 0;
    }
    const int got =
        stream->Read(staging.data() + staged_frames * channels, room);
    if (got < 0)
      break;
    staged_frames += got;
    int32_t rec_delay =
        latency_ms + 10 * static_cast<int32_t>(staged_frames) / block - 10;
    bool stop = false;
    while (staged_frames >= static_cast<size_t>(block)) {
      bool deliver = true;
      const int16_t* mic = staging.data();
      if (!mix_speaker_) {
        if (include_microphone_)
          std::copy(mic, mic + block * channels, out.begin());
        else
          std::fill(out.begin(), out.end(), 0);
      } else if (loop && loop_staged_frames > static_cast<size_t>(loop_block)) {
        int spk_channels = loop_channels;
        spk.assign(loop_staging.begin(),
                   loop_staging.begin() + loop_block * loop_channels);
        if (!include_microphone_ && spk_channels != channels) {
          std::vector<int16_t> converted(static_cast<size_t>(loop_block) *
                                         channels);
          for (int f = 0; f < loop_block; ++f) {
            if (channels == 1) {
              converted[f] =
                  static_cast<int16_t>((spk[2 * f] + spk[2 * f + 1]) / 2);
            } else {
              converted[2 * f] = spk[f];
              converted[2 * f + 1] = spk[f];
            }
          }
          spk.swap(converted);
          spk_channels = channels;
        }
        const int16_t* speaker = spk.data();
        if (loopback_format_.sample_rate != rec_format_.sample_rate) {
          spk_resampled.assign(static_cast<size_t>(block) * spk_channels, 0);
          if (loopback_resampler_.InitializeIfNeeded(
                  loopback_format_.sample_rate, rec_format_.sample_rate,
                  spk_channels) == 0) {
            loopback_resampler_.Resample(spk.data(), spk.size(),
                                         spk_resampled.data(),
                                         spk_resampled.size());
          }
          speaker = spk_resampled.data();
        }
        BuildMixedBlock(mic, channels, speaker, spk_channels, block,
                        include_microphone_, out.data());
        loop_staged_frames -= loop_block;
        std::copy(loop_staging.begin() + loop_block * loop_channels,
                  loop_staging.begin() +
                      (loop_staged_frames + loop_block) * loop_channels,
                  loop_staging.begin());
      } else if (include_microphone_) {
        std::copy(mic, mic + block * channels, out.begin());
      } else {
        deliver = false;
      }
      if (deliver && audio_buffer_ && agc_ && blocks_since_level_read >= 100) {
        // Once a second the gain control learns the microphone's level; the
        // volume calls stay out of the device lock.
        blocks_since_level_read = 0;
        uint32_t level = 0;
        crit_sect_->Leave();
        const bool read = MicrophoneVolume(level) == 0;
        crit_sect_->Enter();
        if (read)
          audio_buffer_->SetCurrentMicLevel(level);
      }
      ++blocks_since_level_read;
      if (deliver && audio_buffer_) {
        audio_buffer_->SetRecordedBuffer(out.data(), block);
        audio_buffer_->SetDelayData(play_delay_ms_, std::max(0, rec_delay), 0);
        audio_buffer_->SetTypingStatus(
            nyx_os::CurrentKeyPressProvider()->KeyPressedSinceLastQuery());
        crit_sect_->Leave();
        audio_buffer_->DeliverRecordedData();
        crit_sect_->Enter();
        if (!capture_stream_) {
          stop = true;
          break;
        }
      }
      pace.Delivered(stream->Padding(), block);
      staged_frames -= block;
      std::copy(staging.begin() + block * channels,
                staging.begin() + (staged_frames + block) * channels,
                staging.begin());
      rec_delay -= 10;
    }
    rec_delay_ms_ = std::max(0, rec_delay);
    if (stop)
      break;
    if (agc_ && audio_buffer_ && audio_buffer_->NewMicLevel() != 0) {
      const uint32_t level = audio_buffer_->NewMicLevel();
      crit_sect_->Leave();
      SetMicrophoneVolume(level);
      crit_sect_->Enter();
    }
  }
  stream->Stop();
  rec_error_ = 1;
  return false;
}

bool CoreAudioDevice::BuildMixedBlock(const int16_t* mic,
                                      int mic_channels,
                                      const int16_t* speaker,
                                      int speaker_channels,
                                      int frames,
                                      bool include_microphone,
                                      int16_t* out) {
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < mic_channels; ++c) {
      int32_t spk;
      if (speaker_channels == mic_channels)
        spk = speaker[f * speaker_channels + c];
      else if (speaker_channels == 1)
        spk = speaker[f];
      else
        spk = (speaker[2 * f] + speaker[2 * f + 1]) / 2;
      const int32_t base = include_microphone ? mic[f * mic_channels + c] : 0;
      out[f * mic_channels + c] = Saturate(base + spk);
    }
  }
  return true;
}

uint32_t CoreAudioDevice::ScalarToVolume(float scalar) {
  const double x = static_cast<double>(scalar) * 255.0;
  const int first_decimal = static_cast<int>(x * 10) % 10;
  return static_cast<uint32_t>(first_decimal < 5 ? x : x + 1);
}

int32_t CoreAudioDevice::SetAGC(bool enable) {
  agc_ = enable;
  return 0;
}

bool CoreAudioDevice::AGC() const {
  return agc_;
}

int32_t CoreAudioDevice::SpeakerVolumeIsAvailable(bool& available) {
  float scalar = 0;
  available =
      system_->GetVolume(render_endpoint_, AudioDirection::kRender, &scalar);
  return 0;
}

int32_t CoreAudioDevice::SetSpeakerVolume(uint32_t volume) {
  if (!speaker_is_initialized_ || volume > 255)
    return -1;
  CriticalSectionScoped lock(volume_crit_sect_.get());
  return system_->SetVolume(render_endpoint_, AudioDirection::kRender,
                            volume / 255.0f)
             ? 0
             : -1;
}

int32_t CoreAudioDevice::SpeakerVolume(uint32_t& volume) const {
  float scalar = 0;
  CriticalSectionScoped lock(volume_crit_sect_.get());
  if (!system_->GetVolume(render_endpoint_, AudioDirection::kRender, &scalar))
    return -1;
  volume = ScalarToVolume(scalar);
  return 0;
}

int32_t CoreAudioDevice::MaxSpeakerVolume(uint32_t& max_volume) const {
  if (!speaker_is_initialized_)
    return -1;
  max_volume = 255;
  return 0;
}

int32_t CoreAudioDevice::MinSpeakerVolume(uint32_t& min_volume) const {
  if (!speaker_is_initialized_)
    return -1;
  min_volume = 0;
  return 0;
}

int32_t CoreAudioDevice::SpeakerVolumeStepSize(uint16_t& step_size) const {
  if (!speaker_is_initialized_)
    return -1;
  step_size = 1;
  return 0;
}

int32_t CoreAudioDevice::MicrophoneVolumeIsAvailable(bool& available) {
  float scalar = 0;
  available =
      system_->GetVolume(capture_endpoint_, AudioDirection::kCapture, &scalar);
  return 0;
}

int32_t CoreAudioDevice::SetMicrophoneVolume(uint32_t volume) {
  if (!microphone_is_initialized_ || volume > 255)
    return -1;
  CriticalSectionScoped lock(volume_crit_sect_.get());
  system_->SetVolume(capture_endpoint_, AudioDirection::kCapture,
                     volume / 255.0f);
  return 0;
}

int32_t CoreAudioDevice::MicrophoneVolume(uint32_t& volume) const {
  float scalar = 0;
  CriticalSectionScoped lock(volume_crit_sect_.get());
  if (!system_->GetVolume(capture_endpoint_, AudioDirection::kCapture, &scalar))
    return -1;
  volume = ScalarToVolume(scalar);
  return 0;
}

int32_t CoreAudioDevice::MaxMicrophoneVolume(uint32_t& max_volume) const {
  if (!microphone_is_initialized_)
    return -1;
  max_volume = 255;
  return 0;
}

int32_t CoreAudioDevice::MinMicrophoneVolume(uint32_t& min_volume) const {
  if (!microphone_is_initialized_)
    return -1;
  min_volume = 0;
  return 0;
}

int32_t CoreAudioDevice::MicrophoneVolumeStepSize(uint16_t& step_size) const {
  if (!microphone_is_initialized_)
    return -1;
  step_size = 1;
  return 0;
}

int32_t CoreAudioDevice::SpeakerMuteIsAvailable(bool& available) {
  bool mute = false;
  available =
      system_->GetMute(render_endpoint_, AudioDirection::kRender, &mute);
  return 0;
}

int32_t CoreAudioDevice::SetSpeakerMute(bool enable) {
  if (!speaker_is_initialized_)
    return -1;
  return system_->SetMute(render_endpoint_, AudioDirection::kRender, enable)
             ? 0
             : -1;
}

int32_t CoreAudioDevice::SpeakerMute(bool& enabled) const {
  if (!speaker_is_initialized_)
    return -1;
  return system_->GetMute(render_endpoint_, AudioDirection::kRender, &enabled)
             ? 0
             : -1;
}

int32_t CoreAudioDevice::MicrophoneMuteIsAvailable(bool& available) {
  bool mute = false;
  available =
      system_->GetMute(capture_endpoint_, AudioDirection::kCapture, &mute);
  return 0;
}

int32_t CoreAudioDevice::SetMicrophoneMute(bool enable) {
  if (!microphone_is_initialized_)
    return -1;
  return system_->SetMute(capture_endpoint_, AudioDirection::kCapture, enable)
             ? 0
             : -1;
}

int32_t CoreAudioDevice::MicrophoneMute(bool& enabled) const {
  if (!microphone_is_initialized_)
    return -1;
  return system_->GetMute(capture_endpoint_, AudioDirection::kCapture, &enabled)
             ? 0
             : -1;
}

int32_t CoreAudioDevice::MicrophoneBoostIsAvailable(bool& available) {
  available = false;
  return 0;
}

int32_t CoreAudioDevice::StereoPlayoutIsAvailable(bool& available) {
  available = true;
  return 0;
}

int32_t CoreAudioDevice::SetStereoPlayout(bool enable) {
  CriticalSectionScoped lock(crit_sect_.get());
  play_channels_prio_[0] = enable ? 2 : 1;
  play_channels_prio_[1] = enable ? 1 : 2;
  play_channels_ = enable ? 2 : 1;
  return 0;
}

int32_t CoreAudioDevice::StereoPlayout(bool& enabled) const {
  enabled = play_channels_ == 2;
  return 0;
}

int32_t CoreAudioDevice::StereoRecordingIsAvailable(bool& available) {
  available = true;
  return 0;
}

int32_t CoreAudioDevice::SetStereoRecording(bool enable) {
  CriticalSectionScoped lock(crit_sect_.get());
  rec_channels_prio_[0] = enable ? 2 : 1;
  rec_channels_prio_[1] = enable ? 1 : 2;
  rec_channels_ = enable ? 2 : 1;
  return 0;
}

int32_t CoreAudioDevice::StereoRecording(bool& enabled) const {
  enabled = rec_channels_ == 2;
  return 0;
}

int32_t CoreAudioDevice::SetPlayoutBuffer(const BufferType type,
                                          uint16_t size_ms) {
  CriticalSectionScoped lock(crit_sect_.get());
  play_buf_type_ = type;
  if (type == AudioDeviceModule::kFixedBufferSize)
    play_buf_delay_fixed_ = size_ms;
  return 0;
}

int32_t CoreAudioDevice::PlayoutBuffer(BufferType& type,
                                       uint16_t& size_ms) const {
  CriticalSectionScoped lock(crit_sect_.get());
  type = play_buf_type_;
  size_ms = type == AudioDeviceModule::kAdaptiveBufferSize
                ? static_cast<uint16_t>(play_delay_ms_.load())
                : play_buf_delay_fixed_;
  return 0;
}

int32_t CoreAudioDevice::PlayoutDelay(uint16_t& delay_ms) const {
  delay_ms = static_cast<uint16_t>(play_delay_ms_.load());
  return 0;
}

int32_t CoreAudioDevice::RecordingDelay(uint16_t& delay_ms) const {
  delay_ms = static_cast<uint16_t>(rec_delay_ms_.load());
  return 0;
}

int32_t CoreAudioDevice::CpuLoad(uint16_t& load) const {
  load = 0;
  return 0;
}

int32_t CoreAudioDevice::EnableBuiltInAec(bool /*enable*/) {
  // The system offers no echo canceller of its own here.
  return -1;
}

bool CoreAudioDevice::PlayoutWarning() const {
  return play_warning_ != 0;
}

bool CoreAudioDevice::PlayoutError() const {
  return play_error_ != 0;
}

bool CoreAudioDevice::RecordingWarning() const {
  return rec_warning_ != 0;
}

bool CoreAudioDevice::RecordingError() const {
  return rec_error_ != 0;
}

void CoreAudioDevice::ClearPlayoutWarning() {
  play_warning_ = 0;
}

void CoreAudioDevice::ClearPlayoutError() {
  play_error_ = 0;
}

void CoreAudioDevice::ClearRecordingWarning() {
  rec_warning_ = 0;
}

void CoreAudioDevice::ClearRecordingError() {
  rec_error_ = 0;
}

int32_t CoreAudioDevice::CurrentRecordingDeviceName(char* name, char* guid) {
  if (!name || !guid)
    return -1;
  AudioEndpointInfo info;
  const bool found =
      ResolveEndpoint(AudioDirection::kCapture, capture_selection_, &info);
  CopyName(found ? info.name : kDeviceNotAvailable, name,
           kAdmMaxDeviceNameSize);
  CopyName(found ? info.id : kDeviceNotAvailable, guid, kAdmMaxGuidSize);
  return found ? 0 : -1;
}

int32_t CoreAudioDevice::LoopbackRecordingIsAvailable(bool& available) {
  const bool was_initialized = loopback_is_initialized_;
  available = InitLoopbackRecording() != -1;
  if (!was_initialized)
    StopLoopbackRecording();
  return 0;
}

int32_t CoreAudioDevice::InitLoopbackRecording() {
  if (loopback_recording_)
    return -1;
  if (loopback_is_initialized_)
    return 0;
  if (!speaker_is_initialized_ && InitSpeaker() == -1)
    return -1;
  CriticalSectionScoped lock(crit_sect_.get());
  AudioFormat format;
  if (!system_->LoopbackFormat(render_endpoint_, &format))
    return -1;
  loopback_stream_ = system_->OpenLoopback(render_endpoint_);
  if (!loopback_stream_)
    return -1;
  loopback_format_ = format;
  loopback_block_size_ = format.sample_rate / 100;
  loopback_is_initialized_ = true;
  return 0;
}

bool CoreAudioDevice::LoopbackRecordingIsInitialized() const {
  return loopback_is_initialized_;
}

int32_t CoreAudioDevice::StartLoopbackRecording() {
  if (!loopback_is_initialized_)
    return -1;
  if (loopback_recording_ || loopback_thread_)
    return 0;
  loopback_shutdown_ = false;
  loopback_running_ = true;
  loopback_thread_.reset(ThreadWrapper::CreateThread(
      LoopbackThreadFunc, this, "webrtc_core_audio_loopback_capture_thread"));
  if (!loopback_thread_->Start()) {
    loopback_thread_.reset();
    loopback_running_ = false;
    return -1;
  }
  loopback_thread_->SetPriority(kRealtimePriority);
  if (loopback_started_->Wait(kStartTimeoutMs) != kEventSignaled)
    return -1;
  if (!loopback_running_)
    return -1;  // the stream refused to start
  loopback_recording_ = true;
  return 0;
}

bool CoreAudioDevice::LoopbackThreadFunc(void* context) {
  CoreAudioDevice* self = static_cast<CoreAudioDevice*>(context);
  self->LoopbackLoop();
  self->loopback_running_ = false;
  return false;
}

void CoreAudioDevice::LoopbackLoop() {
  int period_ms = 10;
  int channels = 2;
  {
    CriticalSectionScoped lock(crit_sect_.get());
    if (!loopback_stream_ || !loopback_stream_->Start()) {
      loopback_running_ = false;
      loopback_started_->Set();
      return;
    }
    period_ms = loopback_stream_->PeriodMs();
    channels = std::max(1, loopback_format_.channels);
  }
  loopback_started_->Set();
  std::vector<int16_t> discard(static_cast<size_t>(channels) * 480);
  const uint32_t tick_ms = static_cast<uint32_t>(std::max(1, period_ms / 2));
  while (!loopback_shutdown_) {
    loopback_wake_->Wait(tick_ms);
    if (loopback_shutdown_)
      break;
    CriticalSectionScoped lock(crit_sect_.get());
    // While mixing, the capture thread reads these packets itself.
    if (mix_speaker_ || !loopback_stream_)
      continue;
    while (loopback_stream_->Padding() > 0 &&
           loopback_stream_->Read(discard.data(), 480) > 0) {
    }
  }
  CriticalSectionScoped lock(crit_sect_.get());
  if (loopback_stream_ && !mix_speaker_)
    loopback_stream_->Stop();
}

int32_t CoreAudioDevice::StopLoopbackRecording() {
  int32_t result = 0;
  if (loopback_thread_) {
    loopback_shutdown_ = true;
    loopback_wake_->Set();
    if (!StopThread(&loopback_thread_, &loopback_running_, nullptr))
      result = -1;
  }
  CriticalSectionScoped lock(crit_sect_.get());
  if (loopback_stream_ && !mix_speaker_) {
    loopback_stream_->Stop();
    loopback_stream_.reset();
  }
  loopback_is_initialized_ = loopback_stream_ != nullptr;
  loopback_recording_ = false;
  return result;
}

bool CoreAudioDevice::LoopbackRecording() const {
  return loopback_recording_;
}

bool CoreAudioDevice::MixSpeakerWithMicrophone(bool enable,
                                               bool include_microphone) {
  include_microphone_ = include_microphone;
  if (enable == mix_speaker_ && (loopback_stream_ || !mix_speaker_ || !enable))
    return false;
  if (enable) {
    if (!recording_)
      return false;
    if (!loopback_is_initialized_ && InitLoopbackRecording() == -1)
      return false;
    CriticalSectionScoped lock(crit_sect_.get());
    if (!loopback_stream_ || !loopback_stream_->Start())
      return false;
    mix_speaker_ = true;
    return true;
  }
  {
    CriticalSectionScoped lock(crit_sect_.get());
    mix_speaker_ = false;
  }
  if (loopback_is_initialized_ && !loopback_recording_)
    StopLoopbackRecording();
  return true;
}

void CoreAudioDevice::AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) {
  CriticalSectionScoped lock(crit_sect_.get());
  audio_buffer_ = audio_buffer;
  audio_buffer_->SetRecordingSampleRate(0);
  audio_buffer_->SetPlayoutSampleRate(0);
  audio_buffer_->SetRecordingChannels(0);
  audio_buffer_->SetPlayoutChannels(0);
}

}  // namespace webrtc
