#include "src/nyxbase/peerconnection/audiodatalistenerproxy.h"

#include "src/nyxbase/rtlogmessage.h"
#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {

rtcbase::scoped_refptr<AudioDataListenerProxy> AudioDataListenerProxy::Create(
    const std::string& name,
    const vexo::nyx::AudioCodecInst& format,
    IAudioDataListener* listener) {
  return new rtcbase::RefCountedObject<AudioDataListenerProxy>(name, format,
                                                                listener);
}

AudioDataListenerProxy::AudioDataListenerProxy(
    const std::string& name,
    const vexo::nyx::AudioCodecInst& format,
    IAudioDataListener* listener)
    : name_(name),
      format_(format),
      listener_(listener),
      sink_(this),
      converter_(format.plfreq, format.channels) {}

AudioDataListenerProxy::~AudioDataListenerProxy() {
  listener_ = nullptr;
  RTLOG(LS_INFO) << "rtcimp::AudioDataListenerProxy::~AudioDataListenerProxy";
}

bool AudioDataListenerProxy::WriteInternal(const webrtc::AudioFrame& frame) {
  std::lock_guard<std::mutex> lock(convert_mutex_);
  size_t samples = 0;
  const int16_t* block = converter_.Convert(frame, &samples);
  if (!block || !listener_)
    return false;
  // The frame's NTP time in ms: the mixer's running time for its taps.
  const int64_t timestampNs = frame.ntp_time_ms_ * 1000000;
  listener_->onAudioData(name_, timestampNs,
                         reinterpret_cast<const char*>(block),
                         static_cast<unsigned>(samples * sizeof(int16_t)));
  return true;
}

void OutStreamProxy::Write(const webrtc::AudioFrame& frame) {
  proxy_->WriteInternal(frame);
}

int32_t OutStreamProxy::GetAudioFrame(int32_t, webrtc::AudioFrame*) {
  return -1;
}

int32_t OutStreamProxy::NeededSampleRate(int32_t) {
  return proxy_->format().plfreq;
}

rtcbase::scoped_refptr<AudioDataListenerProxyManager>
AudioDataListenerProxyManager::Create() {
  return new rtcbase::RefCountedObject<AudioDataListenerProxyManager>();
}

rtcbase::scoped_refptr<AudioDataListenerProxy>
AudioDataListenerProxyManager::addProxy(const std::string& name,
                                        const vexo::nyx::AudioCodecInst& format,
                                        IAudioDataListener* listener) {
  rtc::CritScope hold = proxies_.lock();
  rtcbase::scoped_refptr<AudioDataListenerProxy>& slot = proxies_[name];
  if (!slot)
    slot = AudioDataListenerProxy::Create(name, format, listener);
  return slot;
}

rtcbase::scoped_refptr<AudioDataListenerProxy>
AudioDataListenerProxyManager::getProxy(const std::string& name) {
  return proxies_.find(name);
}

bool AudioDataListenerProxyManager::hasProxy(const std::string& name) {
  return proxies_.contains(name);
}

void AudioDataListenerProxyManager::removeProxy(const std::string& name) {
  proxies_.erase(name);
}

bool AudioDataListenerProxyManager::hasProxies() {
  return !proxies_.empty();
}

rtcbase::scoped_refptr<AudioDataListenerProxy>
AudioDataListenerProxyManager::firstProxy() {
  rtc::CritScope hold = proxies_.lock();
  auto it = proxies_.begin();
  return it == proxies_.end() ? nullptr : it->second;
}

void AudioDataListenerProxyManager::clearProxies() {
  proxies_.clear();
}

void AudioDataListenerProxyManager::deliverToProxies(
    const webrtc::AudioFrame& frame) {
  rtc::CritScope hold = proxies_.lock();
  for (auto it = proxies_.begin(); it != proxies_.end(); ++it)
    it->second->WriteInternal(frame);
}

}  // namespace rtcimp
