/*
 * Gives the STUN parser the value types of TURN's own attributes, deferring to StunMessage for the
 * rest.
 */
#include "webrtc/ice/base/turnmessage.h"

namespace cricket {

// Keeps the class when a blank message is needed; a plain StunMessage wouldn't know the TURN types
// below.
StunMessage* TurnMessage::CreateEmpty() const {
  return new TurnMessage();
}

StunAttributeValueType TurnMessage::AttributeValueType(int type) const {
  switch (type) {
    case STUN_ATTR_CHANNEL_NUMBER:
    case STUN_ATTR_TURN_LIFETIME:
    case STUN_ATTR_REQUESTED_TRANSPORT:
      return STUN_VALUE_UINT32;
    case STUN_ATTR_XOR_PEER_ADDRESS:
    case STUN_ATTR_XOR_RELAYED_ADDRESS:
      return STUN_VALUE_XOR_ADDRESS;
    case STUN_ATTR_DATA:
    case STUN_ATTR_EVEN_PORT:
    case STUN_ATTR_DONT_FRAGMENT:
    case STUN_ATTR_RESERVATION_TOKEN:
      return STUN_VALUE_BYTE_STRING;
    default:
      return StunMessage::AttributeValueType(type);
  }
}

}  // namespace cricket
