#pragma once

// A P2P transport whose channels are wrapped in DTLS: it checks the local
// fingerprint against the local identity, negotiates the DTLS client and
// server roles from the setup roles of offer and answer, and hands the
// remote fingerprint to its channels.

#include <memory>
#include <string>

#include "webrtc/base/sslfingerprint.h"
#include "webrtc/ice/base/p2ptransport.h"

namespace cricket {

class DtlsTransport : public P2PTransport {
 public:
  DtlsTransport(rtc::Thread* signaling_thread,
                rtc::Thread* worker_thread,
                const std::string& content_name,
                PortAllocator* allocator,
                rtc::SSLIdentity* identity);
  ~DtlsTransport() override;

  // False before negotiation stored one.
  const rtc::SSLFingerprint* remote_fingerprint() const {
    return remote_fingerprint_.get();
  }

 protected:
  TransportChannelImpl* CreateTransportChannel(int component) override;
  void DestroyTransportChannel(TransportChannelImpl* channel) override;
  void SetIdentity_w(rtc::SSLIdentity* identity) override;
  bool GetIdentity_w(rtc::SSLIdentity** identity) override;
  bool ApplyLocalDescription_w(TransportChannelImpl* channel,
                               std::string* error_desc) override;
  bool NegotiateDescriptions_w(ContentAction local_role,
                               std::string* error_desc) override;
  bool ApplyNegotiatedParameters_w(TransportChannelImpl* channel,
                                   std::string* error_desc) override;
  bool GetSslRole_w(rtc::SSLRole* ssl_role) const override;
  bool SetSslMaxProtocolVersion_w(rtc::SSLProtocolVersion version) override;

 private:
  rtc::SSLIdentity* identity_;
  rtc::SSLRole secure_role_ = rtc::SSL_CLIENT;
  rtc::SSLProtocolVersion ssl_max_version_ = rtc::SSL_PROTOCOL_TLS_12;
  std::unique_ptr<rtc::SSLFingerprint> remote_fingerprint_;
};

}  // namespace cricket
