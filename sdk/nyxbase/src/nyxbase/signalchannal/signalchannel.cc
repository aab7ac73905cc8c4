/*
 * Supplies the channel interface's out-of-line special members and the fallback answers a channel
 * inherits when it doesn't override them.
 */
#include "src/nyxbase/signalchannal/signalchannel.h"

namespace rtcbase {

SignalChannel::SignalChannel() = default;
SignalChannel::SignalChannel(const SignalChannel&) = default;
SignalChannel& SignalChannel::operator=(const SignalChannel&) = default;
SignalChannel::~SignalChannel() = default;

// Writes neither output, so a caller must initialise |port| before the call or it may read an
// indeterminate value.
void SignalChannel::GetLocalAddress(std::string& /*ip*/, int& /*port*/) {}

bool SignalChannel::IsUdpBlocked() {
  return false;
}

}  // namespace rtcbase
