#include "src/nyxbase/peerconnection/audiodatalistenerproxy.h"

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

int AudioDataListenerProxy::WriteInternal(const webrtc::AudioFrame& frame) {
  std::lock_guard<std::mutex> lock(convert_mutex_);
  const int16_t* block = converter_.Convert(frame);
  if (!block || !listener_)
    return -1;
  // The frame's capture time, in nanoseconds.
  const int64_t timestampNs =
      frame.elapsed_time_ms_ >= 0 ? frame.elapsed_time_ms_ * 1000000 : 0;
  listener_->onAudioData(
      name_, timestampNs, reinterpret_cast<const char*>(block),
      static_cast<unsigned>(converter_.blockSamples() * sizeof(int16_t)));
  return 0;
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
AudioDataListenerProxyManager::createProxy(
    const std::string& name,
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

std::vector<rtcbase::scoped_refptr<AudioDataListenerProxy>>
AudioDataListenerProxyManager::allProxies() {
  std::vector<rtcbase::scoped_refptr<AudioDataListenerProxy>> all;
  rtc::CritScope hold = proxies_.lock();
  for (auto& entry : proxies_)
    all.push_back(entry.second);
  return all;
}

void AudioDataListenerProxyManager::clearProxies() {
  proxies_.clear();
}

}  // namespace rtcimp
