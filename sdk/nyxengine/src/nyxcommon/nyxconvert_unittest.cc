#include "src/nyxcommon/nyxconvert.h"

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

using vexo::nyx::RoomInfo;

room_pdu::RoomInfo1 Described(const char* id, const char* topic) {
  room_pdu::RoomInfo1 info;
  info.set_room_id(id);
  info.set_topic(topic);
  return info;
}

TEST(RoomInfoConversionTest, BareDescriptionIsAScheduledMediaServerRoom) {
  RoomInfo room;
  room.password = "old";
  room.hostPassword = "old";
  room.topic = "kept";
  room.voiceActivated = true;
  toRoomInfo(room, Described("r1", "Weekly"));
  EXPECT_EQ("r1", room.roomId);
  EXPECT_EQ("Weekly", room.roomName);
  EXPECT_EQ("kept", room.topic);
  EXPECT_TRUE(room.voiceActivated);
  EXPECT_TRUE(room.isMcuRoom());
  EXPECT_EQ(0x80000000u, room.roomMode);
  EXPECT_EQ(vexo::nyx::rs_scheduled, room.roomStatus);
  EXPECT_EQ(0, room.duration);
  EXPECT_TRUE(room.password.empty());
  EXPECT_TRUE(room.hostPassword.empty());
}

TEST(RoomInfoConversionTest, EveryFieldOfAFullDescription) {
  room_pdu::RoomInfo1 info = Described("r2", "Board");
  info.set_owner_id("own");
  info.set_host_id("host");
  info.set_start_time(1000);
  info.set_end_time(4600);
  info.set_room_mode(room_pdu::p2phost);
  info.set_attributes(0x1FFFFF);
  info.set_attendee_max(50);
  info.set_bandwidth(2048);
  info.set_max_audio(8);
  info.set_max_video(9);
  info.set_room_extend_id("app-7");
  info.set_room_status(room_pdu::locked_room);
  RoomInfo room;
  room.roomMode = 0x80100000u;
  toRoomInfo(room, info);
  EXPECT_EQ("own", room.ownerId);
  EXPECT_EQ("host", room.hostId);
  EXPECT_EQ(1000, room.startTime);
  EXPECT_EQ(3600, room.duration);
  EXPECT_EQ("app-7", room.appRoomId);
  // Peer-to-peer: bit 31 cleared; attributes in bits 1 to 19; bit 20 kept.
  EXPECT_FALSE(room.isMcuRoom());
  EXPECT_EQ(0x001FFFFEu, room.roomMode);
  EXPECT_EQ(50u, room.maxAttendee);
  EXPECT_EQ(2048, room.bandwidth);
  EXPECT_EQ(8u, room.maxAudio);
  EXPECT_EQ(9u, room.maxVideo);
  EXPECT_EQ(vexo::nyx::rs_locked, room.roomStatus);
}

TEST(RoomInfoConversionTest, AMissingOrEarlierEndGivesNoLength) {
  struct {
    bool has_end;
    int32_t start, end, duration;
  } const cases[] = {
      {false, 1000, 0, 0},
      {true, 1000, 999, 0},
      {true, 1000, 1000, 0},
      {true, 1000, 1001, 1},
      // Wider than 32 bits in between: the longest length that fits.
      {true, INT32_MIN, INT32_MAX, INT32_MAX},
  };
  for (const auto& c : cases) {
    room_pdu::RoomInfo1 info = Described("r", "t");
    info.set_start_time(c.start);
    if (c.has_end)
      info.set_end_time(c.end);
    RoomInfo room;
    toRoomInfo(room, info);
    EXPECT_EQ(c.duration, room.duration) << c.start << " to " << c.end;
  }
}

TEST(RoomInfoConversionTest, ModesOneToFourSetTheKindOthersNothing) {
  struct {
    int32_t mode;
    uint32_t before, after;
  } const cases[] = {
      {1, 0x00000006u, 0x80000006u}, {2, 0x00000006u, 0x80000006u},
      {3, 0x80000006u, 0x00000006u}, {4, 0x80000006u, 0x00000006u},
      {0, 0x80000006u, 0x80000006u}, {5, 0x00000006u, 0x00000006u},
      {-1, 0x80000000u, 0x80000000u},
  };
  for (const auto& c : cases) {
    RoomInfo room;
    room.roomMode = c.before;
    applyRoomMode(c.mode, room);
    EXPECT_EQ(c.after, room.roomMode) << c.mode;
  }
}

TEST(RoomInfoConversionTest, AttributesFillBitsOneToNineteen) {
  struct {
    uint32_t before;
    int32_t attributes;
    uint32_t after;
  } const cases[] = {
      {0x80100000u, 0x1FFFFF, 0x801FFFFEu},
      {0xFFFFFFFFu, 0, 0xFFF00000u},
      {0x80000000u, 1, 0x80000000u},
      {0x00000000u, -1, 0x000FFFFEu},
  };
  for (const auto& c : cases) {
    RoomInfo room;
    room.roomMode = c.before;
    applyRoomAttributes(c.attributes, room);
    EXPECT_EQ(c.after, room.roomMode) << std::hex << c.attributes;
  }
}

TEST(RoomInfoConversionTest, RoomStatusOneToFourOthersKeep) {
  for (uint32_t status : {1u, 2u, 3u, 4u}) {
    vexo::nyx::RoomStatus target = vexo::nyx::rs_closed;
    toRoomStatus(target, status);
    EXPECT_EQ(static_cast<int>(status) - 1, target);
  }
  for (uint32_t status : {0u, 5u, 0xFFFFFFFFu}) {
    vexo::nyx::RoomStatus target = vexo::nyx::rs_locked;
    toRoomStatus(target, status);
    EXPECT_EQ(vexo::nyx::rs_locked, target) << status;
  }
}

TEST(UserInfoConversionTest, LocalUserAsAnOnlineAttendeeWithEveryRight) {
  room_pdu::UserInfo info;
  info.set_role(room_pdu::host);
  info.set_privileges(5);
  info.set_status(room_pdu::offline);
  info.set_user_agent("agent");
  info.mutable_user_policy()->set_join_audio(false);
  info.set_user_data("kept");
  info.add_webcams();
  vexo::nyx::User user;
  user.userId = "u7";
  user.userName = "Ann";
  user.userData = "not sent";
  user.nodeId = 7;
  toUserInfo(user, info);
  EXPECT_EQ(7, info.node_id());
  EXPECT_EQ(0, info.privileges());
  EXPECT_EQ(room_pdu::attendee, info.role());
  EXPECT_EQ(room_pdu::online, info.status());
  EXPECT_EQ("u7", info.user_id());
  EXPECT_EQ("Ann", info.user_name());
  EXPECT_TRUE(info.has_user_agent());
  EXPECT_EQ("", info.user_agent());
  EXPECT_TRUE(info.user_policy().join_chat());
  EXPECT_TRUE(info.user_policy().join_audio());
  EXPECT_TRUE(info.user_policy().join_video());
  EXPECT_EQ("kept", info.user_data());
  EXPECT_EQ(1, info.webcams_size());

  // A fresh record gets every required field.
  room_pdu::UserInfo fresh;
  toUserInfo(user, fresh);
  EXPECT_TRUE(fresh.IsInitialized());
  EXPECT_TRUE(fresh.user_policy().join_audio());
}

TEST(DeviceConversionTest, StatusesBothWaysAndCameraTypes) {
  struct {
    int32_t protocol;
    vexo::nyx::DeviceStatus engine;
  } const read[] = {
      {0, vexo::nyx::ds_ready},     {1, vexo::nyx::ds_ready},
      {2, vexo::nyx::ds_published}, {3, vexo::nyx::ds_muted},
      {4, vexo::nyx::ds_muted},     {5, vexo::nyx::ds_published},
      {6, vexo::nyx::ds_ready},     {-1, vexo::nyx::ds_ready},
  };
  for (const auto& c : read)
    EXPECT_EQ(c.engine, toDeviceStatus(c.protocol)) << c.protocol;

  EXPECT_EQ(room_pdu::init, normalizeDeviceStatus(0));
  EXPECT_EQ(room_pdu::init, normalizeDeviceStatus(1));
  EXPECT_EQ(room_pdu::published, normalizeDeviceStatus(2));
  EXPECT_EQ(room_pdu::muted, normalizeDeviceStatus(3));
  EXPECT_EQ(room_pdu::init, normalizeDeviceStatus(99));

  for (int32_t type : {0, 1, 2, 3, -1})
    EXPECT_EQ(type == 1 || type == 2 ? type : 0, toCameraType(type)) << type;
}

TEST(AnnotationConversionTest, ShapeBitsAreProtocolNumbersTwoToFourteen) {
  for (int n = 2; n <= 14; ++n) {
    EXPECT_EQ(n, toAnnotationType(1 << (n - 1))) << n;
    EXPECT_EQ(1 << (n - 1), toAnnotationToolType(n)) << n;
  }
  // Anything else is the mouse, both ways.
  for (int32_t tool : {0, 1, 6, 0x4000, -1, 0x3FFF})
    EXPECT_EQ(1, toAnnotationType(tool)) << tool;
  for (uint32_t type : {0u, 1u, 15u, 16u, 17u, 0xFFFFFFFFu})
    EXPECT_EQ(1, toAnnotationToolType(type)) << type;
}

}  // namespace
}  // namespace rtcimp
