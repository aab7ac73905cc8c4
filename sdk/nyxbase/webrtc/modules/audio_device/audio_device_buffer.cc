/*
 * Carries audio blocks between a device's threads and the registered transport, in both
 * directions. For capture the device sets the format, stores a block with SetRecordedBuffer,
 * reports delays and mic level, and calls DeliverRecordedData, which scales the block and passes
 * it on. For playout RequestPlayoutData has the transport fill play_buffer_, and GetPlayoutData
 * then copies it out scaled. One lock guards the format, sizes and dump files, a second the
 * transport pointer and the calls into it; the two are never held together.
 */
#include "webrtc/modules/audio_device/audio_device_buffer.h"

#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_device/audio_device_options.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/file_wrapper.h"

namespace webrtc {

namespace {

// One warning per this many delay reports at most; the counter starts full
// so the first excessive report is logged at once.
constexpr int kHighDelayReportInterval = 500;
// Compared with the sum of both delays: 200 ms render plus 100 ms capture stays quiet, 200 plus
// 101 is logged.
constexpr int kHighDelayThresholdMs = 300;

}  // namespace

AudioDeviceBuffer::AudioDeviceBuffer()
    : crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      crit_sect_cb_(CriticalSectionWrapper::CreateCriticalSection()),
      ptr_cb_audio_transport_(nullptr),
      id_(-1),
      rec_sample_rate_(0),
      play_sample_rate_(0),
      rec_channels_(0),
      play_channels_(0),
      rec_channel_(AudioDeviceModule::kChannelBoth),
      rec_bytes_per_sample_(0),
      play_bytes_per_sample_(0),
      rec_samples_(0),
      rec_size_(0),
      play_samples_(0),
      play_size_(0),
      rec_file_(FileWrapper::Create()),
      play_file_(FileWrapper::Create()),
      current_mic_level_(0),
      new_mic_level_(0),
      typing_status_(false),
      play_delay_ms_(0),
      rec_delay_ms_(0),
      clock_drift_(0),
      high_delay_counter_(kHighDelayReportInterval) {
  memset(rec_buffer_, 0, sizeof(rec_buffer_));
  // Until a transport is registered, RequestPlayoutData sets the block size without touching this
  // buffer, so GetPlayoutData hands out these zeros as silence.
  memset(play_buffer_, 0, sizeof(play_buffer_));
}

AudioDeviceBuffer::~AudioDeviceBuffer() {
  CriticalSectionScoped lock(crit_sect_.get());
  rec_file_->Flush();
  rec_file_->CloseFile();
  play_file_->Flush();
  play_file_->CloseFile();
}

void AudioDeviceBuffer::SetId(int32_t id) {
  id_ = id;
}

int32_t AudioDeviceBuffer::RegisterAudioCallback(
    AudioTransport* audio_callback) {
  // DeliverRecordedData and RequestPlayoutData hold this lock while they call the transport.
  // Passing null therefore waits for a call running on another thread, and afterwards the old
  // transport is no longer used.
  CriticalSectionScoped lock(crit_sect_cb_.get());
  ptr_cb_audio_transport_ = audio_callback;
  return 0;
}

AudioTransport* AudioDeviceBuffer::CurrentTransport() {
  CriticalSectionScoped lock(crit_sect_cb_.get());
  // A snapshot: the lock ends with the return and does not keep the transport registered.
  return ptr_cb_audio_transport_;
}

int32_t AudioDeviceBuffer::SetRecordingSampleRate(uint32_t fsHz) {
  CriticalSectionScoped lock(crit_sect_.get());
  rec_sample_rate_ = fsHz;
  return 0;
}

int32_t AudioDeviceBuffer::SetPlayoutSampleRate(uint32_t fsHz) {
  CriticalSectionScoped lock(crit_sect_.get());
  play_sample_rate_ = fsHz;
  return 0;
}

// Rates and channel counts are atomics, so these getters need not wait for a block copy that holds
// crit_sect_.
uint32_t AudioDeviceBuffer::RecordingSampleRate() const {
  return rec_sample_rate_;
}

uint32_t AudioDeviceBuffer::PlayoutSampleRate() const {
  return play_sample_rate_;
}

uint8_t AudioDeviceBuffer::RecordingChannels() const {
  return rec_channels_;
}

uint8_t AudioDeviceBuffer::PlayoutChannels() const {
  return play_channels_;
}

int32_t AudioDeviceBuffer::SetRecordingChannels(uint8_t channels) {
  CriticalSectionScoped lock(crit_sect_.get());
  rec_channels_ = channels;
  // A sample here spans the channels, 16 bits for each, so stereo takes 4 bytes. This overwrites
  // what SetRecordingChannel stored, so pick a single side after setting the count.
  rec_bytes_per_sample_ = 2 * channels;
  return 0;
}

int32_t AudioDeviceBuffer::SetPlayoutChannels(uint8_t channels) {
  CriticalSectionScoped lock(crit_sect_.get());
  play_channels_ = channels;
  play_bytes_per_sample_ = 2 * channels;
  return 0;
}

int32_t AudioDeviceBuffer::SetRecordingChannel(
    AudioDeviceModule::ChannelType channel) {
  CriticalSectionScoped lock(crit_sect_.get());
  if (rec_channels_ == 1)
    return -1;
  rec_channel_ = channel;
  // One side of a stereo frame is a single 16-bit value, hence 2 bytes instead of 4.
  // SetRecordedBuffer sizes its block from this.
  rec_bytes_per_sample_ = channel == AudioDeviceModule::kChannelBoth ? 4 : 2;
  return 0;
}

int32_t AudioDeviceBuffer::RecordingChannel(
    AudioDeviceModule::ChannelType* channel) const {
  CriticalSectionScoped lock(crit_sect_.get());
  *channel = rec_channel_;
  return 0;
}

int32_t AudioDeviceBuffer::SetCurrentMicLevel(uint32_t level) {
  current_mic_level_ = level;
  return 0;
}

uint32_t AudioDeviceBuffer::NewMicLevel() const {
  return new_mic_level_;
}

int32_t AudioDeviceBuffer::SetTypingStatus(bool typing_status) {
  typing_status_ = typing_status;
  return 0;
}

int32_t AudioDeviceBuffer::StartInputFileRecording(const char* file_name_utf8) {
  CriticalSectionScoped lock(crit_sect_.get());
  // Closing first lets a running dump switch to a new name.
  rec_file_->Flush();
  rec_file_->CloseFile();
  return rec_file_->OpenFile(file_name_utf8, false, false, false);
}

int32_t AudioDeviceBuffer::StopInputFileRecording() {
  CriticalSectionScoped lock(crit_sect_.get());
  rec_file_->Flush();
  rec_file_->CloseFile();
  return 0;
}

int32_t AudioDeviceBuffer::StartOutputFileRecording(
    const char* file_name_utf8) {
  CriticalSectionScoped lock(crit_sect_.get());
  play_file_->Flush();
  play_file_->CloseFile();
  return play_file_->OpenFile(file_name_utf8, false, false, false);
}

int32_t AudioDeviceBuffer::StopOutputFileRecording() {
  CriticalSectionScoped lock(crit_sect_.get());
  play_file_->Flush();
  play_file_->CloseFile();
  return 0;
}

int32_t AudioDeviceBuffer::SetRecordedBuffer(const void* audio_buffer,
                                             uint32_t n_samples) {
  CriticalSectionScoped lock(crit_sect_.get());
  // Zero until a channel count is set; without one the block has no size.
  if (rec_bytes_per_sample_ == 0)
    return -1;
  // Widened to 64 bits before multiplying, so a huge count cannot wrap past the limit check:
  // 0x40000000 samples of 4 bytes would come out as 0 in 32 bits.
  const uint64_t size =
      static_cast<uint64_t>(n_samples) * rec_bytes_per_sample_;
  if (size > kMaxBufferSizeBytes) {
    // The devices deliver after every hand-over; what was refused must
    // leave nothing behind for that delivery.
    rec_samples_ = 0;
    rec_size_ = 0;
    return -1;
  }
  rec_samples_ = n_samples;
  rec_size_ = static_cast<uint32_t>(size);

  if (rec_channel_ == AudioDeviceModule::kChannelBoth) {
    memcpy(rec_buffer_, audio_buffer, rec_size_);
  } else {
    // The device delivers interleaved stereo; keep one side of each frame.
    const int16_t* src = static_cast<const int16_t*>(audio_buffer);
    int16_t* dst = reinterpret_cast<int16_t*>(rec_buffer_);
    // With 480 stereo frames the right side is src[1], src[3] and so on up to src[959], filling
    // 960 bytes.
    const int offset = rec_channel_ == AudioDeviceModule::kChannelRight ? 1 : 0;
    for (uint32_t i = 0; i < n_samples; ++i)
      dst[i] = src[2 * i + offset];
  }

  // Written before DeliverRecordedData applies the gain, so the dump holds the capture at its
  // original level, already reduced to the chosen side.
  if (rec_file_->Open())
    rec_file_->Write(rec_buffer_, rec_size_);
  return 0;
}

void AudioDeviceBuffer::SetDelayData(int play_delay_ms,
                                     int rec_delay_ms,
                                     int clock_drift) {
  // After a warning the next 500 reports just count up, whatever their delay. Low reports then
  // leave the counter full, so the next high one is logged at once.
  if (high_delay_counter_ < kHighDelayReportInterval) {
    ++high_delay_counter_;
  } else if (play_delay_ms + rec_delay_ms > kHighDelayThresholdMs) {
    high_delay_counter_ = 0;
    LOG(LS_WARNING) << "High audio device delay reported (render="
                    << play_delay_ms << " ms, capture=" << rec_delay_ms
                    << " ms)";
  }
  play_delay_ms_ = play_delay_ms;
  rec_delay_ms_ = rec_delay_ms;
  clock_drift_ = clock_drift;
}

int32_t AudioDeviceBuffer::DeliverRecordedData() {
  // The format may change from another thread (a fed device taking a new
  // rate or channel count) while the device thread delivers: take the
  // block's description as it stands under the format lock, then deliver
  // under the callback lock alone.
  uint32_t sample_rate, samples, bytes_per_sample, size;
  uint8_t channels;
  {
    CriticalSectionScoped lock(crit_sect_.get());
    sample_rate = rec_sample_rate_;
    samples = rec_samples_;
    bytes_per_sample = rec_bytes_per_sample_;
    size = rec_size_;
    channels = rec_channels_;
  }
  CriticalSectionScoped lock(crit_sect_cb_.get());
  // Also catches a block refused by SetRecordedBuffer, which left its sample count at 0.
  if (sample_rate == 0 || samples == 0 || bytes_per_sample == 0 ||
      channels == 0) {
    return -1;
  }
  if (!ptr_cb_audio_transport_)
    return 0;

  // Scales rec_buffer_ in place; size / 2 turns bytes into 16-bit values. A second delivery of the
  // same block would scale it again, so store a fresh block before each call.
  ApplyGain(reinterpret_cast<int16_t*>(rec_buffer_), size / 2,
            g_record_scale.load());

  uint32_t new_mic_level = 0;
  const uint32_t total_delay_ms =
      static_cast<uint32_t>(play_delay_ms_ + rec_delay_ms_);
  const int32_t res = ptr_cb_audio_transport_->OnRecordedData(
      rec_buffer_, samples, static_cast<uint8_t>(bytes_per_sample), channels,
      sample_rate, total_delay_ms, clock_drift_, current_mic_level_,
      typing_status_, new_mic_level);
  // On -1 NewMicLevel keeps reporting the previous suggestion; the caller gets 0 either way.
  if (res != -1)
    new_mic_level_ = new_mic_level;
  return 0;
}

int32_t AudioDeviceBuffer::RequestPlayoutData(uint32_t n_samples) {
  uint32_t play_sample_rate = 0;
  uint8_t play_channels = 0;
  uint32_t play_bytes_per_sample = 0;
  {
    CriticalSectionScoped lock(crit_sect_.get());
    if (play_bytes_per_sample_ == 0 || play_channels_ == 0 ||
        play_sample_rate_ == 0) {
      return -1;
    }
    const uint64_t size =
        static_cast<uint64_t>(n_samples) * play_bytes_per_sample_;
    if (size > kMaxBufferSizeBytes)
      return -1;
    // Kept for GetPlayoutData, which runs as a separate call and takes its byte count from here.
    play_samples_ = n_samples;
    play_size_ = static_cast<uint32_t>(size);
    play_sample_rate = play_sample_rate_;
    play_channels = play_channels_;
    play_bytes_per_sample = play_bytes_per_sample_;
  }

  // The same lock as in DeliverRecordedData, so this object never has a capture and a playout call
  // in the transport at once.
  CriticalSectionScoped lock(crit_sect_cb_.get());
  if (!ptr_cb_audio_transport_)
    return 0;
  uint32_t n_samples_out = 0;
  int64_t elapsed_time_ms = -1;
  int64_t ntp_time_ms = -1;
  ptr_cb_audio_transport_->OnPlayoutDataNeeded(
      n_samples, static_cast<uint8_t>(play_bytes_per_sample), play_channels,
      play_sample_rate, play_buffer_, n_samples_out, &elapsed_time_ms,
      &ntp_time_ms);
  // A short delivery would otherwise repeat the tail of the previous block.
  if (n_samples_out < n_samples) {
    // If 300 of 480 stereo samples arrive, bytes 0 to 1199 are kept and the remaining 720 are
    // zeroed.
    const uint32_t written = n_samples_out * play_bytes_per_sample;
    memset(play_buffer_ + written, 0,
           static_cast<size_t>(n_samples) * play_bytes_per_sample - written);
  }
  return static_cast<int32_t>(n_samples_out);
}

int32_t AudioDeviceBuffer::GetPlayoutData(void* audio_buffer) {
  CriticalSectionScoped lock(crit_sect_.get());
  if (play_size_ > kMaxBufferSizeBytes)
    return -1;
  // The caller's buffer must hold play_size_ bytes as set by the last accepted RequestPlayoutData.
  memcpy(audio_buffer, play_buffer_, play_size_);
  // The gain goes on the caller's copy, so play_buffer_ and the dump written from it stay
  // unscaled.
  ApplyGain(static_cast<int16_t*>(audio_buffer), play_size_ / 2,
            g_playout_scale.load());
  if (play_file_->Open())
    play_file_->Write(play_buffer_, play_size_);
  return static_cast<int32_t>(play_samples_);
}

void AudioDeviceBuffer::ApplyGain(int16_t* samples,
                                  uint32_t count,
                                  float gain) {
  if (gain >= 0.99f && gain <= 1.01f)
    return;
  // Also takes a gain of 0, which would divide by zero below. The cast drops the fraction: -3 at
  // 0.5 becomes -1.
  if (gain < 1.0f) {
    for (uint32_t i = 0; i < count; ++i)
      samples[i] = static_cast<int16_t>(samples[i] * gain);
    return;
  }
  // Testing against the limit before multiplying keeps the cast within 16 bits. At gain 2 the
  // limit is 16383: 16383 becomes 32766, 16384 saturates at 32767 and -16384 at -32768.
  const int32_t limit = static_cast<int32_t>(32767.0f / gain);
  for (uint32_t i = 0; i < count; ++i) {
    if (samples[i] > limit)
      samples[i] = 32767;
    else if (samples[i] < -limit)
      samples[i] = -32768;
    else
      samples[i] = static_cast<int16_t>(samples[i] * gain);
  }
}

}  // namespace webrtc
