#pragma once

// Builds the transport half of each content of an offer or an answer: the
// transport type that selects the ICE dialect, ICE credentials and, with
// DTLS, the certificate fingerprint and the setup role.

#include "webrtc/base/constructormagic.h"
#include "webrtc/ice/base/ice_types.h"
#include "webrtc/ice/base/transportdescription.h"

namespace rtc {
class SSLIdentity;
}

namespace cricket {

enum SecurePolicy {
  SEC_DISABLED = 0,
  SEC_ENABLED = 1,
  SEC_REQUIRED = 2,
};

struct TransportOptions {
  TransportOptions() : ice_restart(false), prefer_passive_role(false) {}
  bool ice_restart;
  bool prefer_passive_role;
};

// The dialect a new factory starts with.
extern const IceProtocolType kDefaultIceProtocol;

class TransportDescriptionFactory {
 public:
  TransportDescriptionFactory();

  IceProtocolType protocol() const { return protocol_; }
  SecurePolicy secure() const { return secure_; }
  const rtc::SSLIdentity* identity() const { return identity_; }
  void set_protocol(IceProtocolType protocol) { protocol_ = protocol; }
  void set_secure(SecurePolicy secure) { secure_ = secure; }
  // Not owned.
  void set_identity(rtc::SSLIdentity* identity) { identity_ = identity; }

  // A new description owned by the caller, or null.
  TransportDescription* CreateOffer(const TransportOptions& options,
                                    const TransportDescription* current) const;
  TransportDescription* CreateAnswer(const TransportDescription* offer,
                                     const TransportOptions& options,
                                     const TransportDescription* current) const;

 private:
  void SetCredentials(const TransportOptions& options,
                      const TransportDescription* current,
                      TransportDescription* desc) const;
  bool SetSecurityInfo(TransportDescription* description,
                       ConnectionRole role) const;

  IceProtocolType protocol_;
  SecurePolicy secure_;
  rtc::SSLIdentity* identity_;

  RTC_DISALLOW_COPY_AND_ASSIGN(TransportDescriptionFactory);
};

}  // namespace cricket
