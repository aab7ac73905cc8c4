#include "webrtc/ice/base/transportdescriptionfactory.h"

#include <memory>

#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/sslfingerprint.h"
#include "webrtc/base/sslidentity.h"

namespace cricket {

const IceProtocolType kDefaultIceProtocol = ICEPROTO_RFC5245;

namespace {
const size_t kIceUfragLength = 16;
const size_t kIcePwdLength = 24;
}  // namespace

TransportDescriptionFactory::TransportDescriptionFactory()
    : protocol_(kDefaultIceProtocol),
      secure_(SEC_DISABLED),
      identity_(nullptr) {}

void TransportDescriptionFactory::SetCredentials(
    const TransportOptions& options,
    const TransportDescription* current,
    TransportDescription* desc) const {
  if (!current || options.ice_restart) {
    desc->ice_ufrag = rtc::CreateRandomString(kIceUfragLength);
    desc->ice_pwd = rtc::CreateRandomString(kIcePwdLength);
  } else {
    desc->ice_ufrag = current->ice_ufrag;
    desc->ice_pwd = current->ice_pwd;
  }
}

TransportDescription* TransportDescriptionFactory::CreateOffer(
    const TransportOptions& options,
    const TransportDescription* current) const {
  std::unique_ptr<TransportDescription> desc(new TransportDescription());
  if (protocol_ == ICEPROTO_RFC5245) {
    desc->transport_type = NS_JINGLE_ICE_UDP;
  } else if (protocol_ == ICEPROTO_HYBRID) {
    desc->transport_type = NS_JINGLE_ICE_UDP;
    desc->AddOption(ICE_OPTION_GICE);
  } else {
    desc->transport_type = NS_GINGLE_P2P;
  }
  SetCredentials(options, current, desc.get());
  if (secure_ == SEC_ENABLED || secure_ == SEC_REQUIRED) {
    if (!SetSecurityInfo(desc.get(), CONNECTIONROLE_ACTPASS))
      return nullptr;
  }
  return desc.release();
}

TransportDescription* TransportDescriptionFactory::CreateAnswer(
    const TransportDescription* offer,
    const TransportOptions& options,
    const TransportDescription* current) const {
  std::unique_ptr<TransportDescription> desc(new TransportDescription());
  if (offer && offer->transport_type == NS_JINGLE_ICE_UDP &&
      (protocol_ == ICEPROTO_RFC5245 || protocol_ == ICEPROTO_HYBRID)) {
    desc->transport_type = NS_JINGLE_ICE_UDP;
  } else if (offer && offer->transport_type == NS_JINGLE_ICE_UDP &&
             offer->HasOption(ICE_OPTION_GICE) &&
             protocol_ == ICEPROTO_LEGACY) {
    desc->transport_type = NS_GINGLE_P2P;
  } else if ((!offer || offer->transport_type == NS_GINGLE_P2P) &&
             (protocol_ == ICEPROTO_HYBRID || protocol_ == ICEPROTO_LEGACY)) {
    desc->transport_type = NS_GINGLE_P2P;
  } else {
    LOG(LS_WARNING) << "Failed to create TransportDescription answer "
                       "because of incompatible transport types";
    return nullptr;
  }
  SetCredentials(options, current, desc.get());

  if (offer && offer->identity_fingerprint) {
    if (secure_ == SEC_ENABLED || secure_ == SEC_REQUIRED) {
      ConnectionRole role = options.prefer_passive_role ? CONNECTIONROLE_PASSIVE
                                                        : CONNECTIONROLE_ACTIVE;
      if (!SetSecurityInfo(desc.get(), role))
        return nullptr;
    }
  } else if (secure_ == SEC_REQUIRED) {
    LOG(LS_WARNING) << "Failed to create TransportDescription answer "
                       "because of incompatible security settings";
    return nullptr;
  }
  return desc.release();
}

bool TransportDescriptionFactory::SetSecurityInfo(TransportDescription* desc,
                                                  ConnectionRole role) const {
  if (!identity_) {
    LOG(LS_ERROR) << "Cannot create identity digest with no identity";
    return false;
  }
  std::string digest_alg;
  if (!identity_->certificate().GetSignatureDigestAlgorithm(&digest_alg)) {
    LOG(LS_ERROR) << "Failed to retrieve the certificate's digest algorithm";
    return false;
  }
  desc->identity_fingerprint.reset(
      rtc::SSLFingerprint::Create(digest_alg, identity_));
  if (!desc->identity_fingerprint) {
    LOG(LS_ERROR) << "Failed to create identity fingerprint, alg="
                  << digest_alg;
    return false;
  }
  desc->connection_role = role;
  return true;
}

}  // namespace cricket
