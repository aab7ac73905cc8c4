/*
 * Stores a channel's readable, writable and receiving flags and raises the matching signal only on
 * a change, so setting the same value again stays silent.
 */
#include "webrtc/ice/base/transportchannel.h"

#include <sstream>

#include "webrtc/base/logging.h"

namespace cricket {

// Content "audio", component 1, readable but not writable, gives "Channel[audio|1|R_]".
std::string TransportChannel::ToString() const {
  std::ostringstream out;
  out << "Channel[" << content_name_ << "|" << component_ << "|"
      << (readable_ ? "R" : "_") << (writable_ ? "W" : "_") << "]";
  return out.str();
}

void TransportChannel::set_readable(bool readable) {
  if (readable_ == readable)
    return;
  readable_ = readable;
  SignalReadableState(this);
}

void TransportChannel::set_writable(bool writable) {
  if (writable_ == writable)
    return;
  LOG(LS_VERBOSE) << "Jingle:" << ToString() << ": "
                  << "set_writable from:" << writable_ << " to " << writable;
  // The flag is stored before any signal, so a handler that asks writable() gets the new value.
  // Ready-to-send comes first, and only when the flag turns true.
  writable_ = writable;
  if (writable_)
    SignalReadyToSend(this);
  SignalWritableState(this);
}

void TransportChannel::set_receiving(bool receiving) {
  if (receiving_ == receiving)
    return;
  receiving_ = receiving;
  SignalReceivingState(this);
}

}  // namespace cricket
