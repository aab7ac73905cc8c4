/*
 * Adds to TransportChannel the calls a transport makes on its channels and the signals they send
 * back, without any state of its own. Control goes down through the pure virtual methods, and
 * events come up through signals that name the sending channel, so one handler can serve several
 * channels.
 */
#pragma once

// The side of a channel its transport creates and drives: ICE parameters,
// credentials, remote candidates and the DTLS setup.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "webrtc/ice/base/ice_types.h"
#include "webrtc/ice/base/transportchannel.h"

namespace cricket {

// A pointer is all that is needed here; code that calls into the transport, such as the proxy,
// includes its header.
class Transport;

class TransportChannelImpl : public TransportChannel {
 public:
  TransportChannelImpl(const std::string& content_name, int component)
      : TransportChannel(content_name, component) {}

  // The proxy uses this to have a channel destroyed by its owner, and treats null as nothing to
  // destroy.
  virtual Transport* GetTransport() = 0;

  virtual IceRole GetIceRole() const = 0;
  virtual void SetIceRole(IceRole role) = 0;
  virtual void SetIceTiebreaker(uint64_t tiebreaker) = 0;
  virtual bool GetIceProtocolType(IceProtocolType* type) const = 0;
  virtual void SetIceProtocolType(IceProtocolType type) = 0;
  virtual void SetIceCredentials(const std::string& ice_ufrag,
                                 const std::string& ice_pwd) = 0;
  virtual void SetRemoteIceCredentials(const std::string& ice_ufrag,
                                       const std::string& ice_pwd) = 0;
  virtual void SetRemoteIceMode(IceMode mode) = 0;

  virtual void Connect() = 0;
  virtual void DisConnect() = 0;
  virtual void OnSignalingReady() = 0;
  virtual void OnCandidate(const Candidate& candidate) = 0;

  // The identity is not copied: it must outlive the channel.
  virtual bool SetLocalIdentity(rtc::SSLIdentity* identity) = 0;
  // The digest is raw bytes, which may contain zeros, hence the explicit length.
  virtual bool SetRemoteFingerprint(const std::string& digest_alg,
                                    const uint8_t* digest,
                                    size_t digest_len) = 0;
  virtual bool SetSslRole(rtc::SSLRole role) = 0;

  sigslot::signal1<TransportChannelImpl*> SignalRequestSignaling;
  // The transport may hold these back: its tests show candidates waiting until ConnectChannels.
  sigslot::signal2<TransportChannelImpl*, const Candidate&>
      SignalCandidateReady;
  sigslot::signal1<TransportChannelImpl*> SignalCandidatesAllocationDone;
  sigslot::signal1<TransportChannelImpl*> SignalRoleConflict;
  sigslot::signal1<TransportChannelImpl*> SignalConnectionRemoved;
};

}  // namespace cricket
