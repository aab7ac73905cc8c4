#include "webrtc/ice/base/transportdescription.h"

#include <algorithm>

#include "webrtc/base/stringutils.h"

namespace cricket {

namespace {
const char* const kRoleNames[] = {"active", "passive", "actpass", "holdconn"};
}

bool StringToConnectionRole(const std::string& role_str,
                            ConnectionRole* role) {
  for (size_t i = 0; i < 4; ++i) {
    if (rtc::EqualsIgnoreCase(role_str, kRoleNames[i])) {
      *role = static_cast<ConnectionRole>(CONNECTIONROLE_ACTIVE + i);
      return true;
    }
  }
  return false;
}

bool ConnectionRoleToString(const ConnectionRole& role,
                            std::string* role_str) {
  if (role < CONNECTIONROLE_ACTIVE || role > CONNECTIONROLE_HOLDCONN)
    return false;
  *role_str = kRoleNames[role - CONNECTIONROLE_ACTIVE];
  return true;
}

TransportDescription::TransportDescription()
    : ice_mode(ICE_MODE_FULL), connection_role(CONNECTIONROLE_NONE) {}

TransportDescription::TransportDescription(
    const std::string& transport_type,
    const std::vector<std::string>& transport_options,
    const std::string& ice_ufrag,
    const std::string& ice_pwd,
    IceMode ice_mode,
    ConnectionRole role,
    const rtc::SSLFingerprint* identity_fingerprint,
    const Candidates& candidates)
    : transport_type(transport_type),
      transport_options(transport_options),
      ice_ufrag(ice_ufrag),
      ice_pwd(ice_pwd),
      ice_mode(ice_mode),
      connection_role(role),
      identity_fingerprint(identity_fingerprint
                               ? new rtc::SSLFingerprint(*identity_fingerprint)
                               : nullptr),
      candidates(candidates) {}

TransportDescription::TransportDescription(const std::string& transport_type,
                                           const std::string& ice_ufrag,
                                           const std::string& ice_pwd)
    : transport_type(transport_type),
      ice_ufrag(ice_ufrag),
      ice_pwd(ice_pwd),
      ice_mode(ICE_MODE_FULL),
      connection_role(CONNECTIONROLE_NONE) {}

TransportDescription::TransportDescription(const TransportDescription& from)
    : transport_type(from.transport_type),
      transport_options(from.transport_options),
      ice_ufrag(from.ice_ufrag),
      ice_pwd(from.ice_pwd),
      ice_mode(from.ice_mode),
      connection_role(from.connection_role),
      identity_fingerprint(
          from.identity_fingerprint
              ? new rtc::SSLFingerprint(*from.identity_fingerprint)
              : nullptr),
      candidates(from.candidates) {}

TransportDescription& TransportDescription::operator=(
    const TransportDescription& from) {
  if (this == &from)
    return *this;
  transport_type = from.transport_type;
  transport_options = from.transport_options;
  ice_ufrag = from.ice_ufrag;
  ice_pwd = from.ice_pwd;
  ice_mode = from.ice_mode;
  connection_role = from.connection_role;
  identity_fingerprint.reset(
      from.identity_fingerprint
          ? new rtc::SSLFingerprint(*from.identity_fingerprint)
          : nullptr);
  candidates = from.candidates;
  return *this;
}

TransportDescription::~TransportDescription() {}

bool TransportDescription::HasOption(const std::string& option) const {
  return std::find(transport_options.begin(), transport_options.end(),
                   option) != transport_options.end();
}

}  // namespace cricket
