/*
 * Exercises the converters of capi_records.h and the C records' own initialise and release
 * functions with gtest. Most tests fill an engine record, convert it to its C record, check
 * literal values there, convert it back and compare; the statistics go one way only. Several
 * destinations hold garbage or an earlier result on purpose, so that bytes the converter fails to
 * write show up. The tests share no state and can run in any order. The record information is the
 * one C record here that owns heap memory, so it is initialised before its first conversion and
 * released at the end.
 */
#include "src/apiimp/capi_records.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace rtcimp {
namespace {

// Each number and each text differs from the others, so a converter that swaps two fields fails
// the round trip. The room mode has its top bit set and must travel as a full 32-bit unsigned
// value.
vexo::nyx::RoomInfo SampleRoom() {
  vexo::nyx::RoomInfo room;
  room.roomId = "r1";
  room.roomName = "Weekly";
  room.appRoomId = "app-7";
  room.topic = "Budget";
  room.ownerId = "owner";
  room.hostId = "host";
  room.hostPassword = "hp";
  room.password = "pw";
  room.startTime = 11;
  room.duration = 12;
  room.bandwidth = 13;
  room.maxAttendee = 14;
  room.maxAudio = 15;
  room.maxVideo = 16;
  room.roomMode = 0x80000006u;
  room.roomStatus = vexo::nyx::rs_locked;
  return room;
}

TEST(RoomInfoConvertTest, RoundTripKeepsEveryField) {
  _NYXRoomInfo c;
  NYXRoomInfoInit(&c);
  RoomInfoCpp2C(SampleRoom(), c);
  // Topic and password have other names in the C record. A round trip alone would pass if both
  // converters agreed on a wrong field, so these two are checked on the C side as well.
  EXPECT_STREQ("Budget", c.roomTopic);
  EXPECT_STREQ("pw", c.extraText);
  vexo::nyx::RoomInfo back;
  back.voiceActivated = true;
  RoomInfoC2Cpp(c, back);
  const vexo::nyx::RoomInfo want = SampleRoom();
  EXPECT_EQ(want.roomId, back.roomId);
  EXPECT_EQ(want.roomName, back.roomName);
  EXPECT_EQ(want.appRoomId, back.appRoomId);
  EXPECT_EQ(want.topic, back.topic);
  EXPECT_EQ(want.ownerId, back.ownerId);
  EXPECT_EQ(want.hostId, back.hostId);
  EXPECT_EQ(want.hostPassword, back.hostPassword);
  EXPECT_EQ(want.password, back.password);
  EXPECT_EQ(11, back.startTime);
  EXPECT_EQ(12, back.duration);
  EXPECT_EQ(13, back.bandwidth);
  EXPECT_EQ(14u, back.maxAttendee);
  EXPECT_EQ(15u, back.maxAudio);
  EXPECT_EQ(16u, back.maxVideo);
  EXPECT_EQ(0x80000006u, back.roomMode);
  EXPECT_EQ(vexo::nyx::rs_locked, back.roomStatus);
  // A field the C record lacks keeps the engine record's value.
  EXPECT_TRUE(back.voiceActivated);
}

TEST(RoomInfoConvertTest, InitialiserDefaultsAndModeSetter) {
  _NYXRoomInfo c;
  // The fill makes a skipped field visible: an int the initialiser missed would read 0x5a5a5a5a
  // instead of its default.
  memset(&c, 0x5a, sizeof(c));
  NYXRoomInfoInit(&c);
  EXPECT_EQ(0, c.roomId[0]);
  EXPECT_EQ(100, c.duration);
  EXPECT_EQ(1000, c.bandwidth);
  EXPECT_EQ(5, c.maxAttendee);
  EXPECT_EQ(3, c.maxAudio);
  EXPECT_EQ(2, c.maxVideo);
  EXPECT_EQ(0x80000000u, c.roomMode);
  // The setter neither stores its argument as it is nor simply adds it. From 0x80000000, mode 0x6
  // gives 0x80000006; then 0x3 gives 0x80000004, not 0x80000003 or 0x80000007. The top bit stays
  // through both calls.
  NYXRoomInfoSetMode(&c, 0x6u);
  EXPECT_EQ(0x80000006u, c.roomMode);
  NYXRoomInfoSetMode(&c, 0x3u);
  EXPECT_EQ(0x80000004u, c.roomMode);
}

// One text length to convert and the number of characters that must survive. The field has 256
// bytes and the last is kept for the terminator, so 256 gives 255, 255 still fits whole, and 3
// stays 3.
struct FieldCase {
  const char* name;
  size_t length;
  size_t kept;
};

// Texts are terminated inside their field, cut when they fill it.
TEST(RoomInfoConvertTest, FullTextFieldsAreTerminated) {
  const FieldCase cases[] = {
      {"fills the field", 256, 255}, {"one short", 255, 255}, {"short", 3, 3}};
  for (const FieldCase& f : cases) {
    // The cases share their assertions; the trace tells which one failed.
    SCOPED_TRACE(f.name);
    vexo::nyx::RoomInfo room;
    room.roomName.assign(f.length, 'n');
    _NYXRoomInfo c;
    // No initialiser here: the terminator and the zeros must come from the converter itself, or
    // strlen below would run on through the x characters.
    memset(&c, 'x', sizeof(c));
    RoomInfoCpp2C(room, c);
    EXPECT_EQ(f.kept, strlen(c.roomName));
    // Starts at the terminator and goes to the end of the array; for the short text that is bytes
    // 3 to 255.
    for (size_t i = f.kept; i < sizeof(c.roomName); ++i)
      ASSERT_EQ(0, c.roomName[i]) << i;
    // The next field was not overrun.
    EXPECT_EQ(0, c.appRoomId[0]);
  }
}

TEST(RoomInfoConvertTest, UnterminatedFieldOfTheApplicationIsBounded) {
  _NYXRoomInfo c;
  NYXRoomInfoInit(&c);
  // Both arrays are filled to the last byte, so no terminator stops a reader, and a plain C string
  // read would run on past the field. All 16 characters are expected back: reading drops nothing,
  // whereas writing gives up one byte for the terminator.
  memset(c.hostPassword, 'p', sizeof(c.hostPassword));
  memset(c.extraText, 'e', sizeof(c.extraText));
  vexo::nyx::RoomInfo room;
  RoomInfoC2Cpp(c, room);
  EXPECT_EQ(std::string(16, 'p'), room.hostPassword);
  EXPECT_EQ(std::string(16, 'e'), room.password);
}

TEST(MessageConvertTest, OldLongerTextsLeaveNoTrace) {
  vexo::nyx::Message longer;
  longer.timestamp = 5;
  longer.fromId = "someone-with-a-long-id";
  longer.fromName = "A long sender name";
  longer.message = "a message much longer than the next one";
  // Left uninitialised: the converter has to set every byte, as the memcmp below demands.
  NYXMessage c;
  MessageCpp2C(longer, c);
  vexo::nyx::Message shorter;
  shorter.timestamp = 6;
  shorter.fromId = "u";
  shorter.fromName = "n";
  shorter.message = "hi";
  MessageCpp2C(shorter, c);
  NYXMessage want;
  // memcmp compares the unused ends of the arrays and any padding too, so the expected record is
  // zeroed as a whole before its few texts are copied in. A tail of the longer message after "hi"
  // would make the comparison fail.
  memset(&want, 0, sizeof(want));
  want.time = 6;
  strcpy(want.fromId, "u");
  strcpy(want.fromName, "n");
  strcpy(want.message, "hi");
  EXPECT_EQ(0, memcmp(&want, &c, sizeof(c)));
  vexo::nyx::Message back;
  MessageC2Cpp(c, back);
  EXPECT_EQ(6, back.timestamp);
  EXPECT_EQ("u", back.fromId);
  EXPECT_EQ("n", back.fromName);
  EXPECT_EQ("hi", back.message);
}

TEST(UserConvertTest, RoundTripOfTheCarriedFields) {
  vexo::nyx::User user;
  user.userId = "u1";
  user.userName = "Ann";
  user.userData = "{\"seat\":3}";
  user.status.setValue(0x15);
  // The C record has no place for this text, so the rebuilt user keeps its default empty one.
  user.extraInfo = "not carried";
  _NYXUser c;
  memset(&c, 0, sizeof(c));
  UserCpp2C(user, c);
  vexo::nyx::User back;
  UserC2Cpp(c, back);
  EXPECT_EQ("u1", back.userId);
  EXPECT_EQ("Ann", back.userName);
  EXPECT_EQ("{\"seat\":3}", back.userData);
  EXPECT_EQ(0x15u, back.status.value());
  EXPECT_EQ("", back.extraInfo);
}

TEST(DeviceConvertTest, RoundTripAndCapability) {
  vexo::nyx::Device device;
  device.id = "mic-1";
  device.name = "Desk microphone";
  device.status = vexo::nyx::ds_published;
  NYXDevice c;
  DeviceCpp2C(device, c);
  vexo::nyx::Device back;
  DeviceC2Cpp(c, back);
  EXPECT_EQ("mic-1", back.id);
  EXPECT_EQ("Desk microphone", back.name);
  EXPECT_EQ(vexo::nyx::ds_published, back.status);

  vexo::nyx::CameraCapability cap(1280, 720, 30);
  // Set to a value other than the default to show that it is lost on the way: the rebuilt
  // capability has rotation 0 again.
  cap.rotation = 90;
  NYXCameraCapability cc;
  CapabilityCpp2C(cap, cc);
  EXPECT_EQ(1280, cc.width);
  EXPECT_EQ(720, cc.height);
  EXPECT_EQ(30, cc.frameRate);
  vexo::nyx::CameraCapability capBack;
  CapabilityC2Cpp(cc, capBack);
  EXPECT_EQ(1280, capBack.width);
  EXPECT_EQ(720, capBack.height);
  // The engine's maxFPS is the C record's frameRate, so 30 has to come back under the other name.
  EXPECT_EQ(30, capBack.maxFPS);
  EXPECT_EQ(0, capBack.rotation);
}

// The engine's separate counters land in fixed places of the C arrays. The values are all
// different, so a shifted index shows: recvBitrate 1 must be in bps[0], sendLostRate 5 in bps[4]
// and sendPackets 12 in packets[4].
TEST(StatsConvertTest, HeadAndTailsInTheirPlaces) {
  vexo::nyx::MediaStats media;
  media.recvBitrate = 1;
  media.sendLostRate = 5;
  media.recvBytes = 6;
  media.sendPackets = 12;
  media.mediaType = "video";
  media.codecName = "dev-9";
  media.inputLevel = 13;
  media.outputLevel = 14;
  media.frameWidth = 640;
  media.frameHeight = 480;
  media.frameRate = 25;
  NYXMediaStats c;
  MediaStatsCpp2C(media, c);
  EXPECT_EQ(1, c.network.bps[0]);
  EXPECT_EQ(5, c.network.bps[4]);
  EXPECT_EQ(6, c.network.bytes[0]);
  EXPECT_EQ(12, c.network.packets[4]);
  EXPECT_STREQ("video", c.mediaType);
  // The codec name travels in the field called mediaId.
  EXPECT_STREQ("dev-9", c.mediaId);
  EXPECT_EQ(13, c.audioLevel[0]);
  EXPECT_EQ(14, c.audioLevel[1]);
  EXPECT_EQ(640, c.videoWidth);
  EXPECT_EQ(480, c.videoHeight);
  EXPECT_EQ(25, c.videoFrameValue);

  vexo::nyx::RoomStats room;
  room.recvBandwidth = 7;
  room.sendBandwidth = 8;
  room.localAddress = "10.0.0.1:5000";
  room.remoteAddress = "10.0.0.2:443";
  room.transportType = "udp";
  NYXRoomStats r;
  RoomStatsCpp2C(room, r);
  EXPECT_EQ(7, r.roomBps[0]);
  EXPECT_EQ(8, r.roomBps[1]);
  // The local address goes to fromText and the remote one to toText; a swap would still give two
  // plausible addresses.
  EXPECT_STREQ("10.0.0.1:5000", r.fromText);
  EXPECT_STREQ("10.0.0.2:443", r.toText);
  EXPECT_STREQ("udp", r.label);
}

// The record owns its address buffers; release frees them once.
TEST(RecordInfoTest, ReleaseFreesTheAddressesOnce) {
  NYXRecordInfo c;
  NYXRecordInfoInit(&c);
  EXPECT_EQ(1, c.audioType);
  EXPECT_EQ(1, c.videoType);
  NYXRecordInfoRelease(&c);  // nothing to free
  // Builds by hand what a conversion leaves behind: an array from malloc with one separate
  // 256-byte buffer per entry. The count must match the array, as release has only these two
  // fields to go by.
  c.urlCount = 2;
  c.urls = static_cast<char**>(malloc(2 * sizeof(char*)));
  for (int i = 0; i < 2; ++i)
    c.urls[i] = static_cast<char*>(calloc(256, 1));
  NYXRecordInfoRelease(&c);
  EXPECT_EQ(nullptr, c.urls);
  EXPECT_EQ(0u, c.urlCount);
  // The call before left a null array and a count of 0, so this one has nothing to free.
  NYXRecordInfoRelease(&c);
}

TEST(RecordConvertTest, AddressesAreOwnedAndReplaced) {
  vexo::nyx::RecordInfo record;
  record.id = "rec-1";
  // Needs more than 32 bits; a size narrowed to 32 bits would read 0.
  record.size = 1ll << 40;
  record.duration = 61;
  record.status = vexo::nyx::rec_available;
  record.url = "https://host/rec-1.mp4";
  // The middle address is longer than its 256-byte buffer and must come out as 255 characters and
  // a terminator, without disturbing its neighbours.
  record.urls = {"https://host/a", std::string(300, 'u'), "https://host/c"};
  NYXRecordInfo c;
  // Must come before the first conversion: RecordCpp2C releases what the record owned, and in an
  // uninitialised record it would free a stray pointer.
  NYXRecordInfoInit(&c);
  RecordCpp2C(record, c);
  ASSERT_EQ(3u, c.urlCount);
  EXPECT_STREQ("https://host/a", c.urls[0]);
  EXPECT_EQ(255u, strlen(c.urls[1]));
  EXPECT_STREQ("https://host/c", c.urls[2]);
  EXPECT_EQ(1ll << 40, c.size);

  vexo::nyx::RecordInfo back;
  // The old entry must be gone afterwards: the way back replaces the list and does not append to
  // it.
  back.urls = {"old"};
  RecordC2Cpp(c, back);
  EXPECT_EQ("rec-1", back.id);
  EXPECT_EQ(61, back.duration);
  EXPECT_EQ(static_cast<vexo::nyx::uint32>(vexo::nyx::rec_available),
            back.status);
  EXPECT_EQ((std::vector<std::string>{"https://host/a", std::string(255, 'u'),
                                      "https://host/c"}),
            back.urls);

  // A second conversion releases the first one's buffers (the leak and
  // double-free checkers see it) and an empty list leaves none.
  vexo::nyx::RecordInfo other;
  other.urls = {"https://host/z"};
  RecordCpp2C(other, c);
  ASSERT_EQ(1u, c.urlCount);
  EXPECT_STREQ("https://host/z", c.urls[0]);
  RecordCpp2C(vexo::nyx::RecordInfo(), c);
  EXPECT_EQ(nullptr, c.urls);
  EXPECT_EQ(0u, c.urlCount);
  NYXRecordInfoRelease(&c);
}

TEST(CameraConvertTest, RoundTripKeepsTheMasksButNotTheCapabilities) {
  vexo::nyx::Camera camera;
  camera.id = "cam-1";
  camera.name = "Front";
  camera.level = 2;
  camera.description = "USB camera";
  camera.type = vexo::nyx::ct_front;
  camera.deviceOptions = vexo::nyx::VideoDeviceOptions(0x5u);
  ASSERT_EQ(0, camera.publishOptions.setStreamOptions(
                   vexo::nyx::stream_main,
                   vexo::nyx::CameraCapability(1280, 720, 30),
                   vexo::nyx::codec_h264));
  // Asserted before the conversion, so that the false result at the end shows a loss on the way
  // and not a stream that was never set.
  ASSERT_TRUE(camera.publishOptions.hasMainStream());
  NYXCamera c;
  memset(&c, 'x', sizeof(c));
  CameraCpp2C(camera, c);
  // The C records are nested: the camera holds a video device, which holds the plain device with
  // id and name.
  EXPECT_STREQ("cam-1", c.device.device.id);
  EXPECT_STREQ("USB camera", c.device.description);
  EXPECT_EQ(0x5u, c.device.deviceOptions);
  EXPECT_EQ(camera.publishOptions.getMask(), c.device.publishOptions);
  EXPECT_EQ(1, c.type);
  vexo::nyx::Camera back;
  CameraC2Cpp(c, back);
  EXPECT_EQ("cam-1", back.id);
  EXPECT_EQ("Front", back.name);
  EXPECT_EQ(2, back.level);
  EXPECT_EQ(vexo::nyx::ct_front, back.type);
  EXPECT_EQ(0x5u, back.deviceOptions.getMask());
  EXPECT_EQ(camera.publishOptions.getMask(), back.publishOptions.getMask());
  // The masks are equal, yet the main stream is missing: hasMainStream needs the capability, which
  // the C record does not carry. Whoever rebuilds a camera this way has to set its stream options
  // again.
  EXPECT_FALSE(back.publishOptions.hasMainStream());

  NYXScreenWindow screen;
  NYXScreenWindowInit(&screen);
  EXPECT_EQ(1, screen.type);
  vexo::nyx::ScreenWindow window;
  window.id = "win-3";
  // Differs from the initialiser's 1, so a type left unconverted would be noticed.
  window.type = 2;
  ScreenCpp2C(window, screen);
  vexo::nyx::ScreenWindow windowBack;
  ScreenC2Cpp(screen, windowBack);
  EXPECT_EQ("win-3", windowBack.id);
  EXPECT_EQ(2, windowBack.type);
}

}  // namespace
}  // namespace rtcimp
