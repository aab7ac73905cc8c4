#pragma once

#include <list>

#include "webrtc/base/criticalsection.h"
#include "src/nyxbase/signalchannal/signalchannel.h"

namespace rtcbase {

// Keeps a channel's listeners in registration order and fans every report
// out to them. A channel derives from it and so is its own listener: it
// reports by calling its own OnStateChange/OnReceive, which a session above
// it may override.
class SignalChannelListenerManager : public virtual SignalChannel::Listener {
 public:
  SignalChannelListenerManager();
  virtual ~SignalChannelListenerManager();

  // 1021 when |listener| is registered already, else 0.
  virtual int AddListener(SignalChannel::Listener* listener);
  // 0 whether or not |listener| was registered.
  virtual int RemoveListener(SignalChannel::Listener* listener);
  bool HasListener(SignalChannel::Listener* listener);

  // Fan-out. The lock is recursive and held for the whole walk, so a
  // listener may add or remove listeners from inside its callback.
  void OnStateChange(SignalChannel* channel,
                     SignalChannel::SignalState state,
                     int code) override;
  void OnReceive(SignalChannel* channel, const char* data, int len) override;

 private:
  std::list<SignalChannel::Listener*> listeners_;
  // What the running walk still has to call: removing a listener also
  // removes it here, adding one appends it here.
  std::list<SignalChannel::Listener*> dispatch_;
  rtc::CriticalSection* lock_;

  SignalChannelListenerManager(const SignalChannelListenerManager&) = delete;
  SignalChannelListenerManager& operator=(const SignalChannelListenerManager&) =
      delete;
};

}  // namespace rtcbase
