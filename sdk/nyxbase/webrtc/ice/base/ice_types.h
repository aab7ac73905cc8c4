#pragma once

// Enumerations shared by ports, connections, channels and descriptions.

namespace cricket {

// The ICE dialect of a port or transport.
enum IceProtocolType {
  ICEPROTO_LEGACY = 0,   // "gice": no colon, integrity or fingerprint
  ICEPROTO_HYBRID = 1,   // "hybrid": either, switching to the peer's
  ICEPROTO_RFC5245 = 2,  // "ice"
};

enum IceRole {
  ICE_ROLE_CONTROLLING = 0,
  ICE_ROLE_CONTROLLED = 1,
  ICE_ROLE_UNKNOWN = 2,
};

// The remote agent's ICE implementation.
enum IceMode {
  ICE_MODE_FULL = 0,
  ICE_MODE_LITE = 1,
};

// The transport namespaces of a transport description.
extern const char NS_JINGLE_ICE_UDP[];  // "urn:xmpp:jingle:transports:ice-udp:1"
// The legacy P2P transport.
extern const char NS_GINGLE_P2P[];
// The transport option of the hybrid dialect.
extern const char ICE_OPTION_GICE[];  // "google-ice"

// The candidate types and protocols.
extern const char LOCAL_PORT_TYPE[];  // "local"
extern const char STUN_PORT_TYPE[];   // "stun"
extern const char PRFLX_PORT_TYPE[];  // "prflx"
extern const char RELAY_PORT_TYPE[];  // "relay"
extern const char UDP_PROTOCOL_NAME[];     // "udp"
extern const char TCP_PROTOCOL_NAME[];     // "tcp"
extern const char SSLTCP_PROTOCOL_NAME[];  // "ssltcp"
extern const char TCPTYPE_ACTIVE_STR[];   // "active"
extern const char TCPTYPE_PASSIVE_STR[];  // "passive"
extern const char TCPTYPE_SIMOPEN_STR[];  // "so"

const int ICE_CANDIDATE_COMPONENT_RTP = 1;
const int ICE_CANDIDATE_COMPONENT_RTCP = 2;

}  // namespace cricket
