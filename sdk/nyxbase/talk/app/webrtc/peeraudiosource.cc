#include "talk/app/webrtc/peeraudiosource.h"

#include <algorithm>

namespace webrtc {

rtc::scoped_refptr<PeerAudioSource> PeerAudioSource::Create() {
  return new rtc::RefCountedObject<PeerAudioSource>();
}

void PeerAudioSource::SetVolume(double volume) {
  // A copy: an observer may unregister itself while it is told.
  const std::vector<AudioObserver*> observers = volume_observers_;
  for (AudioObserver* observer : observers)
    observer->OnSetVolume(volume);
}

void PeerAudioSource::RegisterAudioObserver(AudioObserver* observer) {
  volume_observers_.push_back(observer);
}

void PeerAudioSource::UnregisterAudioObserver(AudioObserver* observer) {
  volume_observers_.erase(std::remove(volume_observers_.begin(),
                                      volume_observers_.end(), observer),
                          volume_observers_.end());
}

}  // namespace webrtc
