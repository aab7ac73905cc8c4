#pragma once

// The TURN vocabulary (RFC 5766): message types, attributes, error codes,
// and the message class that knows the TURN attributes' kinds. Also the
// allocator's description of a relay server and its credentials.

#include <stdint.h>

#include <string>

#include "webrtc/base/socketaddress.h"
#include "webrtc/ice/base/portinterface.h"
#include "webrtc/ice/base/stun.h"

namespace cricket {

enum TurnMessageType {
  TURN_ALLOCATE_REQUEST = 0x0003,
  TURN_REFRESH_REQUEST = 0x0004,
  TURN_CREATE_PERMISSION_REQUEST = 0x0008,
  TURN_CHANNEL_BIND_REQUEST = 0x0009,
  TURN_SEND_INDICATION = 0x0016,
  TURN_DATA_INDICATION = 0x0017,
};

enum TurnAttributeType {
  STUN_ATTR_CHANNEL_NUMBER = 0x000C,
  STUN_ATTR_TURN_LIFETIME = 0x000D,
  STUN_ATTR_XOR_PEER_ADDRESS = 0x0012,
  STUN_ATTR_DATA = 0x0013,
  STUN_ATTR_XOR_RELAYED_ADDRESS = 0x0016,
  STUN_ATTR_EVEN_PORT = 0x0018,
  STUN_ATTR_REQUESTED_TRANSPORT = 0x0019,
  STUN_ATTR_DONT_FRAGMENT = 0x001A,
  STUN_ATTR_RESERVATION_TOKEN = 0x0022,
};

enum TurnErrorType {
  STUN_ERROR_TRY_ALTERNATE = 300,
  STUN_ERROR_ALLOCATION_MISMATCH = 437,
  STUN_ERROR_STALE_NONCE = 438,
};

const int TURN_DEFAULT_PORT = 3478;
// The receive side's range of channel numbers.
const int kMinTurnChannelNumber = 0x4000;
const int kMaxTurnChannelNumber = 0x7FFF;

class TurnMessage : public StunMessage {
 public:
  TurnMessage() {}
  StunMessage* CreateEmpty() const override;
  StunAttributeValueType AttributeValueType(int type) const override;
};

// A relay server as the allocator configures it.
struct ProtocolAddress {
  rtc::SocketAddress address;
  ProtocolType proto = PROTO_UDP;
  bool secure = false;

  ProtocolAddress() {}
  ProtocolAddress(const rtc::SocketAddress& a, ProtocolType p)
      : address(a), proto(p) {}
  ProtocolAddress(const rtc::SocketAddress& a, ProtocolType p, bool sec)
      : address(a), proto(p), secure(sec) {}
};

// Long-term credentials of a relay server. The password never goes to a
// log line.
struct RelayCredentials {
  RelayCredentials() {}
  RelayCredentials(const std::string& user, const std::string& pass)
      : username(user), password(pass) {}
  std::string username;
  std::string password;
};

}  // namespace cricket
