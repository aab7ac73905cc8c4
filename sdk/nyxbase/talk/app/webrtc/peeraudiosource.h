#pragma once

#include <vector>

#include "talk/app/webrtc/mediastreaminterface.h"
#include "talk/app/webrtc/notifier.h"
#include "talk/media/base/audiooptions.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace webrtc {

// The source of every remote audio track: always live, and the way a volume
// set on the track reaches the handler that plays it out.
class PeerAudioSource : public Notifier<AudioSourceInterface> {
 public:
  static rtc::scoped_refptr<PeerAudioSource> Create();

  SourceState GetState() const override { return kLive; }
  // Tells every volume observer, in registration order.
  void SetVolume(double volume) override;
  // The same observer may be registered twice; unregistering removes every
  // entry of it.
  void RegisterAudioObserver(AudioObserver* observer) override;
  void UnregisterAudioObserver(AudioObserver* observer) override;
  const cricket::AudioOptions& options() const override { return options_; }

 protected:
  PeerAudioSource() {}
  ~PeerAudioSource() override {}

 private:
  std::vector<AudioObserver*> volume_observers_;
  const cricket::AudioOptions options_;
};

}  // namespace webrtc
