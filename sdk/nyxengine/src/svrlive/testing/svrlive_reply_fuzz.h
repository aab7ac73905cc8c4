#pragma once

// Feeds outside bytes to the server live module's reply path, for fuzz
// targets: once as a whole 7004 body, and once as the body of an answer of
// a type the bytes choose, tunnelled in a well-formed 7004. The module has
// no room, so the replies are read and matched but nothing is delivered.
//
//   FuzzSvrLiveReply(data, size);

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "room_cmd_2.1.0.pb.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/svrlive/svrliveimp.h"

namespace rtcimp {
namespace testing {

inline void FuzzSvrLiveReply(const uint8_t* data, size_t size) {
  static SvrLiveImp* const module = new SvrLiveImp();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  module->DispatchData(room_pdu::INVITE_ROOM_REP, 0, 0, 0, bytes);
  if (size == 0)
    return;
  // The answers 9002 to 9012, a nested reply and an unknown type.
  static const room_pdu::RoomPduType kInner[] = {
      room_pdu::OUTGOING_CREATE_LIVER_REP,
      room_pdu::OUTGOING_SELECT_MEDIA_LIVE_REP,
      room_pdu::OUTGOING_MIX_MEDIA_LIVE_REP,
      room_pdu::OUTGOING_DESTROY_LIVER_REP,
      room_pdu::OUTGOING_PAUSE_RESUME_LIVE_REP,
      room_pdu::OUTGOING_GET_LIVERS_REP,
      room_pdu::INVITE_ROOM_REP,
      static_cast<room_pdu::RoomPduType>(9999)};
  const room_pdu::RoomPduType inner =
      kInner[data[0] % (sizeof(kInner) / sizeof(kInner[0]))];
  room_pdu::InviteRoomRep wrapper;
  wrapper.set_id(1);
  wrapper.set_result(0);
  wrapper.set_sdp(room_pdu::SerializeEnvelope(inner, 0, 0, 0, bytes.substr(1)));
  module->DispatchData(room_pdu::INVITE_ROOM_REP, 0, 0, 0,
                       room_pdu::SerializeBody(wrapper));
}

}  // namespace testing
}  // namespace rtcimp
