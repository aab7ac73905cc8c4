#include "webrtc/ice/base/dtlstransport.h"

#include "webrtc/base/sslidentity.h"
#include "webrtc/ice/base/dtlstransportchannel.h"

namespace cricket {

DtlsTransport::DtlsTransport(rtc::Thread* signaling_thread,
                             rtc::Thread* worker_thread,
                             const std::string& content_name,
                             PortAllocator* allocator,
                             rtc::SSLIdentity* identity)
    : P2PTransport(signaling_thread, worker_thread, content_name, allocator),
      identity_(identity) {}

DtlsTransport::~DtlsTransport() {
  // The wrappers must go while this class's destroy operation still runs.
  DestroyAllChannels();
}

TransportChannelImpl* DtlsTransport::CreateTransportChannel(int component) {
  DtlsTransportChannelWrapper* wrapper = new DtlsTransportChannelWrapper(
      this, P2PTransport::CreateTransportChannel(component));
  wrapper->SetSslMaxProtocolVersion(ssl_max_version_);
  return wrapper;
}

void DtlsTransport::DestroyTransportChannel(TransportChannelImpl* channel) {
  DtlsTransportChannelWrapper* wrapper =
      static_cast<DtlsTransportChannelWrapper*>(channel);
  TransportChannelImpl* inner = wrapper->channel();
  delete wrapper;
  P2PTransport::DestroyTransportChannel(inner);
}

void DtlsTransport::SetIdentity_w(rtc::SSLIdentity* identity) {
  identity_ = identity;
}

bool DtlsTransport::GetIdentity_w(rtc::SSLIdentity** identity) {
  if (!identity_)
    return false;
  *identity = identity_->GetReference();
  return true;
}

bool DtlsTransport::ApplyLocalDescription_w(TransportChannelImpl* channel,
                                            std::string* error_desc) {
  rtc::SSLIdentity* identity = identity_;
  const rtc::SSLFingerprint* local_fp =
      local_description()->identity_fingerprint.get();
  if (local_fp) {
    if (!identity)
      return BadTransportDescription(
          "Local fingerprint provided but no identity available.", error_desc);
    std::unique_ptr<rtc::SSLFingerprint> computed(
        rtc::SSLFingerprint::Create(local_fp->algorithm, identity));
    if (!computed || *computed != *local_fp) {
      return BadTransportDescription(
          "Local fingerprint does not match identity. Expected: " +
              (computed ? computed->ToString() : std::string()) +
              " Got: " + local_fp->ToString(),
          error_desc);
    }
  } else {
    identity = nullptr;
  }
  if (!channel->SetLocalIdentity(identity))
    return BadTransportDescription("Failed to set local identity.",
                                   error_desc);
  return Transport::ApplyLocalDescription_w(channel, error_desc);
}

bool DtlsTransport::NegotiateDescriptions_w(ContentAction local_role,
                                            std::string* error_desc) {
  if (!local_description() || !remote_description()) {
    return BadTransportDescription(
        "Local and Remote description must be set before transport "
        "descriptions are negotiated",
        error_desc);
  }
  const rtc::SSLFingerprint* local_fp =
      local_description()->identity_fingerprint.get();
  const rtc::SSLFingerprint* remote_fp =
      remote_description()->identity_fingerprint.get();
  if (local_fp && remote_fp) {
    remote_fingerprint_.reset(new rtc::SSLFingerprint(*remote_fp));
    ConnectionRole local_connection_role =
        local_description()->connection_role;
    ConnectionRole remote_connection_role =
        remote_description()->connection_role;
    if (local_role == ACTION_OFFER) {
      if (local_connection_role != SETUP_ACTPASS)
        return BadTransportDescription(
            "Offerer must use actpass value for setup attribute.", error_desc);
      if (remote_connection_role != SETUP_NONE &&
          remote_connection_role != SETUP_ACTIVE &&
          remote_connection_role != SETUP_PASSIVE)
        return BadTransportDescription(
            "Answerer must use either active or passive value for setup "
            "attribute.",
            error_desc);
      secure_role_ = remote_connection_role == SETUP_PASSIVE
                         ? rtc::SSL_CLIENT
                         : rtc::SSL_SERVER;
    } else {
      if (remote_connection_role != SETUP_ACTPASS &&
          remote_connection_role != SETUP_NONE)
        return BadTransportDescription(
            "Offerer must use actpass value for setup attribute.", error_desc);
      if (local_connection_role != SETUP_ACTIVE &&
          local_connection_role != SETUP_PASSIVE)
        return BadTransportDescription(
            "Answerer must use either active or passive value for setup "
            "attribute.",
            error_desc);
      secure_role_ = local_connection_role == SETUP_ACTIVE ? rtc::SSL_CLIENT
                                                           : rtc::SSL_SERVER;
    }
  } else if (local_fp && local_role == ACTION_ANSWER) {
    return BadTransportDescription(
        "Local fingerprint supplied when caller didn't offer DTLS.",
        error_desc);
  } else {
    // No DTLS: an empty fingerprint turns the channels' DTLS off.
    remote_fingerprint_.reset(new rtc::SSLFingerprint("", nullptr, 0));
  }
  return Transport::NegotiateDescriptions_w(local_role, error_desc);
}

bool DtlsTransport::ApplyNegotiatedParameters_w(TransportChannelImpl* channel,
                                                std::string* error_desc) {
  if (!channel->SetSslRole(secure_role_))
    return BadTransportDescription("Failed to set ssl role for the channel.",
                                   error_desc);
  if (remote_fingerprint_ &&
      !channel->SetRemoteFingerprint(remote_fingerprint_->algorithm,
                                     remote_fingerprint_->digest.data(),
                                     remote_fingerprint_->digest.size()))
    return BadTransportDescription("Failed to apply remote fingerprint.",
                                   error_desc);
  return Transport::ApplyNegotiatedParameters_w(channel, error_desc);
}

bool DtlsTransport::GetSslRole_w(rtc::SSLRole* ssl_role) const {
  *ssl_role = secure_role_;
  return true;
}

bool DtlsTransport::SetSslMaxProtocolVersion_w(
    rtc::SSLProtocolVersion version) {
  ssl_max_version_ = version;
  return true;
}

}  // namespace cricket
