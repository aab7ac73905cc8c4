/*
 * Wraps a platform audio device and adds one more recording device after the platform's own, fed
 * by the application. While that last index is selected, calls such as InitRecording and
 * StartRecording are answered here; playout calls go to the platform device. Pushed PCM passes
 * through ring_ to a capture thread, which hands 10 ms blocks to the AudioDeviceBuffer, while
 * encoded frames pass through frame_queue_ directly to its transport. Pushes and the capture
 * thread meet under crit_sect_. InitRecording must come before StartRecording, and StopRecording
 * undoes both.
 */
#include "webrtc/modules/audio_device/audio_device_generic_ext.h"

#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"
#include "webrtc/system_wrappers/include/sleep.h"
#include "webrtc/system_wrappers/include/thread_wrapper.h"

// Lines of this layer name the object and the method.
#define EXT_LOG(sev) LOG(sev) << this << ": " << RTC_FUNC << ": "

namespace webrtc {

const char AudioDeviceGenericExt::kDeviceName[] = "fake_audio_device";
const char AudioDeviceGenericExt::kDeviceGuid[] = "fake_audio_device_unique_id";

namespace {

// The format assumed until a push brings another one: 480 frames per 10 ms, or 1920 bytes of
// 16-bit stereo.
constexpr int32_t kDefaultSampleRate = 48000;
constexpr int32_t kDefaultChannels = 2;
// Equal to the maximum reported by MaxMicrophoneVolume, so the external device starts at full
// level.
constexpr uint32_t kDefaultMicrophoneVolume = 255;
// Between passes while the next PCM block is not due yet.
constexpr int kPacingSleepMs = 2;
// How long an idle pass in encoded mode waits for the next frame.
constexpr uint32_t kEncodedWaitMs = 10;

// Names of the capture threads count up over the process's life.
std::atomic<int> g_capture_thread_counter(0);

// Either pointer may be null. Zeroing the whole buffer and copying at most one byte less than its
// size leaves a terminator in every case.
void CopyFixedNames(char* name, char* guid) {
  if (name) {
    memset(name, 0, kAdmMaxDeviceNameSize);
    strncpy(name, AudioDeviceGenericExt::kDeviceName,
            kAdmMaxDeviceNameSize - 1);
  }
  if (guid) {
    memset(guid, 0, kAdmMaxGuidSize);
    strncpy(guid, AudioDeviceGenericExt::kDeviceGuid, kAdmMaxGuidSize - 1);
  }
}

// A pushed format is usable when a 10 ms block of it fits the device
// buffer; anything else is refused before it can size an allocation.
bool FormatIsValid(int32_t sample_rate, int32_t channels) {
  if (sample_rate <= 0 || channels <= 0)
    return false;
  // Computed in 64 bits, as a large channel count would overflow 32. For 48000 Hz stereo this is 2
  // * 480 * 2 = 1920. A rate below 100 divides to 0 and is refused by the lower bound.
  const int64_t block_bytes =
      static_cast<int64_t>(channels) * (sample_rate / 100) * 2;
  return block_bytes > 0 && block_bytes <= kMaxBufferSizeBytes;
}

}  // namespace

// platform_device must not be null, since the body already calls it; a null clock selects the
// real-time clock. With index and count both 0, ExternalSelected is false, so the platform device
// is in use until the devices are counted.
AudioDeviceGenericExt::AudioDeviceGenericExt(
    AudioDeviceGeneric* platform_device,
    Clock* clock)
    : audio_buffer_(nullptr),
      platform_(platform_device),
      ring_(kRingBytes),
      crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      frame_queued_(EventWrapper::Create()),
      clock_(clock ? clock : Clock::GetRealTimeClock()),
      block_bytes_(0),
      block_samples_(0),
      next_due_ms_(0),
      sample_rate_(kDefaultSampleRate),
      channels_(kDefaultChannels),
      microphone_volume_(kDefaultMicrophoneVolume),
      recording_index_(0),
      recording_device_count_(0),
      external_recording_(false),
      external_recording_initialized_(false),
      external_microphone_initialized_(false),
      external_microphone_muted_(false),
      encoded_mode_(false) {
  EXT_LOG(LS_INFO);
  // The cast names the index overload rather than the WindowsDeviceType one. Index 0 matches the
  // initial recording_index_.
  platform_->SetRecordingDevice(static_cast<uint16_t>(0));
}

// The capture thread is stopped before the lock is taken, because its passes need the same lock.
// Only then can the queue be emptied without the thread taking frames from it.
AudioDeviceGenericExt::~AudioDeviceGenericExt() {
  EXT_LOG(LS_INFO);
  StopExternalRecording();
  CriticalSectionScoped lock(crit_sect_.get());
  ClearQueueLocked();
}

std::string AudioDeviceGenericExt::CaptureThreadNameForTesting() const {
  CriticalSectionScoped lock(crit_sect_.get());
  return capture_thread_name_;
}

size_t AudioDeviceGenericExt::QueuedFramesForTesting() const {
  CriticalSectionScoped lock(crit_sect_.get());
  return frame_queue_.size();
}

// The external device is always the last one: with two platform devices the count is 3 and its
// index 2. This works on the cached count, so const methods can call it without asking the
// platform again.
bool AudioDeviceGenericExt::ExternalSelected() const {
  return recording_index_ == recording_device_count_ - 1;
}

// RecordingDevices is called for its side effect of renewing the cached count, since the external
// device's index moves when platform devices come or go.
bool AudioDeviceGenericExt::ExternalSelectedRefreshed() {
  RecordingDevices();
  return ExternalSelected();
}

// The caller holds crit_sect_. The queue holds bare pointers, so the frames must return to the
// pool before the queue is cleared.
void AudioDeviceGenericExt::ClearQueueLocked() {
  for (EncodedAudioFrame* frame : frame_queue_)
    frame_pool_.GiveBack(frame);
  frame_queue_.clear();
}

// The caller holds crit_sect_ and has checked the format. block_samples_ counts frames and
// block_bytes_ covers all channels: 16000 Hz mono gives 160 frames and 320 bytes. The device
// buffer is told at once, so that the next block is read in the new format.
void AudioDeviceGenericExt::SetFormatLocked(int32_t sample_rate,
                                            int32_t channels) {
  sample_rate_ = sample_rate;
  channels_ = channels;
  block_samples_ = static_cast<uint32_t>(sample_rate / 100);
  block_bytes_ = static_cast<uint32_t>(channels) * block_samples_ * 2;
  block_.assign(block_bytes_, 0);
  if (audio_buffer_) {
    audio_buffer_->SetRecordingSampleRate(static_cast<uint32_t>(sample_rate));
    audio_buffer_->SetRecordingChannels(static_cast<uint8_t>(channels));
  }
}

// The platform device gets the same buffer, as either source may feed it. The format falls back to
// 48000 Hz stereo; block_ is not resized here, which is why the capture code compares its size
// with block_bytes_ before use.
void AudioDeviceGenericExt::AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) {
  CriticalSectionScoped lock(crit_sect_.get());
  audio_buffer_ = audio_buffer;
  platform_->AttachAudioBuffer(audio_buffer);
  sample_rate_ = kDefaultSampleRate;
  channels_ = kDefaultChannels;
  block_samples_ = kDefaultSampleRate / 100;
  block_bytes_ = block_samples_ * kDefaultChannels * 2;
}

int32_t AudioDeviceGenericExt::Terminate() {
  EXT_LOG(LS_INFO) << "terminate audio device.";
  return platform_->Terminate();
}

// A negative platform count is taken as 0, so the external device stays available, at index 0,
// when the platform cannot list its own. The count is cached for ExternalSelected.
int16_t AudioDeviceGenericExt::RecordingDevices() {
  const int16_t platform_count = platform_->RecordingDevices();
  const int16_t count =
      static_cast<int16_t>((platform_count < 0 ? 0 : platform_count) + 1);
  recording_device_count_ = count;
  return count;
}

// An index equal to the platform's count names the external device. That count is asked for afresh
// and the cached one left alone. For the external device name is required, while guid may be null.
int32_t AudioDeviceGenericExt::RecordingDeviceName(uint16_t index,
                                                   char* name,
                                                   char* guid) {
  const int16_t platform_count = platform_->RecordingDevices();
  if (index == (platform_count < 0 ? 0 : platform_count)) {
    if (!name)
      return -1;
    CopyFixedNames(name, guid);
    return 0;
  }
  return platform_->RecordingDeviceName(index, name, guid);
}

// Choosing the current device again during recording does nothing; otherwise recording is stopped,
// the new microphone prepared, and recording resumed if it was running.
int32_t AudioDeviceGenericExt::SetRecordingDevice(uint16_t index) {
  // Read before anything is stopped, because the restart at the end depends on it.
  const bool os_recording = platform_->Recording();
  const bool was_recording = external_recording_ || os_recording;
  if (was_recording && index == recording_index_)
    return 0;
  EXT_LOG(LS_INFO) << "set current recording device: _record_index:"
                   << recording_index_ << ",index:" << index
                   << ",ext rec:" << external_recording_.load()
                   << ",os rec:" << os_recording;
  // Stored first, since ExternalSelectedRefreshed judges by this index.
  recording_index_ = index;
  if (!ExternalSelectedRefreshed())
    platform_->SetRecordingDevice(index);
  // Stops both sources, whichever was running. It also clears external_recording_initialized_,
  // without which InitRecording below would return -1.
  StopRecording();
  InitMicrophone();
  if (was_recording) {
    InitRecording();
    StartRecording();
  }
  return 0;
}

int32_t AudioDeviceGenericExt::RecordingIsAvailable(bool& available) {
  if (ExternalSelectedRefreshed()) {
    available = true;
    return 0;
  }
  return platform_->RecordingIsAvailable(available);
}

// Returns -1 while an external recording is initialised or running, even if a platform device is
// now selected. For the external device this sets the format and a flag; the thread is created
// only by StartRecording.
int32_t AudioDeviceGenericExt::InitRecording() {
  const bool external = ExternalSelectedRefreshed();
  EXT_LOG(LS_INFO) << "use external:" << external
                   << ",recording:" << external_recording_.load()
                   << ",recSampleRate:" << sample_rate_.load();
  CriticalSectionScoped lock(crit_sect_.get());
  if (external_recording_ || external_recording_initialized_)
    return -1;
  block_samples_ = static_cast<uint32_t>(sample_rate_ / 100);
  if (!external)
    return platform_->InitRecording();
  // The shared buffer may still carry the platform device's format, so it is set before the first
  // block.
  if (audio_buffer_) {
    audio_buffer_->SetRecordingSampleRate(static_cast<uint32_t>(sample_rate_));
    audio_buffer_->SetRecordingChannels(static_cast<uint8_t>(channels_));
  }
  external_recording_initialized_ = true;
  return 0;
}

bool AudioDeviceGenericExt::RecordingIsInitialized() const {
  if (external_recording_initialized_)
    return true;
  return platform_->RecordingIsInitialized();
}

// For the external device this fails unless InitRecording has succeeded since the last stop.
int32_t AudioDeviceGenericExt::StartRecording() {
  const bool external = ExternalSelectedRefreshed();
  EXT_LOG(LS_INFO) << "start recording, use external:" << external
                   << ",recSampleRate:" << sample_rate_.load();
  if (external)
    return StartExternalRecording();
  return platform_->StartRecording();
}

// Stops both sources regardless of the selection: MixSpeakerWithMicrophone can start the
// platform's recording while the external device is selected.
int32_t AudioDeviceGenericExt::StopRecording() {
  EXT_LOG(LS_INFO) << "stop recording";
  platform_->StopRecording();
  return StopExternalRecording();
}

bool AudioDeviceGenericExt::Recording() const {
  if (ExternalSelected())
    return external_recording_;
  return platform_->Recording();
}

// For the external device the request is accepted and dropped, and AGC reports true whatever was
// asked.
int32_t AudioDeviceGenericExt::SetAGC(bool enable) {
  if (ExternalSelectedRefreshed())
    return 0;
  return platform_->SetAGC(enable);
}

bool AudioDeviceGenericExt::AGC() const {
  if (ExternalSelected())
    return true;
  return platform_->AGC();
}

// The external microphone needs only a flag. The platform's is initialised only if it is not
// already, so repeated calls do no harm to a running device.
int32_t AudioDeviceGenericExt::InitMicrophone() {
  if (ExternalSelectedRefreshed()) {
    if (external_microphone_initialized_)
      return 0;
    EXT_LOG(LS_INFO) << "use external, _recIsInitialized:"
                     << external_recording_initialized_.load()
                     << ",rcEncode:" << encoded_mode_.load();
    external_microphone_initialized_ = true;
    return 0;
  }
  if (!platform_->MicrophoneIsInitialized()) {
    EXT_LOG(LS_INFO) << "use platform, _recIsInitialized:"
                     << external_recording_initialized_.load()
                     << ",rcEncode:" << encoded_mode_.load();
    return platform_->InitMicrophone();
  }
  return 0;
}

bool AudioDeviceGenericExt::MicrophoneIsInitialized() const {
  if (ExternalSelected())
    return external_microphone_initialized_;
  return platform_->MicrophoneIsInitialized();
}

// The external device reports its volume as not available, yet SetMicrophoneVolume still stores a
// value that MicrophoneVolume returns.
int32_t AudioDeviceGenericExt::MicrophoneVolumeIsAvailable(bool& available) {
  if (ExternalSelectedRefreshed()) {
    available = false;
    return 0;
  }
  return platform_->MicrophoneVolumeIsAvailable(available);
}

int32_t AudioDeviceGenericExt::SetMicrophoneVolume(uint32_t volume) {
  if (ExternalSelectedRefreshed()) {
    microphone_volume_ = volume;
    return 0;
  }
  return platform_->SetMicrophoneVolume(volume);
}

int32_t AudioDeviceGenericExt::MicrophoneVolume(uint32_t& volume) const {
  if (ExternalSelected()) {
    volume = microphone_volume_;
    return 0;
  }
  return platform_->MicrophoneVolume(volume);
}

// The external device has a fixed scale: 0 to 255 in steps of 1.
int32_t AudioDeviceGenericExt::MaxMicrophoneVolume(uint32_t& max_volume) const {
  if (ExternalSelected()) {
    max_volume = 255;
    return 0;
  }
  return platform_->MaxMicrophoneVolume(max_volume);
}

int32_t AudioDeviceGenericExt::MinMicrophoneVolume(uint32_t& min_volume) const {
  if (ExternalSelected()) {
    min_volume = 0;
    return 0;
  }
  return platform_->MinMicrophoneVolume(min_volume);
}

int32_t AudioDeviceGenericExt::MicrophoneVolumeStepSize(
    uint16_t& step_size) const {
  if (ExternalSelected()) {
    step_size = 1;
    return 0;
  }
  return platform_->MicrophoneVolumeStepSize(step_size);
}

int32_t AudioDeviceGenericExt::MicrophoneMuteIsAvailable(bool& available) {
  if (ExternalSelectedRefreshed()) {
    available = true;
    return 0;
  }
  return platform_->MicrophoneMuteIsAvailable(available);
}

// Kept as a flag for the external device; the platform's microphone is not touched.
int32_t AudioDeviceGenericExt::SetMicrophoneMute(bool enable) {
  if (ExternalSelectedRefreshed()) {
    external_microphone_muted_ = enable;
    return 0;
  }
  return platform_->SetMicrophoneMute(enable);
}

int32_t AudioDeviceGenericExt::MicrophoneMute(bool& enabled) const {
  if (ExternalSelected()) {
    enabled = external_microphone_muted_;
    return 0;
  }
  return platform_->MicrophoneMute(enabled);
}

// Boost belongs to the platform device whatever is selected. A failed query and a negative answer
// both give -1.
int32_t AudioDeviceGenericExt::SetMicrophoneBoost(bool enable) {
  bool available = false;
  if (MicrophoneBoostIsAvailable(available) == -1 || !available)
    return -1;
  return platform_->SetMicrophoneBoost(enable);
}

int32_t AudioDeviceGenericExt::StereoRecordingIsAvailable(bool& available) {
  if (ExternalSelectedRefreshed()) {
    available = true;
    return 0;
  }
  return platform_->StereoRecordingIsAvailable(available);
}

// The external channel count comes with each push, so the setting is accepted without effect, and
// StereoRecording reports true even when mono is pushed.
int32_t AudioDeviceGenericExt::SetStereoRecording(bool enable) {
  if (ExternalSelectedRefreshed())
    return 0;
  return platform_->SetStereoRecording(enable);
}

int32_t AudioDeviceGenericExt::StereoRecording(bool& enabled) const {
  if (ExternalSelected()) {
    enabled = true;
    return 0;
  }
  return platform_->StereoRecording(enabled);
}

// No device latency is counted for pushed sound, so the external delay is 0.
int32_t AudioDeviceGenericExt::RecordingDelay(uint16_t& delay_ms) const {
  if (ExternalSelected()) {
    delay_ms = 0;
    return 0;
  }
  return platform_->RecordingDelay(delay_ms);
}

// The external rate also arrives with each push and changes through SetFormatLocked, so a rate set
// here is ignored.
int32_t AudioDeviceGenericExt::SetRecordingSampleRate(
    const uint32_t samples_per_sec) {
  if (ExternalSelectedRefreshed())
    return 0;
  return platform_->SetRecordingSampleRate(samples_per_sec);
}

int32_t AudioDeviceGenericExt::ResetAudioDevice() {
  if (ExternalSelectedRefreshed())
    return 0;
  return platform_->ResetAudioDevice();
}

int32_t AudioDeviceGenericExt::CurrentRecordingDeviceName(char* name,
                                                          char* guid) {
  if (ExternalSelectedRefreshed()) {
    CopyFixedNames(name, guid);
    return 0;
  }
  return platform_->CurrentRecordingDeviceName(name, guid);
}

// Returns -1 without a prior InitRecording and 0 if already running. The lock is held until the
// thread is set up, so its first pass cannot enter the locked part earlier.
int32_t AudioDeviceGenericExt::StartExternalRecording() {
  if (!external_recording_initialized_)
    return -1;
  if (external_recording_)
    return 0;
  EXT_LOG(LS_INFO) << "start external recording";
  CriticalSectionScoped lock(crit_sect_.get());
  // The format may have changed since the last start, and a stop leaves block_ empty, so both
  // sizes are settled before the thread runs.
  block_bytes_ = static_cast<uint32_t>(channels_) * block_samples_ * 2;
  if (block_.size() != block_bytes_)
    block_.assign(block_bytes_, 0);
  capture_thread_name_ = "webrtc_audio_module_capture_thread" +
                         std::to_string(++g_capture_thread_counter);
  capture_thread_.reset(ThreadWrapper::CreateThread(
      CaptureThreadFunc, this, capture_thread_name_.c_str()));
  // Zero tells the first pass to begin its pacing at the current time instead of a due time from
  // an earlier recording.
  next_due_ms_ = 0;
  // Must be set before the thread starts: a pass that finds it false returns false, which ends the
  // thread.
  external_recording_ = true;
  // On failure the running flag is taken back, but the initialised one stays, so StartRecording
  // can be tried again without InitRecording.
  if (!capture_thread_->Start()) {
    capture_thread_.reset();
    external_recording_ = false;
    block_.clear();
    return -1;
  }
  // Raising the priority needs a right the process may lack; the thread
  // runs at its normal priority then.
  capture_thread_->SetPriority(kRealtimePriority);
  return 0;
}

int32_t AudioDeviceGenericExt::StopExternalRecording() {
  if (!external_recording_) {
    // An initialised but never started external recording is undone too,
    // so that the next InitRecording succeeds.
    external_recording_initialized_ = false;
    return 0;
  }
  EXT_LOG(LS_INFO) << "stop external recording";
  // The thread is moved out under the lock but stopped outside it: a pass waiting for crit_sect_
  // could never finish if this method held it during Stop.
  std::unique_ptr<ThreadWrapper> thread;
  {
    CriticalSectionScoped lock(crit_sect_.get());
    external_recording_ = false;
    external_recording_initialized_ = false;
    encoded_mode_ = false;
    thread = std::move(capture_thread_);
  }
  // Wakes a pass that is waiting for an encoded frame, so that stopping need not sit out the 10
  // ms.
  frame_queued_->Set();
  if (thread)
    thread->Stop();
  // block_ is released only now, after the thread that reads into it has ended.
  CriticalSectionScoped lock(crit_sect_.get());
  block_.clear();
  return 0;
}

// Accepts sound in pieces of any size; the capture thread cuts it into 10 ms blocks. Fails unless
// the external device is selected and recording and a buffer is attached.
int32_t AudioDeviceGenericExt::InputExternalAudio(int32_t sample_rate,
                                                  int32_t channels,
                                                  const uint8_t* data,
                                                  uint32_t size_in_bytes) {
  CriticalSectionScoped lock(crit_sect_.get());
  // The latest push decides the mode, and it does so before the checks, so even a refused push
  // switches back to PCM.
  encoded_mode_ = false;
  if (!ExternalSelected() || !audio_buffer_ || !external_recording_)
    return -1;
  if (!FormatIsValid(sample_rate, channels) || (!data && size_in_bytes > 0))
    return -1;
  if (sample_rate != sample_rate_ || channels != channels_) {
    SetFormatLocked(sample_rate, channels);
    // Audio of the old format must not be played as the new one.
    ring_.Clear();
  }
  // Takes only as much as fits. The rest is lost, which shows in the verbose log but not in the
  // result, which stays 0.
  const size_t written = ring_.Write(data, size_in_bytes);
  if (written < size_in_bytes) {
    LOG(LS_VERBOSE) << this << ": " << RTC_FUNC << ": "
                    << "input buffer full. size=" << size_in_bytes
                    << ", samplerate=" << sample_rate
                    << ",channels=" << channels;
  }
  return 0;
}

// Queues one encoded frame for the capture thread. The same format limit applies as for PCM,
// although the payload itself is not in that format.
int32_t AudioDeviceGenericExt::InputExternalEncodedAudio(
    uint32_t /*timestamp*/,
    int32_t payload_type,
    int32_t sample_rate,
    int32_t samples_per_channel,
    int32_t channels,
    const uint8_t* data,
    uint32_t length) {
  {
    CriticalSectionScoped lock(crit_sect_.get());
    encoded_mode_ = true;
    if (!ExternalSelected() || !audio_buffer_ || !external_recording_)
      return -1;
    if (!FormatIsValid(sample_rate, channels) || (!data && length > 0))
      return -1;
    if (sample_rate != sample_rate_ || channels != channels_)
      SetFormatLocked(sample_rate, channels);
    // Frames are recycled through the pool, and the payload is copied, so the caller may reuse its
    // memory after the return.
    EncodedAudioFrame* frame = frame_pool_.Take();
    frame->data.assign(data, data + length);
    frame->length = length;
    frame->samples_per_channel = samples_per_channel;
    frame->sample_rate = sample_rate;
    frame->channels = channels;
    frame->payload_type = payload_type;
    frame_queue_.push_back(frame);
    // Bounds the queue when frames arrive faster than they are sent: the oldest are given up and
    // the newest kept.
    while (frame_queue_.size() > kMaxQueuedFrames) {
      frame_pool_.GiveBack(frame_queue_.front());
      frame_queue_.pop_front();
    }
  }
  // Signalled after the lock is released, so the woken thread does not run straight into it.
  frame_queued_->Set();
  return 0;
}

// The platform's recording is started even if the external device is selected, in which case the
// answer is still false. The caller's include_microphone is ignored: the platform's actual
// recording state, read after the start attempt, is passed instead.
bool AudioDeviceGenericExt::MixSpeakerWithMicrophone(
    bool enable,
    bool /*include_microphone*/) {
  if (enable && !platform_->Recording()) {
    platform_->InitRecording();
    platform_->StartRecording();
  }
  if (ExternalSelectedRefreshed())
    return false;
  return platform_->MixSpeakerWithMicrophone(enable, platform_->Recording());
}

// Turns the thread's plain function call into a method call; context is the this pointer given to
// CreateThread.
bool AudioDeviceGenericExt::CaptureThreadFunc(void* context) {
  return static_cast<AudioDeviceGenericExt*>(context)->ExternalCaptureProcess();
}

// One pass of the capture thread: true asks for another pass, false ends the loop. Each path
// leaves crit_sect_ before it waits, sleeps or delivers, so the application's pushes are not held
// up meanwhile.
bool AudioDeviceGenericExt::ExternalCaptureProcess() {
  if (!external_recording_)
    return false;
  const int64_t now = clock_->TimeInMilliseconds();
  crit_sect_->Enter();
  // Encoded frames go out as the application pushes them: they are paced
  // by their pushes, not by the 10 ms blocks of sound. Checked first, so
  // that a frame pushed just after a block of sound is not held back until
  // the next block is due.
  if (encoded_mode_) {
    EncodedAudioFrame* frame = nullptr;
    if (!frame_queue_.empty()) {
      frame = frame_queue_.front();
      frame_queue_.pop_front();
    }
    // Copied under the lock, because it is used after Leave.
    AudioDeviceBuffer* buffer = audio_buffer_;
    crit_sect_->Leave();
    if (!frame) {
      // Nothing queued: wait for the next push rather than spin.
      frame_queued_->Wait(kEncodedWaitMs);
      return true;
    }
    AudioTransport* transport = buffer ? buffer->CurrentTransport() : nullptr;
    if (transport) {
      transport->DeliverEncodedData(
          frame->data.data(), frame->length, frame->payload_type,
          frame->sample_rate, frame->channels, frame->samples_per_channel);
    }
    // Done with or without a transport: a frame nobody can receive is dropped, but still goes back
    // to the pool.
    frame_pool_.GiveBack(frame);
    return true;
  }

  if (next_due_ms_ == 0)
    next_due_ms_ = now;
  if (now < next_due_ms_) {
    crit_sect_->Leave();
    SleepMs(kPacingSleepMs);
    return true;
  }
  // Advances from the due time, not from now, so delays do not add up: a block due at 1000 and
  // sent at 1007 is followed by one due at 1010. After a longer stall the overdue blocks go out
  // without sleeping in between.
  next_due_ms_ += 10;
  AudioDeviceBuffer* buffer = audio_buffer_;
  // AttachAudioBuffer may have changed the block size since the last pass, and Read must not run
  // past the end.
  if (block_.size() != block_bytes_)
    block_.assign(block_bytes_, 0);
  const size_t read = ring_.Read(block_.data(), block_bytes_);
  if (read < block_bytes_) {
    // The application fell behind: a silent block keeps the 100 blocks a
    // second the engine expects; the partial audio is dropped.
    memset(block_.data(), 0, block_bytes_);
  }
  if (buffer) {
    // The buffer is shared with the platform device and can be replaced, so its format may differ
    // from the pushed one. Without this check the block would be read at the wrong rate or channel
    // count.
    if (buffer->RecordingSampleRate() !=
            static_cast<uint32_t>(sample_rate_.load()) ||
        buffer->RecordingChannels() != channels_) {
      buffer->SetRecordingSampleRate(
          static_cast<uint32_t>(sample_rate_.load()));
      buffer->SetRecordingChannels(static_cast<uint8_t>(channels_.load()));
    }
    buffer->SetRecordedBuffer(block_.data(), block_samples_);
  }
  crit_sect_->Leave();
  // Delivery runs the transport's code, so it happens after the lock is released.
  if (buffer)
    buffer->DeliverRecordedData();
  return true;
}

// From here down, calls go to the platform device whichever recording device is selected.
int32_t AudioDeviceGenericExt::ActiveAudioLayer(AudioLayer& audio_layer) const {
  return platform_->ActiveAudioLayer(audio_layer);
}

int32_t AudioDeviceGenericExt::Init() {
  return platform_->Init();
}

bool AudioDeviceGenericExt::Initialized() const {
  return platform_->Initialized();
}

int16_t AudioDeviceGenericExt::PlayoutDevices() {
  return platform_->PlayoutDevices();
}

int32_t AudioDeviceGenericExt::PlayoutDeviceName(uint16_t index,
                                                 char* name,
                                                 char* guid) {
  return platform_->PlayoutDeviceName(index, name, guid);
}

int32_t AudioDeviceGenericExt::SetPlayoutDevice(WindowsDeviceType device) {
  return platform_->SetPlayoutDevice(device);
}

int32_t AudioDeviceGenericExt::SetPlayoutDevice(uint16_t index) {
  return platform_->SetPlayoutDevice(index);
}

// Leaves recording_index_ alone, so a choice by role does not change whether the external device
// counts as selected.
int32_t AudioDeviceGenericExt::SetRecordingDevice(WindowsDeviceType device) {
  return platform_->SetRecordingDevice(device);
}

int32_t AudioDeviceGenericExt::PlayoutIsAvailable(bool& available) {
  return platform_->PlayoutIsAvailable(available);
}

int32_t AudioDeviceGenericExt::InitPlayout() {
  return platform_->InitPlayout();
}

bool AudioDeviceGenericExt::PlayoutIsInitialized() const {
  return platform_->PlayoutIsInitialized();
}

int32_t AudioDeviceGenericExt::StartPlayout() {
  return platform_->StartPlayout();
}

int32_t AudioDeviceGenericExt::StopPlayout() {
  return platform_->StopPlayout();
}

bool AudioDeviceGenericExt::Playing() const {
  return platform_->Playing();
}

int32_t AudioDeviceGenericExt::SetWaveOutVolume(uint16_t volume_left,
                                                uint16_t volume_right) {
  return platform_->SetWaveOutVolume(volume_left, volume_right);
}

int32_t AudioDeviceGenericExt::WaveOutVolume(uint16_t& volume_left,
                                             uint16_t& volume_right) const {
  return platform_->WaveOutVolume(volume_left, volume_right);
}

int32_t AudioDeviceGenericExt::InitSpeaker() {
  return platform_->InitSpeaker();
}

bool AudioDeviceGenericExt::SpeakerIsInitialized() const {
  return platform_->SpeakerIsInitialized();
}

int32_t AudioDeviceGenericExt::SpeakerVolumeIsAvailable(bool& available) {
  return platform_->SpeakerVolumeIsAvailable(available);
}

int32_t AudioDeviceGenericExt::SetSpeakerVolume(uint32_t volume) {
  return platform_->SetSpeakerVolume(volume);
}

int32_t AudioDeviceGenericExt::SpeakerVolume(uint32_t& volume) const {
  return platform_->SpeakerVolume(volume);
}

int32_t AudioDeviceGenericExt::MaxSpeakerVolume(uint32_t& max_volume) const {
  return platform_->MaxSpeakerVolume(max_volume);
}

int32_t AudioDeviceGenericExt::MinSpeakerVolume(uint32_t& min_volume) const {
  return platform_->MinSpeakerVolume(min_volume);
}

int32_t AudioDeviceGenericExt::SpeakerVolumeStepSize(
    uint16_t& step_size) const {
  return platform_->SpeakerVolumeStepSize(step_size);
}

int32_t AudioDeviceGenericExt::SpeakerMuteIsAvailable(bool& available) {
  return platform_->SpeakerMuteIsAvailable(available);
}

int32_t AudioDeviceGenericExt::SetSpeakerMute(bool enable) {
  return platform_->SetSpeakerMute(enable);
}

int32_t AudioDeviceGenericExt::SpeakerMute(bool& enabled) const {
  return platform_->SpeakerMute(enabled);
}

// SetMicrophoneBoost relies on this answer before it passes a request on.
int32_t AudioDeviceGenericExt::MicrophoneBoostIsAvailable(bool& available) {
  return platform_->MicrophoneBoostIsAvailable(available);
}

int32_t AudioDeviceGenericExt::MicrophoneBoost(bool& enabled) const {
  return platform_->MicrophoneBoost(enabled);
}

int32_t AudioDeviceGenericExt::StereoPlayoutIsAvailable(bool& available) {
  return platform_->StereoPlayoutIsAvailable(available);
}

int32_t AudioDeviceGenericExt::SetStereoPlayout(bool enable) {
  return platform_->SetStereoPlayout(enable);
}

int32_t AudioDeviceGenericExt::StereoPlayout(bool& enabled) const {
  return platform_->StereoPlayout(enabled);
}

int32_t AudioDeviceGenericExt::SetPlayoutBuffer(const BufferType type,
                                                uint16_t size_ms) {
  return platform_->SetPlayoutBuffer(type, size_ms);
}

int32_t AudioDeviceGenericExt::PlayoutBuffer(BufferType& type,
                                             uint16_t& size_ms) const {
  return platform_->PlayoutBuffer(type, size_ms);
}

int32_t AudioDeviceGenericExt::PlayoutDelay(uint16_t& delay_ms) const {
  return platform_->PlayoutDelay(delay_ms);
}

int32_t AudioDeviceGenericExt::CpuLoad(uint16_t& load) const {
  return platform_->CpuLoad(load);
}

// Unlike the recording rate, this always reaches the platform, as playout has no external source.
int32_t AudioDeviceGenericExt::SetPlayoutSampleRate(
    const uint32_t samples_per_sec) {
  return platform_->SetPlayoutSampleRate(samples_per_sec);
}

int32_t AudioDeviceGenericExt::SetLoudspeakerStatus(bool enable) {
  return platform_->SetLoudspeakerStatus(enable);
}

int32_t AudioDeviceGenericExt::GetLoudspeakerStatus(bool& enable) const {
  return platform_->GetLoudspeakerStatus(enable);
}

// The four values are passed on as they are, without any check here.
int32_t AudioDeviceGenericExt::DeviceControl(uint32_t a0,
                                             uint32_t a1,
                                             uint32_t a2,
                                             uint32_t a3) {
  return platform_->DeviceControl(a0, a1, a2, a3);
}

// The built-in processing calls describe the platform device even while the external one is
// selected. A platform device that keeps the defaults answers false or -1.
bool AudioDeviceGenericExt::BuiltInAecIsAvailable() const {
  return platform_->BuiltInAecIsAvailable();
}

bool AudioDeviceGenericExt::BuiltInAgcIsAvailable() const {
  return platform_->BuiltInAgcIsAvailable();
}

bool AudioDeviceGenericExt::BuiltInNsIsAvailable() const {
  return platform_->BuiltInNsIsAvailable();
}

int32_t AudioDeviceGenericExt::EnableBuiltInAec(bool enable) {
  return platform_->EnableBuiltInAec(enable);
}

int32_t AudioDeviceGenericExt::EnableBuiltInAgc(bool enable) {
  return platform_->EnableBuiltInAgc(enable);
}

int32_t AudioDeviceGenericExt::EnableBuiltInNs(bool enable) {
  return platform_->EnableBuiltInNs(enable);
}

bool AudioDeviceGenericExt::BuiltInAecIsEnabled() const {
  return platform_->BuiltInAecIsEnabled();
}

int32_t AudioDeviceGenericExt::ReservedBuiltIn1() {
  return platform_->ReservedBuiltIn1();
}

int32_t AudioDeviceGenericExt::ReservedBuiltIn2() {
  return platform_->ReservedBuiltIn2();
}

// These flags cover the platform device only; trouble in the external capture, such as a full
// ring, does not show in them.
bool AudioDeviceGenericExt::PlayoutWarning() const {
  return platform_->PlayoutWarning();
}

bool AudioDeviceGenericExt::PlayoutError() const {
  return platform_->PlayoutError();
}

bool AudioDeviceGenericExt::RecordingWarning() const {
  return platform_->RecordingWarning();
}

bool AudioDeviceGenericExt::RecordingError() const {
  return platform_->RecordingError();
}

void AudioDeviceGenericExt::ClearPlayoutWarning() {
  return platform_->ClearPlayoutWarning();
}

void AudioDeviceGenericExt::ClearPlayoutError() {
  return platform_->ClearPlayoutError();
}

void AudioDeviceGenericExt::ClearRecordingWarning() {
  return platform_->ClearRecordingWarning();
}

void AudioDeviceGenericExt::ClearRecordingError() {
  return platform_->ClearRecordingError();
}

}  // namespace webrtc
