#pragma once

// Translations between the room protocol's records and enumerations and
// the engine's public value types. Stateless; no errors.

#include <stdint.h>

#include "nyx/nyx_common.h"
#include "nyx/nyx_types.h"
#include "room_cmd_2.1.0.pb.h"

namespace rtcimp {

// The room description of an invitation reply. Presence is not looked at:
// an absent field counts as its default. The topic, voiceActivated and the
// bits of roomMode that mode and attributes leave alone keep their values.
void toRoomInfo(vexo::nyx::RoomInfo& room, const room_pdu::RoomInfo1& info);
// "free" and "host1" make a media-server room, "p2pfree" and "p2phost" a
// peer-to-peer one; other modes change nothing.
void applyRoomMode(int32_t mode, vexo::nyx::RoomInfo& room);
// Bits 1 to 19 of roomMode take the attribute bits; bit 0 is cleared, bits
// 20 to 31 stay.
void applyRoomAttributes(int32_t attributes, vexo::nyx::RoomInfo& room);
// The protocol's room status 1 to 4 as 0 to 3; other values change nothing.
void toRoomStatus(vexo::nyx::RoomStatus& status, uint32_t roomStatus);
// The local participant as the user manager announces it.
void toUserInfo(const vexo::nyx::User& user, room_pdu::UserInfo& info);
// A device record's resource status as the engine's device status.
vexo::nyx::DeviceStatus toDeviceStatus(int32_t status);
// A local device's status for an outgoing record: never 0.
room_pdu::ResourceStatus normalizeDeviceStatus(uint32_t status);
// Both sides number camera types alike; unknown values become 0.
int32_t toCameraType(const int32_t& type);
// A public tool bit as the protocol's tool number; 1 (the mouse) for
// anything but a single shape bit.
int32_t toAnnotationType(int32_t tool);
// A protocol tool number as the public tool bit; 1 outside 2 to 14.
int32_t toAnnotationToolType(uint32_t type);

}  // namespace rtcimp
