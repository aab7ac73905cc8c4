#include "src/nyxbase/capture/fakeaudiocapturerimpl.h"

#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/modules/audio_device/include/audio_device.h"

namespace rtcimp {

namespace {

constexpr int kOk = 0;
constexpr int kIllegalArgument = 1008;
constexpr int kUnavailable = 1009;
constexpr int kWrongStatus = 1015;

std::mutex& InstanceLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

FakeAudioCapturerImpl* g_capturer = nullptr;

}  // namespace

const char FakeAudioCapturerImpl::kUser[] = "FakeUsed";
const char FakeAudioCapturerImpl::kFakeMicrophoneName[] = "fake_audio_device";

FakeAudioCapturerImpl::FakeAudioCapturerImpl()
    : running(false),
      aacSampleRate(0),
      aacChannels(0),
      aacPayloadType(0),
      initialized(false),
      registered_(nullptr) {
  RTLOG_F(LS_INFO);
}

FakeAudioCapturerImpl::~FakeAudioCapturerImpl() {
  RTLOG_F(LS_INFO);
  // Never makes a factory just to unregister: a released factory took its
  // proxy, and with it the registration, along.
  if (initialized) {
    DeviceManagerProxy* proxy = ExistingDeviceManagerProxy();
    if (proxy && proxy == registered_)
      proxy->removeMicrophoneListener(this);
  }
}

bool FakeAudioCapturerImpl::isRunning() {
  return running;
}

bool FakeAudioCapturerImpl::init() {
  DeviceManagerProxy* proxy = GetDeviceManagerProxy();
  if (initialized && proxy == registered_)
    return true;
  RTLOG_F(LS_INFO) << "fake audio cap init ...";
  if (!proxy) {
    RTLOG_F(LS_ERROR) << "GetDeviceManagerProxy is null";
    return false;
  }
  // The list first: the microphone in use is looked up in the proxy's last
  // list, which is empty until someone has fetched it.
  std::vector<vexo::nyx::Microphone> mics;
  proxy->getMicrophones(kUser, mics);
  vexo::nyx::Microphone current;
  const bool have_current = proxy->getRecordingMicrophone(kUser, current);
  std::string pre_name;
  std::string fake_name;
  {
    std::lock_guard<std::mutex> lock(mic_lock_);
    // Selected elsewhere before, the application-fed microphone is no
    // microphone to go back to.
    if (have_current && current.name != kFakeMicrophoneName)
      preNoFakeMic = current;
    for (const vexo::nyx::Microphone& mic : mics) {
      if (mic.name == kFakeMicrophoneName) {
        fakeMic = mic;
        break;
      }
    }
    pre_name = preNoFakeMic.name;
    fake_name = fakeMic.name;
  }
  RTLOG_F(LS_INFO) << "preNoFakeMic=" << pre_name << ", fakeMic=" << fake_name;
  proxy->addMicrophoneListener(this, kUser);
  registered_ = proxy;
  initialized = true;
  return true;
}

void FakeAudioCapturerImpl::uninit() {
  if (!initialized)
    return;
  RTLOG_F(LS_INFO) << "fake audio cap uninit ...";
  DeviceManagerProxy* proxy = GetDeviceManagerProxy();
  if (!proxy) {
    RTLOG_F(LS_ERROR) << "GetDeviceManagerProxy is null";
    return;
  }
  proxy->removeMicrophoneListener(this);
  registered_ = nullptr;
  initialized = false;
  running = false;
}

int FakeAudioCapturerImpl::enable(bool on) {
  if (on == running)
    return kOk;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (on == running)
    return kOk;
  const uint32_t t0 = CRtTimeValue::Time();
  if (on)
    init();
  running = on;
  DeviceManagerProxy* proxy = GetDeviceManagerProxy();
  if (!proxy) {
    RTLOG_F(LS_ERROR) << "GetDeviceManagerProxy is null";
    // Nothing was switched: the capturer is not running either way.
    running = false;
    return kWrongStatus;
  }
  vexo::nyx::Microphone target;
  {
    std::lock_guard<std::mutex> mics(mic_lock_);
    target = on ? fakeMic : preNoFakeMic;
  }
  // The proxy may tell this capturer of the change before it returns.
  const bool selected = proxy->setRecordingMicrophone(target);
  RTLOG_F(LS_INFO) << "use fake audio. enable=" << (on ? 1 : 0)
                   << ",timespan=" << (CRtTimeValue::Time() - t0);
  if (!selected) {
    RTLOG_F(LS_ERROR) << "cannot select microphone " << target.name;
    if (on) {
      // Fed audio would reach no one: stay disabled and say so.
      running = false;
      uninit();
      return kUnavailable;
    }
  }
  if (!running)
    uninit();
  return kOk;
}

int FakeAudioCapturerImpl::inputCapturedFrame(uint64_t /*timestamp*/,
                                              int32_t sampleRate,
                                              int32_t channels,
                                              const void* data,
                                              uint32_t length) {
  if (sampleRate <= 0 || channels <= 0 || (!data && length > 0))
    return kIllegalArgument;
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!running)
    return kWrongStatus;
  if (length == 0)
    return kOk;
  if (webrtc::AudioDeviceModule* adm = GetAudioDeviceManager()) {
    // The module refuses while its recording is not running; the frame is
    // then dropped, as a microphone's sound would be.
    adm->InputExternalAudio(sampleRate, channels,
                            static_cast<const uint8_t*>(data), length);
  }
  return kOk;
}

int FakeAudioCapturerImpl::inputAACFrame(uint64_t timestamp,
                                         int32_t sampleRate,
                                         int32_t channels,
                                         const void* data,
                                         uint32_t length,
                                         int32_t samples) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!running || channels <= 0 || !data || length == 0)
    return kOk;
  if (samples < 0)
    return kIllegalArgument;
  if (sampleRate != aacSampleRate || channels != aacChannels) {
    webrtc::CodecInst codec;
    if (webrtc::AudioCodingModule::Codec("AAC", &codec, sampleRate,
                                         channels) != 0) {
      RTLOG(LS_ERROR) << "FakeAudioCapturerImpl::inputAACFrame not supported "
                         "this AAC encoded frame. sampleRate = "
                      << sampleRate << "channels = " << channels
                      << " this=" << this;
      return kIllegalArgument;
    }
    aacSampleRate = sampleRate;
    aacChannels = channels;
    aacPayloadType = codec.pltype;
  }
  if (aacPayloadType > 0 && aacPayloadType <= 127) {
    if (webrtc::AudioDeviceModule* adm = GetAudioDeviceManager()) {
      adm->InputExternalEncodedAudio(
          static_cast<uint32_t>(timestamp), aacPayloadType, sampleRate,
          samples / channels, channels, static_cast<const uint8_t*>(data),
          length);
    }
  }
  return kOk;
}

void FakeAudioCapturerImpl::OnMicrophonePlugin(vexo::nyx::Microphone) {}
void FakeAudioCapturerImpl::OnMicrophonePlugout(vexo::nyx::Microphone) {}
void FakeAudioCapturerImpl::OnMicrophoneVolumeChanged(unsigned int) {}

void FakeAudioCapturerImpl::OnRecordingMicrophoneChanged(
    vexo::nyx::Microphone mic) {
  RTLOG_F(LS_INFO) << "OnRecordingMicrophoneChanged, mic=" << mic.name;
  init();
  std::lock_guard<std::mutex> lock(mic_lock_);
  // Without a fed microphone the capturer selected the empty one, whose
  // announced id is made from an empty id and so never equals ours: the
  // empty name says the selection is still the capturer's own.
  running = fakeMic.id.empty() ? mic.name.empty() : mic.id == fakeMic.id;
}

}  // namespace rtcimp

namespace vexo {
namespace nyx {

FakeAudioCapturer* FakeAudioCapturer::Instance() {
  std::lock_guard<std::mutex> lock(rtcimp::InstanceLock());
  if (!rtcimp::g_capturer)
    rtcimp::g_capturer = new rtcimp::FakeAudioCapturerImpl();
  return rtcimp::g_capturer;
}

void FakeAudioCapturer::Destroy(FakeAudioCapturer* /*capturer*/) {
  rtcimp::FakeAudioCapturerImpl* capturer = nullptr;
  {
    std::lock_guard<std::mutex> lock(rtcimp::InstanceLock());
    std::swap(capturer, rtcimp::g_capturer);
  }
  delete capturer;
}

bool FakeAudioCapturer::hasUsedCapturer() {
  std::lock_guard<std::mutex> lock(rtcimp::InstanceLock());
  return rtcimp::g_capturer != nullptr;
}

}  // namespace nyx
}  // namespace vexo
