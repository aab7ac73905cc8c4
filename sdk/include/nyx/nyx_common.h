#pragma once

// The engine's plain records: participants and rooms, the
// type names of every signature, and the exported constants. All records
// are copyable values that own their texts.

#include <stdint.h>

#include <string>
#include <vector>

#include "nyx/nyx_types.h"
#include "nyx_export.h"

namespace vexo {

typedef std::string String;
typedef std::string RoomId;
typedef std::string UserId;
typedef std::string DeviceId;

// Whom a message addresses: everybody, everybody but oneself, nobody.
extern NYXENGINE_API const char NYX_userId_allUser[];
extern NYXENGINE_API const char NYX_userId_allUserWithoutMe[];
extern NYXENGINE_API const char NYX_userId_noneUser[];

namespace nyx {

// A result code of the engine's error table; 0 is success.
typedef int Result;
typedef uint32_t uint32;
typedef int32_t int32;

enum CameraType : int32_t {
  ct_unknow = 0,
  ct_front = 1,
  ct_back = 2,
};

// |type| of a ScreenWindow.
enum ScreenType : int32_t {
  st_screen = 1,
  st_app = 2,
};

enum RoomStatus : int32_t {
  rs_scheduled = 0,
  rs_opening = 1,
  rs_locked = 2,
  rs_closed = 3,
};

// LiveInfo::status.
enum LiveStatus : uint32_t {
  ls_created = 0,
  ls_living = 1,
  ls_stopped = 2,
  ls_removed = 3,
  ls_exception = 4,
};

enum RecordStatus : uint32_t {
  rec_created = 0,
  rec_recording = 1,
  rec_available = 2,
  rec_removed = 3,
  rec_exception = 4,
};

enum RecordFileType : uint32_t {
  rft_mp4 = 0,
  rft_webm = 1,
};

// One bit per annotation tool.
enum AnnotationToolType : int {
  att_mouse = 1,
  att_line = 2,
  att_rectangle = 4,
  att_ellipse = 8,
  att_polyline = 16,
  att_polygon = 32,
  att_hlight_point = 64,
  att_hlight_texttag = 128,
  att_eraser_line = 256,
  att_eraser_rectangle = 512,
  att_rhomb = 1024,
  att_arrow = 2048,
  att_success = 4096,
  att_failure = 8192,
};

// Arrowheads of annotation lines: at the start, the end or both.
enum LineArrowType : int {
  line_arrow_none = 1,
  line_arrow_begin = 2,
  line_arrow_end = 4,
  line_arrow_both = 6,
};

// Whose annotation objects a clear removes.
enum ClearType : int {
  clear_all = 256,
  clear_mine = 512,
  clear_others = 1024,
};

// The annotation tools that the drawing layer supports, as a set of
// AnnotationToolType bits.
extern NYXENGINE_API int NYX_supportedAnnotationTools;

// The device states of a participant: bits 31 (microphone) and 30 (its
// sound on), 29 (camera) and 28 (its picture on), 25 (screen shared).
class UserStatus {
 public:
  UserStatus() : value_(0) {}
  explicit UserStatus(uint32_t value) : value_(value) {}

  uint32_t value() const { return value_; }
  void setValue(uint32_t value) { value_ = value; }
  bool hasBit(int bit) const { return (value_ >> bit) & 1u; }

 private:
  uint32_t value_;
};

class User {
 public:
  bool isValid() const { return !userId.empty(); }

  UserId userId;
  UserStatus status;
  String userName;
  String userData;  // The participant's application data.
  String extraInfo;
  int32 nodeId = 0;  // The participant's node number in the room.
};

struct RoomInfo {
  static constexpr uint32_t kMcuRoomBit = 0x80000000u;

  // A media-server room; a peer-to-peer room otherwise.
  bool isMcuRoom() const { return (roomMode & kMcuRoomBit) != 0; }
  // With bit 0 of |value| set, clears the other bits of |value|; otherwise
  // sets them: 0x80000000 marks a media-server room, 0x80000001 a
  // peer-to-peer room.
  void updateRoomMode(uint32_t value) {
    if (value & 1u)
      roomMode &= ~(value & ~1u);
    else
      roomMode |= value;
  }

  RoomId roomId;
  String roomName;
  String appRoomId;  // The application's own id of the room.
  String topic;
  UserId ownerId;
  UserId hostId;
  String hostPassword;
  String password;
  int32 startTime = 0;
  int32 duration = 0;
  int32 bandwidth = 0;
  uint32 maxAttendee = 0;
  uint32 maxAudio = 0;
  uint32 maxVideo = 0;
  // Bit 31: media-server room; bits 1 to 19: the room's attributes; bit 0
  // is never stored.
  uint32 roomMode = 0;
  bool voiceActivated = false;
  RoomStatus roomStatus = rs_scheduled;
};

typedef std::vector<RoomInfo> RoomInfosType;

}  // namespace nyx
}  // namespace vexo
