/*
 * Fixes the byte layout of the C records at compile time and converts rooms, messages, devices,
 * users, recordings, capabilities and statistics between them and the engine's types; statistics
 * only go out. Texts are cut and zero-filled on the way out and read without needing a terminator
 * on the way back. Nested records are built in layers: a camera or screen calls the video
 * converter, which calls the device converter, and room and media statistics share one network
 * converter. The recording owns heap memory, so its converter releases the old urls before
 * writing.
 */
#include "src/apiimp/capi_records.h"

#include <stddef.h>
#include <stdlib.h>

#include <algorithm>

#include "src/apiimp/capi_frame.h"

// The layouts are part of the interface (Linux x86_64).
static_assert(sizeof(_NYXRoomInfo) == 784, "room info");
// Neighbouring offsets give the room for a text: roomName spans 64 to 320, 256 bytes, so at most
// 255 characters and the terminator. Resizing a field moves the ones after it and stops the build
// here.
static_assert(offsetof(_NYXRoomInfo, roomName) == 64, "room info");
static_assert(offsetof(_NYXRoomInfo, appRoomId) == 320, "room info");
static_assert(offsetof(_NYXRoomInfo, roomTopic) == 384, "room info");
static_assert(offsetof(_NYXRoomInfo, ownerId) == 640, "room info");
static_assert(offsetof(_NYXRoomInfo, hostId) == 680, "room info");
static_assert(offsetof(_NYXRoomInfo, hostPassword) == 720, "room info");
static_assert(offsetof(_NYXRoomInfo, extraText) == 736, "room info");
static_assert(offsetof(_NYXRoomInfo, startTime) == 752, "room info");
static_assert(offsetof(_NYXRoomInfo, roomMode) == 776, "room info");
static_assert(offsetof(_NYXRoomInfo, roomStatus) == 780, "room info");
static_assert(sizeof(NYXRecordInfo) == 1056, "record info");
static_assert(offsetof(NYXRecordInfo, userId) == 576, "record info");
static_assert(offsetof(NYXRecordInfo, fileType) == 616, "record info");
static_assert(offsetof(NYXRecordInfo, size) == 632, "record info");
static_assert(offsetof(NYXRecordInfo, createTime) == 640, "record info");
static_assert(offsetof(NYXRecordInfo, duration) == 704, "record info");
static_assert(offsetof(NYXRecordInfo, status) == 712, "record info");
static_assert(offsetof(NYXRecordInfo, roomId) == 716, "record info");
static_assert(offsetof(NYXRecordInfo, url) == 780, "record info");
// A pointer needs an offset divisible by 8 on this platform; 1040 is 130 times 8.
static_assert(offsetof(NYXRecordInfo, urls) == 1040, "record info");
static_assert(offsetof(NYXRecordInfo, urlCount) == 1048, "record info");
static_assert(sizeof(NYXMessage) == 332, "message");
static_assert(offsetof(NYXMessage, fromId) == 4, "message");
static_assert(offsetof(NYXMessage, fromName) == 44, "message");
static_assert(offsetof(NYXMessage, message) == 76, "message");
static_assert(sizeof(NYXDevice) == 324, "device");
static_assert(offsetof(NYXDevice, status) == 320, "device");
static_assert(sizeof(NYXVideoDevice) == 464, "video device");
// level starts at 324, the size of NYXDevice, because the device record is nested first; in the
// same way type in the camera and screen records starts at 464, the size of NYXVideoDevice.
static_assert(offsetof(NYXVideoDevice, level) == 324, "video device");
static_assert(offsetof(NYXVideoDevice, description) == 328, "video device");
static_assert(offsetof(NYXVideoDevice, deviceOptions) == 456, "video device");
static_assert(offsetof(NYXVideoDevice, publishOptions) == 460, "video device");
static_assert(sizeof(NYXCamera) == 468 && offsetof(NYXCamera, type) == 464,
              "camera");
static_assert(sizeof(NYXScreenWindow) == 468 &&
                  offsetof(NYXScreenWindow, type) == 464,
              "screen");
static_assert(sizeof(_NYXUser) == 204, "user");
static_assert(offsetof(_NYXUser, userName) == 40, "user");
static_assert(offsetof(_NYXUser, userData) == 72, "user");
static_assert(offsetof(_NYXUser, status) == 200, "user");
static_assert(sizeof(NYXCameraCapability) == 12, "capability");
static_assert(sizeof(NYXNetworkStats) == 80, "network stats");
static_assert(offsetof(NYXNetworkStats, bytes) == 24, "network stats");
static_assert(offsetof(NYXNetworkStats, packets) == 40, "network stats");
static_assert(sizeof(NYXRoomStats) == 248, "room stats");
static_assert(offsetof(NYXRoomStats, roomBps) == 80, "room stats");
static_assert(offsetof(NYXRoomStats, fromText) == 88, "room stats");
static_assert(offsetof(NYXRoomStats, toText) == 152, "room stats");
static_assert(offsetof(NYXRoomStats, label) == 216, "room stats");
static_assert(sizeof(NYXMediaStats) == 168, "media stats");
static_assert(offsetof(NYXMediaStats, mediaType) == 80, "media stats");
static_assert(offsetof(NYXMediaStats, mediaId) == 112, "media stats");
static_assert(offsetof(NYXMediaStats, audioLevel) == 144, "media stats");
static_assert(offsetof(NYXMediaStats, videoWidth) == 152, "media stats");
static_assert(offsetof(NYXMediaStats, videoFrameValue) == 160, "media stats");

namespace rtcimp {

// Sets the fields one by one without clearing the record; each text field is zeroed behind its
// text, so a shorter name leaves nothing of a longer one. The engine's topic and password land in
// roomTopic and extraText, and RoomInfoC2Cpp must keep the same pairs.
void RoomInfoCpp2C(const vexo::nyx::RoomInfo& from, _NYXRoomInfo& to) {
  CopyTextField(from.roomId, to.roomId);
  CopyTextField(from.roomName, to.roomName);
  CopyTextField(from.appRoomId, to.appRoomId);
  CopyTextField(from.topic, to.roomTopic);
  CopyTextField(from.ownerId, to.ownerId);
  CopyTextField(from.hostId, to.hostId);
  CopyTextField(from.hostPassword, to.hostPassword);
  CopyTextField(from.password, to.extraText);
  to.startTime = from.startTime;
  to.duration = from.duration;
  to.bandwidth = from.bandwidth;
  to.maxAttendee = static_cast<int32_t>(from.maxAttendee);
  to.maxAudio = static_cast<int32_t>(from.maxAudio);
  to.maxVideo = static_cast<int32_t>(from.maxVideo);
  to.roomMode = from.roomMode;
  to.roomStatus = static_cast<int32_t>(from.roomStatus);
}

void RoomInfoC2Cpp(const _NYXRoomInfo& from, vexo::nyx::RoomInfo& to) {
  to.roomId = TextOfField(from.roomId);
  to.roomName = TextOfField(from.roomName);
  to.appRoomId = TextOfField(from.appRoomId);
  to.topic = TextOfField(from.roomTopic);
  to.ownerId = TextOfField(from.ownerId);
  to.hostId = TextOfField(from.hostId);
  to.hostPassword = TextOfField(from.hostPassword);
  to.password = TextOfField(from.extraText);
  to.startTime = from.startTime;
  to.duration = from.duration;
  to.bandwidth = from.bandwidth;
  // A negative number wraps: a stored -1 becomes 4294967295, the reverse of the cast in
  // RoomInfoCpp2C.
  to.maxAttendee = static_cast<vexo::nyx::uint32>(from.maxAttendee);
  to.maxAudio = static_cast<vexo::nyx::uint32>(from.maxAudio);
  to.maxVideo = static_cast<vexo::nyx::uint32>(from.maxVideo);
  to.roomMode = from.roomMode;
  to.roomStatus = static_cast<vexo::nyx::RoomStatus>(from.roomStatus);
}

void MessageCpp2C(const vexo::nyx::Message& from, NYXMessage& to) {
  memset(&to, 0, sizeof(to));
  // Unsigned in the C record: a timestamp of -1 is stored as 4294967295, and MessageC2Cpp casts it
  // back to a signed 32-bit value.
  to.time = static_cast<uint32_t>(from.timestamp);
  CopyTextField(from.fromId, to.fromId);
  CopyTextField(from.fromName, to.fromName);
  CopyTextField(from.message, to.message);
}

void MessageC2Cpp(const NYXMessage& from, vexo::nyx::Message& to) {
  to.timestamp = static_cast<int32_t>(from.time);
  to.fromId = TextOfField(from.fromId);
  to.fromName = TextOfField(from.fromName);
  to.message = TextOfField(from.message);
}

// Also fills the device part of video devices, cameras and screen windows through VideoCpp2C, so a
// change here reaches all of them.
void DeviceCpp2C(const vexo::nyx::Device& from, NYXDevice& to) {
  CopyTextField(from.id, to.id);
  CopyTextField(from.name, to.name);
  to.status = static_cast<int32_t>(from.status);
}

void DeviceC2Cpp(const NYXDevice& from, vexo::nyx::Device& to) {
  to.id = TextOfField(from.id);
  to.name = TextOfField(from.name);
  to.status = static_cast<vexo::nyx::DeviceStatus>(from.status);
}

void UserCpp2C(const vexo::nyx::User& from, _NYXUser& to) {
  CopyTextField(from.userName, to.userName);
  CopyTextField(from.userId, to.userId);
  CopyTextField(from.userData, to.userData);
  // The status is an object in the engine's user and a plain number in the C record, so it crosses
  // through value() and setValue().
  to.status = from.status.value();
}

void UserC2Cpp(const _NYXUser& from, vexo::nyx::User& to) {
  to.userId = TextOfField(from.userId);
  to.status.setValue(from.status);
  to.userName = TextOfField(from.userName);
  to.userData = TextOfField(from.userData);
}

void RecordCpp2C(const vexo::nyx::RecordInfo& from, NYXRecordInfo& to) {
  // The old list goes before a new one is attached, so the record must be initialised even on
  // first use; its urls and urlCount are what gets released.
  NYXRecordInfoRelease(&to);
  CopyTextField(from.id, to.id);
  CopyTextField(from.name, to.name);
  CopyTextField(from.description, to.description);
  CopyTextField(from.tags, to.tags);
  CopyTextField(from.userId, to.userId);
  to.fileType = static_cast<int32_t>(from.fileType);
  to.audioType = static_cast<int32_t>(from.audioType);
  to.videoType = static_cast<int32_t>(from.videoType);
  to.size = from.size;
  CopyTextField(from.createTime, to.createTime);
  to.duration = from.duration;
  to.status = static_cast<int32_t>(from.status);
  CopyTextField(from.roomId, to.roomId);
  CopyTextField(from.url, to.url);
  if (from.urls.empty())
    return;
  // Built in a local array and kept only when complete; if this allocation fails, the other fields
  // stay filled and no list is attached.
  char** urls = static_cast<char**>(calloc(from.urls.size(), sizeof(char*)));
  if (!urls)
    return;
  for (size_t i = 0; i < from.urls.size(); ++i) {
    urls[i] = static_cast<char*>(calloc(256, 1));
    if (!urls[i]) {
      to.urls = urls;
      // Entry i is null, so only the entries before it are counted: when the third buffer fails, i
      // is 2 and the release gets two urls. The record then ends without a list instead of with a
      // part of it.
      to.urlCount = static_cast<uint32_t>(i);
      NYXRecordInfoRelease(&to);
      return;
    }
    // calloc zeroed all 256 bytes and at most 255 are copied, so the last byte stays the
    // terminator.
    memcpy(urls[i], from.urls[i].data(), std::min<size_t>(255, from.urls[i].size()));
  }
  to.urls = urls;
  to.urlCount = static_cast<uint32_t>(from.urls.size());
}

void RecordC2Cpp(const NYXRecordInfo& from, vexo::nyx::RecordInfo& to) {
  to.id = TextOfField(from.id);
  to.name = TextOfField(from.name);
  to.description = TextOfField(from.description);
  to.tags = TextOfField(from.tags);
  to.userId = TextOfField(from.userId);
  to.fileType = static_cast<vexo::nyx::uint32>(from.fileType);
  to.audioType = static_cast<vexo::nyx::RecordAudioType>(from.audioType);
  to.videoType = static_cast<vexo::nyx::RecordVideoType>(from.videoType);
  to.size = from.size;
  to.createTime = TextOfField(from.createTime);
  to.duration = from.duration;
  to.status = static_cast<vexo::nyx::uint32>(from.status);
  to.roomId = TextOfField(from.roomId);
  to.url = TextOfField(from.url);
  // Cleared before the null test, so a target used before does not keep old urls when the C record
  // has none.
  to.urls.clear();
  if (!from.urls)
    return;
  // A null entry becomes an empty string, which keeps the positions of the later urls; strnlen
  // stops at 256, the size of the buffers RecordCpp2C makes.
  for (uint32_t i = 0; i < from.urlCount; ++i)
    to.urls.push_back(from.urls[i] ? std::string(from.urls[i], strnlen(from.urls[i], 256))
                                   : std::string());
}

void VideoCpp2C(const vexo::nyx::VideoDevice& from, NYXVideoDevice& to) {
  DeviceCpp2C(from, to.device);
  to.level = from.level;
  CopyTextField(from.description, to.description);
  to.deviceOptions = from.deviceOptions.getMask();
  to.publishOptions = from.publishOptions.getMask();
}

void VideoC2Cpp(const NYXVideoDevice& from, vexo::nyx::VideoDevice& to) {
  DeviceC2Cpp(from.device, to);
  to.description = TextOfField(from.description);
  to.level = from.level;
  to.deviceOptions = vexo::nyx::VideoDeviceOptions(from.deviceOptions);
  to.publishOptions = vexo::nyx::PublishVideoOptions(from.publishOptions);
}

void CameraCpp2C(const vexo::nyx::Camera& from, NYXCamera& to) {
  // Has to come before VideoCpp2C, which fills part of the same memory.
  memset(&to, 0, sizeof(to));
  VideoCpp2C(from, to.device);
  to.type = from.type;
}

void CameraC2Cpp(const NYXCamera& from, vexo::nyx::Camera& to) {
  VideoC2Cpp(from.device, to);
  to.type = from.type;
}

void ScreenCpp2C(const vexo::nyx::ScreenWindow& from, NYXScreenWindow& to) {
  VideoCpp2C(from, to.device);
  to.type = from.type;
}

void ScreenC2Cpp(const NYXScreenWindow& from, vexo::nyx::ScreenWindow& to) {
  VideoC2Cpp(from.device, to);
  to.type = from.type;
}

namespace {

// One body serves both directions.
template <typename From, typename To>
void CopyCapability(const From& from, To& to, int32_t From::*fromFps,
                    int32_t To::*toFps) {
  // Width and height have the same names on both sides; the frame rate does not, so its two
  // members come in as pointers. 1280 by 720 with maxFPS 30 gives frameRate 30, and the reverse
  // call gives 30 back.
  to.width = from.width;
  to.height = from.height;
  to.*toFps = from.*fromFps;
}

}  // namespace

void CapabilityCpp2C(const vexo::nyx::CameraCapability& from,
                     NYXCameraCapability& to) {
  CopyCapability(from, to, &vexo::nyx::CameraCapability::maxFPS,
                 &NYXCameraCapability::frameRate);
}

void CapabilityC2Cpp(const NYXCameraCapability& from,
                     vexo::nyx::CameraCapability& to) {
  CopyCapability(from, to, &NYXCameraCapability::frameRate,
                 &vexo::nyx::CameraCapability::maxFPS);
}

}  // namespace rtcimp

namespace rtcimp {

namespace {

void NetworkStatsCpp2C(const vexo::nyx::NetworkStats& from,
                       NYXNetworkStats& to) {
  // Zeroes padding and any entry not assigned below; it covers only the network part, so the
  // caller's other fields are untouched.
  memset(&to, 0, sizeof(to));
  // Only the index tells the values apart: bps holds the receive and send bitrates, then three
  // loss rates, while packets starts with the losses.
  to.bps[0] = from.recvBitrate;
  to.bps[1] = from.sendBitrate;
  to.bps[2] = from.lostRate;
  to.bps[3] = from.recvLostRate;
  to.bps[4] = from.sendLostRate;
  to.bytes[0] = from.recvBytes;
  to.bytes[1] = from.sendBytes;
  to.packets[0] = from.lostPackets;
  to.packets[1] = from.recvLostPackets;
  to.packets[2] = from.sendLostPackets;
  to.packets[3] = from.recvPackets;
  to.packets[4] = from.sendPackets;
}

}  // namespace

void RoomStatsCpp2C(const vexo::nyx::RoomStats& from, NYXRoomStats& to) {
  // The engine's statistics pass as their NetworkStats base, and the result fills the first 80
  // bytes.
  NetworkStatsCpp2C(from, to.network);
  to.roomBps[0] = from.recvBandwidth;
  to.roomBps[1] = from.sendBandwidth;
  // The C names differ from the engine's here. By the offsets above, fromText and toText have 64
  // bytes each and label 32, so at most 63 and 31 characters survive.
  CopyTextField(from.localAddress, to.fromText);
  CopyTextField(from.remoteAddress, to.toText);
  CopyTextField(from.transportType, to.label);
}

void MediaStatsCpp2C(const vexo::nyx::MediaStats& from, NYXMediaStats& to) {
  NetworkStatsCpp2C(from, to.network);
  CopyTextField(from.mediaType, to.mediaType);
  // The codec name goes into mediaId, whose 32 bytes (112 to 144) keep at most 31 characters.
  CopyTextField(from.codecName, to.mediaId);
  to.audioLevel[0] = from.inputLevel;
  to.audioLevel[1] = from.outputLevel;
  to.videoWidth = from.frameWidth;
  to.videoHeight = from.frameHeight;
  to.videoFrameValue = from.frameRate;
}

}  // namespace rtcimp
