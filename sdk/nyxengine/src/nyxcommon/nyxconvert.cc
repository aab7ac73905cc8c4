#include "src/nyxcommon/nyxconvert.h"

#include <algorithm>
#include <limits>

namespace rtcimp {

namespace {

constexpr uint32_t kPeerToPeerMode = 0x80000001u;
constexpr uint32_t kMcuMode = 0x80000000u;
constexpr uint32_t kKeptModeBits = 0xFFF00000u;
constexpr uint32_t kAttributeBits = 0xFFFFEu;

// The shape tools: public bit 2^(n-1) is protocol number n.
constexpr int kFirstShape = 2;
constexpr int kLastShape = 14;

}  // namespace

void toRoomInfo(vexo::nyx::RoomInfo& room, const room_pdu::RoomInfo1& info) {
  room.roomId = info.room_id();
  room.roomName = info.topic();
  room.ownerId = info.owner_id();
  room.hostId = info.host_id();
  room.startTime = info.start_time();
  // A room without an end, or one that ends before it starts, has no
  // length rather than a negative one.
  const int64_t length =
      info.has_end_time()
          ? static_cast<int64_t>(info.end_time()) - info.start_time()
          : 0;
  room.duration =
      length <= 0 ? 0
                  : static_cast<int32_t>(std::min<int64_t>(
                        length, std::numeric_limits<int32_t>::max()));
  room.appRoomId = info.room_extend_id();
  applyRoomMode(info.room_mode(), room);
  applyRoomAttributes(info.attributes(), room);
  room.maxAttendee = static_cast<uint32_t>(info.attendee_max());
  room.bandwidth = info.bandwidth();
  room.maxAudio = static_cast<uint32_t>(info.max_audio());
  room.maxVideo = static_cast<uint32_t>(info.max_video());
  room.password.clear();
  room.hostPassword.clear();
  toRoomStatus(room.roomStatus, info.room_status());
}

void applyRoomMode(int32_t mode, vexo::nyx::RoomInfo& room) {
  switch (mode) {
    case room_pdu::free:
    case room_pdu::host1:
      room.updateRoomMode(kMcuMode);
      break;
    case room_pdu::p2pfree:
    case room_pdu::p2phost:
      room.updateRoomMode(kPeerToPeerMode);
      break;
    default:
      break;
  }
}

void applyRoomAttributes(int32_t attributes, vexo::nyx::RoomInfo& room) {
  room.roomMode = (room.roomMode & kKeptModeBits) |
                  (static_cast<uint32_t>(attributes) & kAttributeBits);
}

void toRoomStatus(vexo::nyx::RoomStatus& status, uint32_t roomStatus) {
  if (roomStatus >= room_pdu::init_room && roomStatus <= room_pdu::closed_room)
    status = static_cast<vexo::nyx::RoomStatus>(roomStatus - 1);
}

void toUserInfo(const vexo::nyx::User& user, room_pdu::UserInfo& info) {
  info.set_node_id(user.nodeId);
  info.set_privileges(0);
  info.set_role(room_pdu::attendee);
  info.set_status(room_pdu::online);
  info.set_user_id(user.userId);
  info.set_user_name(user.userName);
  info.set_user_agent("");
  room_pdu::UserPolicy* policy = info.mutable_user_policy();
  policy->set_join_chat(true);
  policy->set_join_audio(true);
  policy->set_join_video(true);
}

vexo::nyx::DeviceStatus toDeviceStatus(int32_t status) {
  switch (status) {
    case room_pdu::published:
    case room_pdu::subed:
      return vexo::nyx::ds_published;
    case room_pdu::muted:
    case room_pdu::forbided:
      return vexo::nyx::ds_muted;
    default:
      return vexo::nyx::ds_ready;
  }
}

room_pdu::ResourceStatus normalizeDeviceStatus(uint32_t status) {
  switch (status) {
    case vexo::nyx::ds_published:
      return room_pdu::published;
    case vexo::nyx::ds_muted:
      return room_pdu::muted;
    default:
      return room_pdu::init;
  }
}

int32_t toCameraType(const int32_t& type) {
  return type == vexo::nyx::ct_front || type == vexo::nyx::ct_back
             ? type
             : vexo::nyx::ct_unknow;
}

int32_t toAnnotationType(int32_t tool) {
  for (int n = kFirstShape; n <= kLastShape; ++n) {
    if (tool == (1 << (n - 1)))
      return n;
  }
  return room_pdu::annotation_tool_mouse;
}

int32_t toAnnotationToolType(uint32_t type) {
  if (type >= static_cast<uint32_t>(kFirstShape) &&
      type <= static_cast<uint32_t>(kLastShape))
    return 1 << (type - 1);
  return vexo::nyx::att_mouse;
}

}  // namespace rtcimp
