/*
 * Records through an audio device module and hands converted blocks to a listener. Control calls
 * are run one after another on the capture's own thread, which start creates and stop ends, while
 * blocks come in on the device's thread through OnRecordedData. The two sides share the atomic
 * format, flags and listener pointer; a rate of 0 means that no format is set and blocks are
 * dropped. Mix and mute may be set before a start, which then honours them, and a stop clears the
 * speaker and mute settings.
 */
#include "src/nyxbase/screenrecorder/nyxaudiocaptureimp.h"

#include <string.h>

#include <new>

#include <utility>

#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"

namespace rtcimp {
namespace {

// The answer of mixVoice when the device's mix call returns false.
constexpr int32_t kLogicFailed = 1001;
// The answer when there is no device, or when it fails to start.
constexpr int32_t kNoResource = 1002;

webrtc::AudioDeviceModule* CreateDefaultDevice() {
  return webrtc::AudioDeviceModuleImpl::Create(
      0, webrtc::AudioDeviceModule::kPlatformDefaultAudio);
}

}  // namespace

// The error line of an operation: its name, the text and the device.
#define CAPTURE_ERROR(op, text)                                        \
  RTLOG(LS_ERROR) << "rtcimp::NYXAudioCaptureImp::" << op << ": " << text \
                  << static_cast<const void*>(device_.get()) << " ."      \
                  << " this=" << static_cast<const void*>(this)

NYXAudioCaptureImp::NYXAudioCaptureImp()
    : NYXAudioCaptureImp(DeviceFactory(&CreateDefaultDevice)) {}

NYXAudioCaptureImp::NYXAudioCaptureImp(DeviceFactory deviceFactory)
    : deviceFactory_(std::move(deviceFactory)) {}

// A running capture is ended by stop(), which also frees the thread and the device. What follows
// serves a start that failed, since that leaves both in place.
NYXAudioCaptureImp::~NYXAudioCaptureImp() {
  if (started_)
    stop();
  if (thread_) {
    thread_->Stop();
    thread_.reset();
  }
  device_ = nullptr;
}

// Invoke waits for the result, so |f| has finished by the time this returns. A call made on the
// thread itself runs |f| directly, as does one before a start or after a stop, when there is no
// thread.
int32_t NYXAudioCaptureImp::OnThread(const std::function<int32_t()>& f) {
  if (thread_ && !thread_->IsCurrent())
    return thread_->Invoke<int32_t>(f);
  return f();
}

int32_t NYXAudioCaptureImp::setListener(IListener* listener) {
  listener_ = listener;
  return 0;
}

int32_t NYXAudioCaptureImp::start(uint32_t sampleRate,
                                  uint8_t channels,
                                  uint8_t bitsPerSample) {
  // A second start succeeds without effect, and the format of the first one stays.
  if (started_)
    return 0;
  if (!thread_) {
    thread_.reset(new rtc::Thread());
    thread_->SetName("NYXAudioCaptureThread", nullptr);
    thread_->Start();
  }
  return OnThread([=] { return StartOnThread(sampleRate, channels, bitsPerSample); });
}

int32_t NYXAudioCaptureImp::StartOnThread(uint32_t sampleRate,
                                          uint8_t channels,
                                          uint8_t bitsPerSample) {
  if (started_)
    return 0;
  // A device left by a failed start is used again.
  if (!device_)
    device_ = deviceFactory_ ? deviceFactory_() : nullptr;
  if (!device_) {
    CAPTURE_ERROR("start", "audi_device create failed,audio_device_ = ");
    return kNoResource;
  }
  // Nothing to undo on this path: the callback is not registered and the format is not stored yet.
  if (device_->Init() != 0 || !device_->Initialized()) {
    CAPTURE_ERROR("start", "audi_device initialize failed,audio_device_ = ");
    return kNoResource;
  }
  if (device_->MicrophoneIsInitialized())
    return 0;
  device_->SetRecordingDevice(webrtc::AudioDeviceModule::kDefaultDevice);
  device_->SetPlayoutDevice(webrtc::AudioDeviceModule::kDefaultDevice);
  // Stored before any block can arrive; the device thread reads it.
  sampleRate_ = sampleRate;
  channels_ = channels;
  bitsPerSample_ = bitsPerSample;
  // Registered before recording starts, so that the first block already finds its receiver.
  device_->RegisterAudioCallback(this);
  if (device_->InitRecording() != 0)
    return FailStart("audi_device InitRecording failed,audio_device_ = ", false);
  if (device_->StartRecording() != 0)
    return FailStart("audi_device StartRecording failed,audio_device_ = ", false);
  // The device's mix is asked for only when the speakers are wanted, and only once recording runs;
  // a failure here therefore has to stop the recording too.
  if (speaker_ && !ApplyMix()) {
    return FailStart(
        "audi_device MixSpeakerWithMicrophone failed,audio_device_ = ", true);
  }
  started_ = true;
  return 0;
}

// Takes the callback away first, so that the device has no receiver while it shuts down, and
// clears the format so that a straggling block is dropped. The device and the thread stay for a
// later start or stop.
int32_t NYXAudioCaptureImp::FailStart(const char* what, bool stopRecording) {
  CAPTURE_ERROR("start", what);
  device_->RegisterAudioCallback(nullptr);
  if (stopRecording)
    device_->StopRecording();
  device_->Terminate();
  ClearFormat();
  return kNoResource;
}

void NYXAudioCaptureImp::ClearFormat() {
  sampleRate_ = 0;
  channels_ = 0;
  bitsPerSample_ = 0;
}

// The caller's microphone wish and the mute are kept apart, so lifting the mute restores the wish.
// With speakers and microphone on and the mute set, the device is asked for (true, false).
bool NYXAudioCaptureImp::ApplyMix() {
  return device_->MixSpeakerWithMicrophone(speaker_, microphone_ && !muted_);
}

int32_t NYXAudioCaptureImp::mixVoice(bool speaker, bool microphone) {
  return OnThread([=] {
    // Before a start the mix is kept for it, device or none.
    if (!started_) {
      speaker_ = speaker;
      microphone_ = microphone;
      return 0;
    }
    if (!device_) {
      CAPTURE_ERROR("mixVoice", "audi_device create failed,audio_device_ = ");
      return kNoResource;
    }
    speaker_ = speaker;
    microphone_ = microphone;
    // The new settings are stored and passed on even when the answer is 1001. Going from (true,
    // true) to (true, false) answers 1001, as the speaker setting stays, yet the microphone leaves
    // the mix.
    return ApplyMix() ? 0 : kLogicFailed;
  });
}

// The device goes on recording; OnRecordedData drops the blocks while the flag is set.
int32_t NYXAudioCaptureImp::pause(bool paused) {
  return OnThread([=] {
    paused_ = paused;
    return 0;
  });
}

int32_t NYXAudioCaptureImp::muteMicrophone(bool mute) {
  return OnThread([=] {
    if (!started_) {
      muted_ = mute;
      return 0;
    }
    if (!device_) {
      CAPTURE_ERROR("muteMicrophone", "audi_device create failed,audio_device_ = ");
      return kNoResource;
    }
    const bool changed = muted_ != mute;
    muted_ = mute;
    // With the speakers in the signal the device leaves the microphone out
    // of its mix; alone, the microphone's blocks are silenced on delivery.
    // Its answer only says whether the speaker setting changed.
    if (changed && speaker_)
      ApplyMix();
    return 0;
  });
}

// The device is shut down on the capture's thread, but the thread is joined from outside, since it
// cannot wait for its own end. It ends even when StopOnThread finds no device, as after a start
// that could not make one.
int32_t NYXAudioCaptureImp::stop() {
  if (thread_ && !thread_->IsCurrent()) {
    const int32_t result =
        thread_->Invoke<int32_t>([this] { return StopOnThread(); });
    thread_->Stop();
    thread_.reset();
    return result;
  }
  return StopOnThread();
}

int32_t NYXAudioCaptureImp::StopOnThread() {
  if (!device_) {
    CAPTURE_ERROR("stop", "audi_device create failed,audio_device_ = ");
    return kNoResource;
  }
  device_->StopRecording();
  device_->Terminate();
  device_->RegisterAudioCallback(nullptr);
  // Releases the capture's reference; the next start asks the factory for a device again.
  device_ = nullptr;
  started_ = false;
  // Speaker mix and mute last for one recording, so the next start begins with the microphone
  // alone and audible.
  speaker_ = false;
  muted_ = false;
  ClearFormat();
  return 0;
}

bool NYXAudioCaptureImp::isStarted() {
  return started_;
}

// Converts the channels first, then the rate, then applies the mute, each step passing |data| and
// its |length| in bytes to the next. The work buffers are touched only here. The answer is 0 for a
// dropped block as well.
int32_t NYXAudioCaptureImp::OnRecordedData(const void* audio_samples,
                                           uint32_t n_samples,
                                           uint8_t n_bytes_per_sample,
                                           uint8_t n_channels,
                                           uint32_t samples_per_sec,
                                           uint32_t,
                                           int32_t,
                                           uint32_t,
                                           bool,
                                           uint32_t&) {
  // Loaded once, so the null check and the call below see the same listener even if setListener
  // changes it meanwhile.
  IListener* listener = listener_;
  if (!listener || paused_)
    return 0;
  // Copies for the whole block: a stop that clears the format midway cannot change the sizes
  // computed below.
  const uint32_t rate = sampleRate_;
  const uint8_t channels = channels_;
  // Only 16-bit blocks of one or two channels are taken; the device counts
  // its bytes per sample over all channels of a sample.
  if (!audio_samples || rate == 0 || (channels != 1 && channels != 2) ||
      (n_channels != 1 && n_channels != 2) ||
      n_bytes_per_sample != 2 * n_channels) {
    return 0;
  }
  const int16_t* data = static_cast<const int16_t*>(audio_samples);
  uint32_t length = n_samples * 2 * n_channels;
  if (n_channels != channels) {
    channelBuffer_.resize(n_samples * channels);
    if (channels == 1) {
      // The sum is formed in int and cannot overflow; the shift rounds down, so -1000 and -3001
      // give -2001.
      for (uint32_t i = 0; i < n_samples; ++i)
        channelBuffer_[i] = static_cast<int16_t>((data[2 * i] + data[2 * i + 1]) >> 1);
    } else {
      for (uint32_t i = 0; i < n_samples; ++i)
        channelBuffer_[2 * i] = channelBuffer_[2 * i + 1] = data[i];
    }
    data = channelBuffer_.data();
    length = 2 * n_samples * channels;
  }
  if (samples_per_sec != rate) {
    // Room for 10 ms at the wanted rate, counted over all channels: 160 samples for 16 kHz mono,
    // 320 for stereo.
    resampleBuffer_.resize(rate / 100 * channels);
    if (resampler_.InitializeIfNeeded(samples_per_sec, rate, channels) != 0)
      return 0;
    const int out = resampler_.Resample(data, n_samples * channels,
                                        resampleBuffer_.data(),
                                        resampleBuffer_.size());
    if (out < 0)
      return 0;
    data = resampleBuffer_.data();
    length = 2 * resampleBuffer_.size();
  }
  // With the speakers mixed in, the device already leaves the microphone out, and silencing the
  // block would lose the speakers' sound too.
  if (muted_ && !speaker_) {
    // Our own copy is silenced, never the device's buffer.
    if (data == audio_samples) {
      // |data| still points at the device's buffer only if neither conversion ran, so
      // channelBuffer_ is free to hold the zeros.
      channelBuffer_.assign(length / 2, 0);
      data = channelBuffer_.data();
    } else {
      // The cast is sound because |data| points into one of the two work buffers here.
      memset(const_cast<int16_t*>(data), 0, length);
    }
  }
  // The timestamp is always 0. |data| lies in the device's buffer or in a work buffer that later
  // blocks overwrite, so a listener that needs the samples longer has to copy them.
  listener->onCapturedAudio(0, static_cast<int>(rate), channels, data, length);
  return 0;
}

int32_t NYXAudioCaptureImp::OnPlayoutDataNeeded(uint32_t,
                                                uint8_t,
                                                uint8_t,
                                                uint32_t,
                                                void*,
                                                uint32_t& n_samples_out,
                                                int64_t*,
                                                int64_t*) {
  // This module is used for recording only; no samples are supplied for playout.
  n_samples_out = 0;
  return 0;
}

}  // namespace rtcimp

vexo::nyx::INYXAudioCapture* vexo::nyx::INYXAudioCapture::create() {
  // Null when the memory for the object cannot be had.
  return new (std::nothrow) rtcimp::NYXAudioCaptureImp();
}

// The interface's destructor is protected, so callers have to come through here. It is virtual,
// which lets the delete reach the implementation; null is allowed.
void vexo::nyx::INYXAudioCapture::destroy(INYXAudioCapture* capture) {
  delete capture;
}
