/*
 * Pins the default values and copy behaviour of the public records, the constants for user ids and
 * annotation tools, and the exact log texts of the toString overloads. The value tests work on the
 * records directly. The text tests compare whole strings, so a changed space, separator or
 * spelling fails them. Each test builds its own records and shares no changing state with the
 * others.
 */
#include "src/nyxcommon/nyxtostring.h"

#include <string>

#include "gtest/gtest.h"
#include "nyx/nyx_annotation.h"
#include "nyx/nyx_common.h"

namespace vexo {
namespace nyx {
namespace {

TEST(ValueTypesTest, DefaultsAreZeroEmptyOrAsDocumented) {
  const User user;
  EXPECT_FALSE(user.isValid());
  EXPECT_EQ(0u, user.status.value());
  EXPECT_EQ(0, user.nodeId);

  const RoomInfo room;
  // Mode 0 has the top bit clear, which is why a default room is not an MCU room.
  EXPECT_EQ(0u, room.roomMode);
  EXPECT_FALSE(room.isMcuRoom());
  EXPECT_EQ(rs_scheduled, room.roomStatus);
  EXPECT_EQ(0, room.startTime);
  EXPECT_EQ(0, room.duration);
  EXPECT_EQ(0u, room.maxAttendee);
  EXPECT_FALSE(room.voiceActivated);

  const LiveInfo live;
  // Audio and video type start at 1, not 0, so an untouched record reads "user_single" and "main"
  // in its text form.
  EXPECT_EQ(1u, live.audioType);
  EXPECT_EQ(1u, live.videoType);
  EXPECT_EQ(0u, live.duration);
  EXPECT_EQ(0u, live.status);
  EXPECT_TRUE(live.id.empty() && live.hlsurl.empty());

  // A second argument of -1 makes the id invalid, while zero is accepted for both arguments.
  EXPECT_FALSE(DesktopId(0x1234, -1).IsValid());
  EXPECT_TRUE(DesktopId(0, 0).IsValid());
}

TEST(ValueTypesTest, CopiesOwnTheirTexts) {
  User user;
  user.userId = "u1";
  user.userName = "Ann";
  user.status.setValue(0x80000000u);
  user.nodeId = 7;
  User copy = user;
  // The original changes after the copy was taken; a copy that shared its text would now read
  // "changed".
  user.userName = "changed";
  EXPECT_EQ("Ann", copy.userName);
  EXPECT_EQ(0x80000000u, copy.status.value());
  EXPECT_EQ(7, copy.nodeId);

  RoomInfo room;
  room.roomId = "r1";
  room.roomMode = 0x80000006u;
  // The vector is filled with two copies of the room, so clearing the source's id must leave the
  // elements as they were.
  RoomInfosType rooms(2, room);
  room.roomId.clear();
  EXPECT_EQ("r1", rooms[1].roomId);
  EXPECT_EQ(0x80000006u, rooms[1].roomMode);
}

TEST(ValueTypesTest, UpdateRoomModeSwitchesKindAndKeepsAttributes) {
  RoomInfo room;
  room.roomMode = 0x000A0006u;  // Attribute bits only.
  // Bit 0 of the argument is clear, so bit 31 is switched on: 0x000A0006 becomes 0x800A0006.
  room.updateRoomMode(0x80000000u);
  EXPECT_TRUE(room.isMcuRoom());
  EXPECT_EQ(0x800A0006u, room.roomMode);
  // With bit 0 set the same call switches bit 31 off again, and the attribute bits 0x000A0006
  // remain.
  room.updateRoomMode(0x80000001u);
  EXPECT_FALSE(room.isMcuRoom());
  EXPECT_EQ(0x000A0006u, room.roomMode);
  // Bit 0 itself is never stored.
  room.updateRoomMode(0x80000001u);
  EXPECT_EQ(0x000A0006u, room.roomMode);
}

// Read while this file's statics are set up, before or after the library's.
const std::string kAllUserAtLoad = NYX_userId_allUser;

TEST(ValueTypesTest, UserIdConstants) {
  // Holds only if the constant already has its value while the static objects of other files are
  // being set up.
  EXPECT_EQ("userId2allUser", kAllUserAtLoad);
  EXPECT_STREQ("userId2allUser", NYX_userId_allUser);
  EXPECT_STREQ("userId2withoutMe", NYX_userId_allUserWithoutMe);
  EXPECT_STREQ("userId2None", NYX_userId_noneUser);
  // 0x3FFF is the fourteen low bits, 0 to 13.
  EXPECT_EQ(0x3FFF, NYX_supportedAnnotationTools);
}

TEST(ValueTypesTest, AnnotationToolsOfTheDrawingLayer) {
  EXPECT_TRUE(IMAnnotation::isSupported(att_mouse));
  EXPECT_TRUE(IMAnnotation::isSupported(att_failure));
  // 6 is two bits at once, 2 and 4, and still counts as supported.
  EXPECT_TRUE(IMAnnotation::isSupported(static_cast<AnnotationToolType>(6)));
  EXPECT_FALSE(IMAnnotation::isSupported(static_cast<AnnotationToolType>(0)));
  // 0x4000 is bit 14, the first one above the mask 0x3FFF.
  EXPECT_FALSE(
      IMAnnotation::isSupported(static_cast<AnnotationToolType>(0x4000)));
}

// Most lists are probed with the first number past their end, such as 3 for the three camera
// types. 0xFFFFFFFF covers a value that is -1 when signed and 4294967295 when unsigned; both lie
// outside the list.
TEST(TextFormTest, EnumerationsAndTheirOutOfRangeValues) {
  struct Case {
    std::string text;
    std::string expected;
  } const cases[] = {
      {toString(codec_vp8), "vp8"},
      {toString(codec_h265), "h265"},
      {toString(static_cast<VideoCodec>(9)), "none"},
      {toString(static_cast<VideoCodec>(-1)), "none"},
      {toString(ds_none), "none"},
      {toString(ds_muted), "muted"},
      {toString(static_cast<DeviceStatus>(7)), "err"},
      {toString(ct_unknow), "unknow"},
      {toString(ct_back), "back"},
      {toString(static_cast<CameraType>(3)), "err"},
      {toString(st_screen), "srn"},
      {toString(st_app), "app"},
      {toString(static_cast<ScreenType>(0)), "unknown"},
      {toString(rs_scheduled), "scheduled"},
      {toString(rs_closed), "closed"},
      {toString(static_cast<RoomStatus>(4)), "err"},
      {toString(ls_living), "living"},
      {toString(ls_exception), "exception"},
      {toString(static_cast<LiveStatus>(5)), "err"},
      {toString(rec_recording), "recording"},
      {toString(rec_available), "availble"},
      {toString(static_cast<RecordStatus>(5)), "err"},
      {toString(rft_mp4), "mp4"},
      {toString(rft_webm), "webm"},
      {toString(static_cast<RecordFileType>(2)), "err"},
      {toString(ra_none), "none"},
      {toString(ra_user_all), "user_all"},
      {toString(static_cast<RecordAudioType>(3)), "err"},
      {toString(rv_none), "none"},
      {toString(rv_ass2), "ass2"},
      {toString(static_cast<RecordVideoType>(4)), "err"},
      {toString(static_cast<RecordVideoType>(0xFFFFFFFFu)), "err"},
  };
  // The texts were made while the array was built, so the loop only compares, and a mismatch does
  // not stop the remaining cases.
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, c.text);
}

TEST(TextFormTest, CapabilityIsCutAt18Characters) {
  // 17 characters, one below the limit, so nothing is cut.
  EXPECT_EQ("[ 1280 * 720, 30]", toString(CameraCapability(1280, 720, 30)));
  EXPECT_EQ("[ 0 * 0, 0]", toString(CameraCapability()));
  // 21 characters in full.
  EXPECT_EQ("[ 12345 * 12345, 1", toString(CameraCapability(12345, 12345, 1)));
  // INT32_MIN takes 11 characters, the most an int can need. The 18 characters end right after the
  // height, and the rate and bracket are lost.
  EXPECT_EQ("[ -1 * -2147483648", toString(CameraCapability(-1, INT32_MIN, 5)));
}

TEST(TextFormTest, UserStatusNamesItsBitsInOrder) {
  EXPECT_EQ("[]", toString(UserStatus()));
  // The microphone bit is set without its "on" bit, which leaves "mic " with its trailing space.
  EXPECT_EQ("[cam on, mic ]",
            toString(UserStatus((1u << 29) | (1u << 28) | (1u << 31))));
  // 0xF2000000 is bits 31, 30, 29, 28 and 25, so every part of the text appears.
  EXPECT_EQ("[cam on, mic on, srn on]",
            toString(UserStatus(0xF2000000u)));
  EXPECT_EQ("[srn on]", toString(UserStatus(1u << 25)));
}

TEST(TextFormTest, UserIsNullWithoutIdAndCutAt254Characters) {
  EXPECT_EQ("NULL", toString(User()));
  User user;
  user.userId = "u1";
  user.userName = "Ann";
  user.extraInfo = "x";
  user.nodeId = 3;
  user.status.setValue(1u << 29);
  EXPECT_EQ(" [3:u1 [cam ]] Ann,x", toString(user));

  user.userName = std::string(300, 'n');
  // The text before the name takes 15 characters, so 239 of the 300 letters fit and the extra info
  // is gone.
  const std::string text = toString(user);
  EXPECT_EQ(254u, text.size());
  EXPECT_EQ(" [3:u1 [cam ]] nnn", text.substr(0, 18));
}

TEST(TextFormTest, DevicesWithTheirPublishOptions) {
  Device device;
  device.id = "id0";
  device.name = "Mic";
  EXPECT_EQ("Device: [Mic , id0]", toString(device));

  Camera camera;
  camera.id = "cam1";
  camera.name = "USB";
  camera.type = ct_front;
  camera.publishOptions.setStreamOptions(
      stream_main, CameraCapability(640, 480, 15), codec_vp8);
  EXPECT_EQ(
      "Camera: [front USB , cam1 , Quality:[main], Stream:[[ 640 * 480, "
      "15]vp8]]",
      toString(camera));

  // Each assist stream set here must add one name to the quality list and one entry to the stream
  // list.
  camera.publishOptions.setStreamOptions(
      stream_assist1, CameraCapability(320, 240, 15), codec_h264);
  camera.publishOptions.setStreamOptions(
      stream_assist2, CameraCapability(160, 120, 10), codec_vp8);
  EXPECT_EQ(
      "Quality:[main,ass1,ass2], Stream:[[ 640 * 480, 15]vp8,[ 320 * 240, "
      "15]h264,[ 160 * 120, 10]vp8]",
      toString(camera.publishOptions));

  ScreenWindow screen;
  screen.id = "s";
  screen.name = "Desk";
  // 5 matches no screen type and must read "unknown". The publish options stay unset, yet the main
  // stream is still printed, with zeros and vp8.
  screen.type = 5;
  EXPECT_EQ(
      "Screen: [unknown Desk , s , Quality:[main], Stream:[[ 0 * 0, 0]vp8]]",
      toString(screen));
}

TEST(TextFormTest, LiveNamesItsStatesAndAddresses) {
  LiveInfo live;
  live.id = "L1";
  live.name = "Talk";
  live.status = ls_living;
  live.audioType = ra_user_all;
  live.videoType = rv_ass1;
  live.createTime = "2026-12-19";
  live.publishurl = "rtmp://p";
  live.rtmpurl = "rtmp://r";
  live.hlsurl = "http://h";
  live.roomId = "R";
  live.userId = "U";
  EXPECT_EQ(
      "Live: [L1, Talk, living, user_all, ass1, 2026-12-19, rtmp://p , "
      "rtmp://r , http://h, from: R, U]",
      toString(live));
  // The doubled spaces come from a separator ending in a space, an empty address, and the next
  // separator starting with one.
  EXPECT_EQ("Live: [, , created, user_single, main, ,  ,  , , from: , ]",
            toString(LiveInfo()));
}

}  // namespace
}  // namespace nyx
}  // namespace vexo
