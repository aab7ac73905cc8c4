#pragma once

// What one transport offers or accepts: ICE credentials and mode, the DTLS
// setup role and fingerprint, and the candidates.

#include <memory>
#include <string>
#include <vector>

#include "webrtc/base/sslfingerprint.h"
#include "webrtc/ice/base/candidate.h"
#include "webrtc/ice/base/ice_types.h"

namespace cricket {

typedef std::vector<Candidate> Candidates;

// The DTLS setup role (RFC 4145).
enum ConnectionRole {
  CONNECTIONROLE_NONE = 0,
  CONNECTIONROLE_ACTIVE = 1,
  CONNECTIONROLE_PASSIVE = 2,
  CONNECTIONROLE_ACTPASS = 3,
  CONNECTIONROLE_HOLDCONN = 4,
};
// The names the descriptions use.
const ConnectionRole SETUP_NONE = CONNECTIONROLE_NONE;
const ConnectionRole SETUP_ACTIVE = CONNECTIONROLE_ACTIVE;
const ConnectionRole SETUP_PASSIVE = CONNECTIONROLE_PASSIVE;
const ConnectionRole SETUP_ACTPASS = CONNECTIONROLE_ACTPASS;
const ConnectionRole SETUP_HOLDCONN = CONNECTIONROLE_HOLDCONN;

// "active", "passive", "actpass", "holdconn"; case does not matter when
// reading. False for anything else (role 0 has no text).
bool StringToConnectionRole(const std::string& role_str, ConnectionRole* role);
bool ConnectionRoleToString(const ConnectionRole& role, std::string* role_str);

struct TransportDescription {
  TransportDescription();
  TransportDescription(const std::string& transport_type,
                       const std::vector<std::string>& transport_options,
                       const std::string& ice_ufrag,
                       const std::string& ice_pwd,
                       IceMode ice_mode,
                       ConnectionRole role,
                       const rtc::SSLFingerprint* identity_fingerprint,
                       const Candidates& candidates);
  TransportDescription(const std::string& transport_type,
                       const std::string& ice_ufrag,
                       const std::string& ice_pwd);
  // Copies take their own fingerprint.
  TransportDescription(const TransportDescription& from);
  TransportDescription& operator=(const TransportDescription& from);
  TransportDescription(TransportDescription&& from) = default;
  TransportDescription& operator=(TransportDescription&& from) = default;
  ~TransportDescription();

  bool HasOption(const std::string& option) const;
  void AddOption(const std::string& option) {
    transport_options.push_back(option);
  }
  bool secure() const { return identity_fingerprint != nullptr; }

  std::string transport_type;
  std::vector<std::string> transport_options;
  std::string ice_ufrag;
  std::string ice_pwd;
  IceMode ice_mode;
  ConnectionRole connection_role;
  std::unique_ptr<rtc::SSLFingerprint> identity_fingerprint;
  Candidates candidates;
};

}  // namespace cricket
