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
    : name_(name), format_(format), listener_(listener) {}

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

void AudioDataListenerProxyManager::clearProxies() {
  proxies_.clear();
}

}  // namespace rtcimp
