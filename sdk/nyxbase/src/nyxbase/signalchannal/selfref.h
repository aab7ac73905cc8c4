#pragma once

#include "src/nyxbase/signalchannal/signalchannel.h"

namespace rtcbase {

// Keeps a channel alive across a call into its listeners, which may drop
// their reference (the last one) from inside the call.
class ScopedSelfRef {
 public:
  explicit ScopedSelfRef(const SignalChannel* channel) : channel_(channel) {
    channel_->AddRef();
  }
  ~ScopedSelfRef() { channel_->Release(); }

 private:
  const SignalChannel* channel_;
  ScopedSelfRef(const ScopedSelfRef&) = delete;
  ScopedSelfRef& operator=(const ScopedSelfRef&) = delete;
};

}  // namespace rtcbase
