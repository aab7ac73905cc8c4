#include "webrtc/modules/audio_device/win/wave_audio_device.h"

#include <string.h>
#include <time.h>

#include <string>

#include "nyx_os/audio_system.h"
#include "nyx_os/wave_audio.h"
#include "webrtc/modules/audio_device/audio_device_buffer.h"
#include "webrtc/modules/audio_device/win/wave_out_volume.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"
#include "webrtc/system_wrappers/include/thread_wrapper.h"

namespace webrtc {

namespace {

// Three 10 ms blocks of silence prime the output queue at playout start.
constexpr int kPrimingBlocks = 3;
// More failed writes in a row than this are a playout error.
constexpr int kMaxWriteErrors = 10;

void CopyName(const std::string& text, char* out, size_t size) {
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  memcpy(out, text.data(), n);
}

// The CPU load is measured in nanoseconds of the monotonic clock.
int64_t MonotonicNanos() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// How far a device sample counter moved from |previous| to |now|, taking
// out a wrap at the power of two the counter evidently uses.
int64_t CounterChange(uint32_t previous, uint32_t now) {
  if (now >= previous)
    return now - previous;
  if (previous > 0x80000000u)
    return static_cast<uint32_t>(now - previous);
  return static_cast<int64_t>(now) + WaveCounterWrap(previous) - previous;
}

}  // namespace

// The audio thread wakes every 2 ms; start requests wait up to 10 s for it.
constexpr uint32_t kTimerPeriodMs = 2;
constexpr uint32_t kStartWaitMs = 10000;
// The volume getter reads the microphone's level once a second.
constexpr uint32_t kVolumeGetterPeriodMs = 1000;

WaveAudioDevice::WaveAudioDevice(int32_t id, bool own_thread)
    : own_thread_(own_thread),
      timer_(EventTimerWrapper::Create()),
      playout_started_(EventWrapper::Create()),
      recording_started_(EventWrapper::Create()),
      mixer_(id),
      getter_wake_(EventWrapper::Create()),
      set_volume_event_(EventWrapper::Create()),
      ticks_(&MonotonicNanos),
      tick_frequency_(1000000000) {}

WaveAudioDevice::~WaveAudioDevice() {
  Terminate();
}

int32_t WaveAudioDevice::ActiveAudioLayer(AudioLayer& audio_layer) const {
  audio_layer = AudioDeviceModule::kWindowsWaveAudio;
  return 0;
}

int32_t WaveAudioDevice::Init() {
  std::unique_lock<std::mutex> lock(lock_);
  if (initialized_)
    return 0;
  playout_warning_ = playout_error_ = false;
  recording_warning_ = recording_error_ = false;
  if (own_thread_) {
    last_tick_ms_ = rtc::Time();
    clock_ms_ = 0;
    thread_.reset(ThreadWrapper::CreateThread(
        &WaveAudioDevice::ThreadFunc, this, "webrtc_audio_module_thread"));
    if (!thread_->Start()) {
      thread_.reset();
      return -1;
    }
    // Raising the priority needs a right the process may not have; the
    // thread runs at normal priority then.
    thread_->SetPriority(kRealtimePriority);
    timer_->StartTimer(true, kTimerPeriodMs);
    timer_running_ = true;
    volume_threads_stop_ = false;
    getter_thread_.reset(ThreadWrapper::CreateThread(
        &WaveAudioDevice::VolumeGetterFunc, this, "webrtc_volume_getter"));
    setter_thread_.reset(ThreadWrapper::CreateThread(
        &WaveAudioDevice::VolumeSetterFunc, this, "webrtc_volume_setter"));
    if (!getter_thread_->Start() || !setter_thread_->Start()) {
      // Undo what was started; the threads take the lock, so not under it.
      std::unique_ptr<ThreadWrapper> audio = std::move(thread_);
      lock.unlock();
      StopVolumeThreads();
      audio->Stop();
      timer_->StopTimer();
      lock.lock();
      timer_running_ = false;
      return -1;
    }
  }
  initialized_ = true;
  return 0;
}

void WaveAudioDevice::StopVolumeThreads() {
  volume_threads_stop_ = true;
  getter_wake_->Set();
  set_volume_event_->Set();
  if (getter_thread_)
    getter_thread_->Stop();
  if (setter_thread_)
    setter_thread_->Stop();
  getter_thread_.reset();
  setter_thread_.reset();
}

int32_t WaveAudioDevice::Terminate() {
  StopPlayout();
  StopRecording();
  std::unique_ptr<ThreadWrapper> thread;
  {
    std::lock_guard<std::mutex> lock(lock_);
    mixer_.Close();
    thread = std::move(thread_);
    initialized_ = false;
  }
  // Stopped outside the lock: the threads' passes take it.
  if (thread)
    thread->Stop();
  StopVolumeThreads();
  if (thread) {
    timer_->StopTimer();
    std::lock_guard<std::mutex> lock(lock_);
    timer_running_ = false;
  }
  return 0;
}

bool WaveAudioDevice::VolumeGetterFunc(void* context) {
  WaveAudioDevice* self = static_cast<WaveAudioDevice*>(context);
  self->getter_wake_->Wait(kVolumeGetterPeriodMs);
  if (self->volume_threads_stop_)
    return false;
  self->VolumeGetterPass();
  return true;
}

bool WaveAudioDevice::VolumeSetterFunc(void* context) {
  WaveAudioDevice* self = static_cast<WaveAudioDevice*>(context);
  self->set_volume_event_->Wait(kVolumeGetterPeriodMs);
  if (self->volume_threads_stop_)
    return false;
  self->VolumeSetterPass();
  return true;
}

void WaveAudioDevice::VolumeGetterPass() {
  AudioDeviceBuffer* buffer;
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!agc_)
      return;
    buffer = audio_buffer_;
  }
  uint32_t level = 0;
  if (buffer && MicrophoneVolume(level) == 0)
    buffer->SetCurrentMicLevel(level);
}

void WaveAudioDevice::VolumeSetterPass() {
  if (!volume_request_pending_.exchange(false))
    return;
  SetMicrophoneVolume(requested_mic_level_);
}

void WaveAudioDevice::SetTimerForTesting(
    std::unique_ptr<EventTimerWrapper> timer) {
  std::lock_guard<std::mutex> lock(lock_);
  timer_ = std::move(timer);
  timer_running_ = true;
  last_tick_ms_ = rtc::Time();
}

void WaveAudioDevice::SetTicksForTesting(std::function<int64_t()> ticks,
                                         int64_t frequency) {
  std::lock_guard<std::mutex> lock(lock_);
  ticks_ = std::move(ticks);
  tick_frequency_ = frequency;
}

bool WaveAudioDevice::ThreadFunc(void* context) {
  return static_cast<WaveAudioDevice*>(context)->ThreadPass();
}

bool WaveAudioDevice::ThreadPass() {
  switch (timer_->Wait(1000)) {
    case kEventSignaled:
      break;
    case kEventError:
      timer_->StartTimer(true, kTimerPeriodMs);
      return true;
    default:
      return true;
  }
  const uint32_t tick = rtc::Time();
  clock_ms_ += static_cast<uint32_t>(tick - last_tick_ms_);
  last_tick_ms_ = tick;
  Process(clock_ms_);
  return true;
}

int32_t WaveAudioDevice::WaitForStart(bool* request,
                                      EventWrapper* started,
                                      bool output) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    *request = true;
  }
  if (!own_thread_)
    return 0;  // the caller's Process() picks it up
  if (started->Wait(kStartWaitMs) != kEventSignaled) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      *request = false;
    }
    if (output)
      StopPlayout();
    else
      StopRecording();
    return -1;
  }
  std::lock_guard<std::mutex> lock(lock_);
  return (output ? playing_ : recording_) ? 0 : -1;
}

bool WaveAudioDevice::Initialized() const {
  std::lock_guard<std::mutex> lock(lock_);
  return initialized_;
}

int16_t WaveAudioDevice::PlayoutDevices() {
  return static_cast<int16_t>(nyx_os::CurrentWaveAudioSystem()->DeviceCount(true));
}

int16_t WaveAudioDevice::RecordingDevices() {
  return static_cast<int16_t>(
      nyx_os::CurrentWaveAudioSystem()->DeviceCount(false));
}

int32_t WaveAudioDevice::DeviceName(bool output,
                                    uint16_t index,
                                    char* name,
                                    char* guid) {
  if (!name)
    return -1;
  memset(name, 0, kAdmMaxDeviceNameSize);
  if (guid)
    memset(guid, 0, kAdmMaxGuidSize);
  // Index -1 as a 16-bit value asks for the first device.
  int device = index == 0xFFFF ? 0 : index;
  nyx_os::WaveDeviceInfo info;
  if (!nyx_os::CurrentWaveAudioSystem()->GetDevice(output, device, &info))
    return -1;
  CopyName(info.name, name, kAdmMaxDeviceNameSize);
  if (guid) {
    CopyName(info.endpoint_id.empty() ? info.name : info.endpoint_id, guid,
             kAdmMaxGuidSize);
  }
  return 0;
}

int32_t WaveAudioDevice::PlayoutDeviceName(uint16_t index,
                                           char name[kAdmMaxDeviceNameSize],
                                           char guid[kAdmMaxGuidSize]) {
  return DeviceName(true, index, name, guid);
}

int32_t WaveAudioDevice::RecordingDeviceName(uint16_t index,
                                             char name[kAdmMaxDeviceNameSize],
                                             char guid[kAdmMaxGuidSize]) {
  return DeviceName(false, index, name, guid);
}

int32_t WaveAudioDevice::SetPlayoutDevice(WindowsDeviceType device) {
  std::lock_guard<std::mutex> lock(lock_);
  if (playout_initialized_)
    return -1;
  out_type_ = device;
  out_by_index_ = false;
  out_selected_ = true;
  return 0;
}

int32_t WaveAudioDevice::SetPlayoutDevice(uint16_t index) {
  if (index >= PlayoutDevices())
    return -1;
  std::lock_guard<std::mutex> lock(lock_);
  if (playout_initialized_)
    return -1;
  out_index_ = index;
  out_by_index_ = true;
  out_selected_ = true;
  return 0;
}

int32_t WaveAudioDevice::PlayoutIsAvailable(bool& available) {
  available = InitPlayout() == 0;
  StopPlayout();
  return 0;
}

int32_t WaveAudioDevice::InitPlayout() {
  std::lock_guard<std::mutex> lock(lock_);
  if (playing_ || !out_selected_)
    return -1;
  if (playout_initialized_)
    return 0;
  // Playout goes on without a mixer line: only volume and mute need it.
  InitSpeakerLocked();
  nyx_os::WaveAudioSystem* system = nyx_os::CurrentWaveAudioSystem();
  if (out_handle_ > 0) {
    system->Close(out_handle_);
    out_handle_ = -1;
  }
  // The communications type falls back to the plain mapper when that
  // flavour cannot be opened.
  int device = out_by_index_ ? out_index_ : out_type_;
  out_handle_ = system->Open(true, device, playout_channels_);
  if (out_handle_ <= 0 && !out_by_index_ &&
      out_type_ == nyx_os::kWaveDeviceMapperCommunications) {
    out_handle_ = system->Open(true, nyx_os::kWaveDeviceMapper,
                               playout_channels_);
  }
  if (out_handle_ <= 0) {
    out_handle_ = -1;
    return -1;
  }
  steering_.Reset();
  steering_.SetFixedDelay(fixed_buffer_, fixed_delay_ms_);
  write_errors_ = 0;
  playout_initialized_ = true;
  return 0;
}

int32_t WaveAudioDevice::InitSpeaker() {
  std::lock_guard<std::mutex> lock(lock_);
  return InitSpeakerLocked();
}

int32_t WaveAudioDevice::InitSpeakerLocked() {
  if (playing_)
    return -1;
  // Closing a line forgets its record, so an open line is closed before the
  // enumeration, not by the opening after it.
  if (mixer_.SpeakerIsInitialized())
    mixer_.CloseSpeaker();
  if (mixer_.EnumerateSpeakers() == -1)
    return -1;
  const int32_t opened =
      out_by_index_
          ? mixer_.OpenSpeaker(out_index_)
          : mixer_.OpenSpeaker(static_cast<WindowsDeviceType>(out_type_));
  return opened == -1 ? -1 : 0;
}

int32_t WaveAudioDevice::InitMicrophone() {
  std::lock_guard<std::mutex> lock(lock_);
  return InitMicrophoneLocked();
}

int32_t WaveAudioDevice::InitMicrophoneLocked() {
  if (recording_)
    return -1;
  if (mixer_.MicrophoneIsInitialized())
    mixer_.CloseMicrophone();
  if (mixer_.EnumerateMicrophones() == -1)
    return -1;
  const int32_t opened =
      in_by_index_
          ? mixer_.OpenMicrophone(in_index_)
          : mixer_.OpenMicrophone(static_cast<WindowsDeviceType>(in_type_));
  if (opened == -1)
    return -1;
  uint32_t max_volume = 0;
  uint32_t min_volume = 0;
  if (mixer_.MaxMicrophoneVolume(max_volume) == -1 ||
      mixer_.MinMicrophoneVolume(min_volume) == -1) {
    return -1;
  }
  max_mic_volume_ = max_volume;
  min_mic_volume_ = min_volume;
  return 0;
}

bool WaveAudioDevice::SpeakerIsInitialized() const {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.SpeakerIsInitialized();
}

bool WaveAudioDevice::MicrophoneIsInitialized() const {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.MicrophoneIsInitialized();
}

template <typename Query>
int32_t WaveAudioDevice::QueryOpenedLine(bool speaker,
                                         bool& available,
                                         Query query) {
  std::lock_guard<std::mutex> lock(lock_);
  if ((speaker ? InitSpeakerLocked() : InitMicrophoneLocked()) == -1) {
    available = false;
    return 0;
  }
  bool answer = false;
  available = query(answer) == 0 && answer;
  if (speaker)
    mixer_.CloseSpeaker();
  else
    mixer_.CloseMicrophone();
  return 0;
}

int32_t WaveAudioDevice::SpeakerVolumeIsAvailable(bool& available) {
  return QueryOpenedLine(true, available, [this](bool& a) {
    return mixer_.SpeakerVolumeIsAvailable(a);
  });
}

int32_t WaveAudioDevice::SpeakerMuteIsAvailable(bool& available) {
  return QueryOpenedLine(true, available, [this](bool& a) {
    return mixer_.SpeakerMuteIsAvailable(a);
  });
}

int32_t WaveAudioDevice::MicrophoneVolumeIsAvailable(bool& available) {
  return QueryOpenedLine(false, available, [this](bool& a) {
    return mixer_.MicrophoneVolumeIsAvailable(a);
  });
}

int32_t WaveAudioDevice::MicrophoneMuteIsAvailable(bool& available) {
  return QueryOpenedLine(false, available, [this](bool& a) {
    return mixer_.MicrophoneMuteIsAvailable(a);
  });
}

int32_t WaveAudioDevice::MicrophoneBoostIsAvailable(bool& available) {
  return QueryOpenedLine(false, available, [this](bool& a) {
    return mixer_.MicrophoneBoostIsAvailable(a);
  });
}

int32_t WaveAudioDevice::SetSpeakerVolume(uint32_t volume) {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.SetSpeakerVolume(volume);
}

int32_t WaveAudioDevice::SpeakerVolume(uint32_t& volume) const {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.SpeakerVolume(volume);
}

int32_t WaveAudioDevice::MaxSpeakerVolume(uint32_t& max_volume) const {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.MaxSpeakerVolume(max_volume);
}

int32_t WaveAudioDevice::MinSpeakerVolume(uint32_t& min_volume) const {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.MinSpeakerVolume(min_volume);
}

int32_t WaveAudioDevice::SpeakerVolumeStepSize(uint16_t& step_size) const {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.SpeakerVolumeStepSize(step_size);
}

int32_t WaveAudioDevice::SetMicrophoneVolume(uint32_t volume) {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.SetMicrophoneVolume(volume);
}

int32_t WaveAudioDevice::MicrophoneVolume(uint32_t& volume) const {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.MicrophoneVolume(volume);
}

int32_t WaveAudioDevice::MaxMicrophoneVolume(uint32_t& max_volume) const {
  std::lock_guard<std::mutex> lock(lock_);
  // The bounds are those read when the microphone line was opened.
  if (max_mic_volume_ == 0)
    return -1;
  max_volume = max_mic_volume_;
  return 0;
}

int32_t WaveAudioDevice::MinMicrophoneVolume(uint32_t& min_volume) const {
  std::lock_guard<std::mutex> lock(lock_);
  min_volume = min_mic_volume_;
  return 0;
}

int32_t WaveAudioDevice::MicrophoneVolumeStepSize(uint16_t& step_size) const {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.MicrophoneVolumeStepSize(step_size);
}

int32_t WaveAudioDevice::SetSpeakerMute(bool enable) {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.SetSpeakerMute(enable);
}

int32_t WaveAudioDevice::SpeakerMute(bool& enabled) const {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.SpeakerMute(enabled);
}

int32_t WaveAudioDevice::SetMicrophoneMute(bool enable) {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.SetMicrophoneMute(enable);
}

int32_t WaveAudioDevice::MicrophoneMute(bool& enabled) const {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.MicrophoneMute(enabled);
}

int32_t WaveAudioDevice::SetMicrophoneBoost(bool enable) {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.SetMicrophoneBoost(enable);
}

int32_t WaveAudioDevice::MicrophoneBoost(bool& enabled) const {
  std::lock_guard<std::mutex> lock(lock_);
  return mixer_.MicrophoneBoost(enabled);
}

int32_t WaveAudioDevice::CpuLoad(uint16_t& load) const {
  std::lock_guard<std::mutex> lock(lock_);
  load = static_cast<uint16_t>(cpu_load_ * 100);
  return 0;
}

bool WaveAudioDevice::PlayoutIsInitialized() const {
  std::lock_guard<std::mutex> lock(lock_);
  return playout_initialized_;
}

int32_t WaveAudioDevice::StartPlayout() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!playout_initialized_)
      return -1;
    if (playing_)
      return 0;
  }
  return WaitForStart(&start_playout_, playout_started_.get(), true);
}

int32_t WaveAudioDevice::StopPlayout() {
  std::lock_guard<std::mutex> lock(lock_);
  start_playout_ = false;
  if (!playout_initialized_)
    return 0;
  if (out_handle_ <= 0)
    return -1;
  playout_initialized_ = false;
  playing_ = false;
  nyx_os::WaveAudioSystem* system = nyx_os::CurrentWaveAudioSystem();
  system->Reset(out_handle_);
  system->Close(out_handle_);
  out_handle_ = -1;
  return 0;
}

bool WaveAudioDevice::Playing() const {
  std::lock_guard<std::mutex> lock(lock_);
  return playing_;
}

int32_t WaveAudioDevice::SetWaveOutVolume(uint16_t volume_left,
                                          uint16_t volume_right) {
  std::lock_guard<std::mutex> lock(lock_);
  if (out_handle_ <= 0)
    return -1;
  return nyx_os::CurrentWaveAudioSystem()->SetVolume(
             out_handle_, PackWaveOutVolume(volume_left, volume_right))
             ? 0
             : -1;
}

int32_t WaveAudioDevice::WaveOutVolume(uint16_t& volume_left,
                                       uint16_t& volume_right) const {
  std::lock_guard<std::mutex> lock(lock_);
  uint32_t volume = 0;
  if (out_handle_ <= 0 ||
      !nyx_os::CurrentWaveAudioSystem()->GetVolume(out_handle_, &volume)) {
    return -1;
  }
  UnpackWaveOutVolume(volume, &volume_left, &volume_right);
  return 0;
}

int32_t WaveAudioDevice::StereoPlayoutIsAvailable(bool& available) {
  available = true;
  return 0;
}

int32_t WaveAudioDevice::SetStereoPlayout(bool enable) {
  std::lock_guard<std::mutex> lock(lock_);
  playout_channels_ = enable ? 2 : 1;
  return 0;
}

int32_t WaveAudioDevice::StereoPlayout(bool& enabled) const {
  std::lock_guard<std::mutex> lock(lock_);
  enabled = playout_channels_ == 2;
  return 0;
}

int32_t WaveAudioDevice::SetPlayoutBuffer(const BufferType type,
                                          uint16_t size_ms) {
  std::lock_guard<std::mutex> lock(lock_);
  fixed_buffer_ = type == AudioDeviceModule::kFixedBufferSize;
  if (fixed_buffer_)
    fixed_delay_ms_ = size_ms;
  steering_.SetFixedDelay(fixed_buffer_, fixed_delay_ms_);
  return 0;
}

int32_t WaveAudioDevice::PlayoutBuffer(BufferType& type,
                                       uint16_t& size_ms) const {
  std::lock_guard<std::mutex> lock(lock_);
  type = fixed_buffer_ ? AudioDeviceModule::kFixedBufferSize
                       : AudioDeviceModule::kAdaptiveBufferSize;
  size_ms = fixed_buffer_ ? fixed_delay_ms_
                          : static_cast<uint16_t>(steering_.target_delay_ms());
  return 0;
}

int32_t WaveAudioDevice::PlayoutDelay(uint16_t& delay_ms) const {
  std::lock_guard<std::mutex> lock(lock_);
  delay_ms = static_cast<uint16_t>(steering_.playout_delay_ms());
  return 0;
}

bool WaveAudioDevice::PlayoutWarning() const {
  std::lock_guard<std::mutex> lock(lock_);
  return playout_warning_;
}

bool WaveAudioDevice::PlayoutError() const {
  std::lock_guard<std::mutex> lock(lock_);
  return playout_error_;
}

void WaveAudioDevice::ClearPlayoutWarning() {
  std::lock_guard<std::mutex> lock(lock_);
  playout_warning_ = false;
}

void WaveAudioDevice::ClearPlayoutError() {
  std::lock_guard<std::mutex> lock(lock_);
  playout_error_ = false;
}

void WaveAudioDevice::AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) {
  std::lock_guard<std::mutex> lock(lock_);
  audio_buffer_ = audio_buffer;
  if (audio_buffer_) {
    audio_buffer_->SetRecordingSampleRate(nyx_os::kWaveSampleRate);
    audio_buffer_->SetPlayoutSampleRate(nyx_os::kWaveSampleRate);
    audio_buffer_->SetRecordingChannels(1);
    audio_buffer_->SetPlayoutChannels(2);
  }
}

bool WaveAudioDevice::PreparePlayout() {
  if (out_handle_ <= 0)
    return false;
  int16_t silence[kBlockFrames * 2] = {0};
  for (int i = 0; i < kPrimingBlocks; ++i)
    WriteBlock(silence);
  tick_accumulator_ = 0;
  playout_warning_ = playout_error_ = false;
  steering_.StartDriftWatch();
  drift_started_ = false;
  return true;
}

bool WaveAudioDevice::WriteBlock(const int16_t* samples) {
  if (!playout_initialized_)
    return false;
  if (!nyx_os::CurrentWaveAudioSystem()->Write(out_handle_, samples,
                                               kBlockFrames)) {
    if (++write_errors_ > kMaxWriteErrors)
      playout_error_ = true;
    return false;
  }
  write_errors_ = 0;
  steering_.BlockWritten();
  return true;
}

int64_t WaveAudioDevice::PlayoutPass(std::unique_lock<std::mutex>* lock) {
  nyx_os::WaveAudioSystem* system = nyx_os::CurrentWaveAudioSystem();
  uint32_t played = 0;
  system->Position(out_handle_, &played);
  const int queued = system->QueuedHeaders(out_handle_);
  if (!steering_.Pass(played, queued, last_playout_pass_ms_)) {
    if (steering_.TakeWarning())
      playout_warning_ = true;
    return 0;
  }
  if (steering_.TakeWarning())
    playout_warning_ = true;
  int16_t block[kBlockFrames * 2] = {0};
  AudioDeviceBuffer* buffer = audio_buffer_;
  int64_t spent = 0;
  if (buffer) {
    // The engine is asked without the lock: it may call back into us.
    const int64_t start = Ticks();
    lock->unlock();
    buffer->RequestPlayoutData(kBlockFrames);
    buffer->GetPlayoutData(block);
    lock->lock();
    if (!playout_initialized_)
      return 0;  // the output was closed meanwhile
    spent = Ticks() - start;
  }
  WriteBlock(block);
  return spent;
}

void WaveAudioDevice::Process(int64_t now_ms) {
  std::unique_lock<std::mutex> lock(lock_);
  if (start_playout_ && PreparePlayout()) {
    start_playout_ = false;
    playing_ = true;
    last_playout_pass_ms_ = now_ms;
    timer_watch_.Start(now_ms);
    playout_started_->Set();
  }
  if (start_recording_ && PrepareRecording()) {
    start_recording_ = false;
    recording_ = true;
    last_recording_pass_ms_ = now_ms;
    timer_watch_.Start(now_ms);
    recording_health_.Restart(now_ms);
    recording_started_->Set();
  }
  // A timer whose passes keep coming late is restarted.
  if ((playing_ || recording_) && timer_watch_.Pass(now_ms) &&
      timer_running_) {
    timer_->StartTimer(true, kTimerPeriodMs);
  }
  if (playing_) {
    const int64_t since = now_ms - last_playout_pass_ms_;
    if (since >= steering_.check_interval_ms()) {
      last_playout_pass_ms_ = now_ms;
      tick_accumulator_ += PlayoutPass(&lock);
      if (since > 12 && playing_)
        tick_accumulator_ += PlayoutPass(&lock);
    }
  }
  ProcessRecording(&lock, now_ms);
}

}  // namespace webrtc

namespace webrtc {

namespace {

// Input headers queued at the device: 2 s of 10 ms blocks.
constexpr int kInputHeaders = 200;
// A partly filled header is waited for this many passes before the pass
// gives up on it for now.
constexpr int kMaxPartialWaits = 5;

}  // namespace

int WaveAudioDevice::OpenSelected(bool output, int channels) const {
  nyx_os::WaveAudioSystem* system = nyx_os::CurrentWaveAudioSystem();
  const bool by_index = output ? out_by_index_ : in_by_index_;
  const int type = output ? out_type_ : in_type_;
  int handle = system->Open(output, by_index ? (output ? out_index_ : in_index_)
                                             : type,
                            channels);
  // The communications flavour of the mapper falls back to the plain one.
  if (handle <= 0 && !by_index &&
      type == nyx_os::kWaveDeviceMapperCommunications) {
    handle = system->Open(output, nyx_os::kWaveDeviceMapper, channels);
  }
  return handle > 0 ? handle : -1;
}

int32_t WaveAudioDevice::SetRecordingDevice(WindowsDeviceType device) {
  std::lock_guard<std::mutex> lock(lock_);
  if (recording_initialized_)
    return -1;
  in_type_ = device;
  in_by_index_ = false;
  in_selected_ = true;
  return 0;
}

int32_t WaveAudioDevice::SetRecordingDevice(uint16_t index) {
  if (index >= RecordingDevices())
    return -1;
  std::lock_guard<std::mutex> lock(lock_);
  if (recording_initialized_)
    return -1;
  in_index_ = index;
  in_by_index_ = true;
  in_selected_ = true;
  return 0;
}

int32_t WaveAudioDevice::RecordingIsAvailable(bool& available) {
  available = InitRecording() == 0;
  StopRecording();
  return 0;
}

int32_t WaveAudioDevice::InitRecording() {
  std::lock_guard<std::mutex> lock(lock_);
  if (recording_ || !in_selected_)
    return -1;
  if (recording_initialized_)
    return 0;
  cpu_load_ = 0.0f;
  // Recording goes on without a mixer line: only volume, mute and boost
  // need it.
  InitMicrophoneLocked();
  if (in_handle_ > 0) {
    nyx_os::CurrentWaveAudioSystem()->Close(in_handle_);
    in_handle_ = -1;
  }
  in_handle_ = OpenSelected(false, recording_channels_);
  if (in_handle_ <= 0)
    return -1;
  recording_initialized_ = true;
  return 0;
}

bool WaveAudioDevice::RecordingIsInitialized() const {
  std::lock_guard<std::mutex> lock(lock_);
  return recording_initialized_;
}

int32_t WaveAudioDevice::StartRecording() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (!recording_initialized_)
      return -1;
    if (recording_)
      return 0;
  }
  return WaitForStart(&start_recording_, recording_started_.get(), false);
}

int32_t WaveAudioDevice::StopRecording() {
  std::lock_guard<std::mutex> lock(lock_);
  start_recording_ = false;
  if (!recording_initialized_)
    return 0;
  if (in_handle_ <= 0)
    return -1;
  recording_initialized_ = false;
  recording_ = false;
  recording_delay_ms_ = 0;
  nyx_os::WaveAudioSystem* system = nyx_os::CurrentWaveAudioSystem();
  system->Reset(in_handle_);
  system->Close(in_handle_);
  in_handle_ = -1;
  return 0;
}

bool WaveAudioDevice::Recording() const {
  std::lock_guard<std::mutex> lock(lock_);
  return recording_;
}

int32_t WaveAudioDevice::SetAGC(bool enable) {
  std::lock_guard<std::mutex> lock(lock_);
  agc_ = enable;
  return 0;
}

bool WaveAudioDevice::AGC() const {
  std::lock_guard<std::mutex> lock(lock_);
  return agc_;
}

int32_t WaveAudioDevice::StereoRecordingIsAvailable(bool& available) {
  available = true;
  return 0;
}

int32_t WaveAudioDevice::SetStereoRecording(bool enable) {
  std::lock_guard<std::mutex> lock(lock_);
  recording_channels_ = enable ? 2 : 1;
  return 0;
}

int32_t WaveAudioDevice::StereoRecording(bool& enabled) const {
  std::lock_guard<std::mutex> lock(lock_);
  enabled = recording_channels_ == 2;
  return 0;
}

int32_t WaveAudioDevice::RecordingDelay(uint16_t& delay_ms) const {
  std::lock_guard<std::mutex> lock(lock_);
  delay_ms = static_cast<uint16_t>(recording_delay_ms_);
  return 0;
}

bool WaveAudioDevice::RecordingWarning() const {
  std::lock_guard<std::mutex> lock(lock_);
  return recording_warning_;
}

bool WaveAudioDevice::RecordingError() const {
  std::lock_guard<std::mutex> lock(lock_);
  return recording_error_;
}

void WaveAudioDevice::ClearRecordingWarning() {
  std::lock_guard<std::mutex> lock(lock_);
  recording_warning_ = false;
}

void WaveAudioDevice::ClearRecordingError() {
  std::lock_guard<std::mutex> lock(lock_);
  recording_error_ = false;
}

int32_t WaveAudioDevice::CurrentRecordingDeviceName(
    char name[kAdmMaxDeviceNameSize],
    char guid[kAdmMaxGuidSize]) {
  std::lock_guard<std::mutex> lock(lock_);
  if (!name || !guid)
    return -1;
  memset(name, 0, kAdmMaxDeviceNameSize);
  memset(guid, 0, kAdmMaxGuidSize);
  nyx_os::WaveAudioSystem* system = nyx_os::CurrentWaveAudioSystem();
  // With no input open, the selected device is opened just for the query.
  const bool opened_here = in_handle_ <= 0;
  const int handle = opened_here ? OpenSelected(false, recording_channels_)
                                 : in_handle_;
  if (handle <= 0)
    return -1;
  nyx_os::WaveDeviceInfo info;
  const bool known = system->GetDeviceOfHandle(handle, &info);
  if (opened_here)
    system->Close(handle);
  if (!known)
    return -1;
  CopyName(info.name, name, kAdmMaxDeviceNameSize);
  CopyName(info.endpoint_id.empty() ? info.name : info.endpoint_id, guid,
           kAdmMaxGuidSize);
  return 0;
}

bool WaveAudioDevice::PrepareRecording() {
  if (in_handle_ <= 0)
    return false;
  nyx_os::WaveAudioSystem* system = nyx_os::CurrentWaveAudioSystem();
  uint32_t position = 0;
  system->Position(in_handle_, &position);
  recording_delay_.Start(position);
  for (int i = 0; i < kInputHeaders; ++i)
    system->AddInputHeader(in_handle_, kBlockFrames);
  system->StartInput(in_handle_);
  partial_waits_ = 0;
  tick_accumulator_ = 0;
  drift_started_ = false;
  return true;
}

int WaveAudioDevice::RecordingPass(std::unique_lock<std::mutex>* lock,
                                   int64_t* ticks) {
  *ticks = 0;
  nyx_os::WaveAudioSystem* system = nyx_os::CurrentWaveAudioSystem();
  size_t recorded = 0;
  bool done = false;
  if (!system->PeekInputHeader(in_handle_, &recorded, &done) || recorded == 0)
    return 0;
  if (!done && ++partial_waits_ < kMaxPartialWaits)
    return 0;  // the device is still filling it; the next passes look again
  // A header left partly filled that long is taken as it is.
  partial_waits_ = 0;
  const size_t frames = recorded < static_cast<size_t>(kBlockFrames)
                            ? recorded
                            : static_cast<size_t>(kBlockFrames);
  int16_t block[kBlockFrames * 2];
  if (!system->ReadInputHeader(in_handle_, 0, block, frames))
    return 0;
  recording_delay_.AddRead(static_cast<uint32_t>(frames));
  uint32_t position = 0;
  system->Position(in_handle_, &position);
  recording_delay_ms_ = recording_delay_.Measure(position);
  // Once the playout clock was seen to drift, the figure says nothing.
  const int drift =
      steering_.drift_problems() == 0 ? MeasureClockDrift(position) : 0;
  // The header goes back to the device before the engine runs, so that
  // input never waits for the engine.
  if (!(done ? system->RequeueInputHeader(in_handle_)
             : system->AbandonInputHeader(in_handle_))) {
    recording_error_ = true;
  }
  AudioDeviceBuffer* buffer = audio_buffer_;
  if (buffer) {
    buffer->SetRecordedBuffer(block, static_cast<uint32_t>(frames));
    buffer->SetDelayData(steering_.playout_delay_ms(), recording_delay_ms_,
                         drift);
    buffer->SetTypingStatus(
        nyx_os::CurrentKeyPressProvider()->KeyPressedSinceLastQuery());
    if (done) {
      const int64_t start = Ticks();
      lock->unlock();
      buffer->DeliverRecordedData();
      lock->lock();
      if (!recording_initialized_)
        return -1;  // the input was closed meanwhile
      *ticks = Ticks() - start;
    }
    if (agc_) {
      // The gain control's wish goes to the volume setter: the mixer call
      // does not belong on the audio thread.
      const uint32_t level = buffer->NewMicLevel();
      if (level != 0) {
        requested_mic_level_ = level;
        volume_request_pending_ = true;
        set_volume_event_->Set();
      }
    }
  }
  return static_cast<int>(frames);
}

int WaveAudioDevice::MeasureClockDrift(uint32_t recorded) {
  uint32_t played = 0;
  if (!playing_ || out_handle_ <= 0 ||
      !nyx_os::CurrentWaveAudioSystem()->Position(out_handle_, &played)) {
    drift_started_ = false;
    return 0;
  }
  int64_t drift = 0;
  if (drift_started_) {
    drift = CounterChange(drift_played_, played) -
            CounterChange(drift_recorded_, recorded);
  }
  drift_played_ = played;
  drift_recorded_ = recorded;
  drift_started_ = true;
  return static_cast<int>(drift);
}

void WaveAudioDevice::ProcessRecording(std::unique_lock<std::mutex>* lock,
                                       int64_t now_ms) {
  if (!recording_) {
    recording_health_.Restart(now_ms);
    cpu_load_ = 0.0f;
    return;
  }
  if (now_ms - last_recording_pass_ms_ <= 4)
    return;
  uint32_t frames = 0;
  int n;
  int64_t ticks = 0;
  while (recording_ && (n = RecordingPass(lock, &ticks)) > 0) {
    frames += static_cast<uint32_t>(n);
    if (ticks > 0 && tick_frequency_ > 0) {
      // An exponential sum of the share of time the engine took; its steady
      // value is the share of each 10 ms block, as a fraction.
      cpu_load_ = static_cast<float>(ticks + tick_accumulator_) /
                      static_cast<float>(tick_frequency_) +
                  cpu_load_ * 0.99f;
      tick_accumulator_ = 0;
    }
  }
  last_recording_pass_ms_ = now_ms;
  recording_health_.Recorded(frames, now_ms);
  if (recording_health_.TakeWarning())
    recording_warning_ = true;
  if (recording_health_.TakeError())
    recording_error_ = true;
}

}  // namespace webrtc
