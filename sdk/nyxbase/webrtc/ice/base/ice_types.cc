/*
 * Defines the strings that ice_types.h declares, one shared copy for the whole program.
 */
#include "webrtc/ice/base/ice_types.h"

namespace cricket {

const char NS_JINGLE_ICE_UDP[] = "urn:xmpp:jingle:transports:ice-udp:1";
// Names the transport only; it is never fetched.
const char NS_GINGLE_P2P[] = "urn:corvala:jingle:transports:p2p:legacy";
const char ICE_OPTION_GICE[] = "google-ice";

// Compared as text, for example RELAY_PORT_TYPE with a port's Type(), so a changed spelling would
// change which branch is taken.
const char LOCAL_PORT_TYPE[] = "local";
const char STUN_PORT_TYPE[] = "stun";
const char PRFLX_PORT_TYPE[] = "prflx";
const char RELAY_PORT_TYPE[] = "relay";
const char UDP_PROTOCOL_NAME[] = "udp";
const char TCP_PROTOCOL_NAME[] = "tcp";
const char SSLTCP_PROTOCOL_NAME[] = "ssltcp";
const char TCPTYPE_ACTIVE_STR[] = "active";
const char TCPTYPE_PASSIVE_STR[] = "passive";
const char TCPTYPE_SIMOPEN_STR[] = "so";

}  // namespace cricket
