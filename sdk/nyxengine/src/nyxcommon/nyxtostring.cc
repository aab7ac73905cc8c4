/*
 * Builds the log texts of enums and records through one set of toString overloads. The enum
 * overloads map a number to a fixed name and give a fallback text for a number without one. The
 * record overloads put their fields together and call the enum overloads for the parts inside
 * them, so a change to one name shows in every record that contains it. The capability and user
 * texts go through fixed buffers and are cut; the other records grow as long as their fields.
 */
#include "src/nyxcommon/nyxtostring.h"

#include <stdio.h>

#include "nyx/nyx_video_codec.h"

namespace vexo {
namespace nyx {

namespace {

// |names[value]| for a value inside the list, else |other|.
template <size_t N>
std::string Named(long long value,
                  const char* const (&names)[N],
                  const char* other) {
  // Values arrive widened to long long, so a negative number and a large unsigned one such as
  // 0xFFFFFFFF both fail the range test instead of wrapping into the list.
  return value >= 0 && value < static_cast<long long>(N) ? names[value]
                                                         : other;
}

}  // namespace

std::string toString(VideoCodec codec) {
  const VideoCodecEntry* entry = FindVideoCodec(codec);
  return entry ? entry->name : "none";
}

std::string toString(DeviceStatus status) {
  // The position in the list is the enum's number, so a new status must be added at its own index.
  static const char* const kNames[] = {"none", "ready", "published", "muted"};
  return Named(status, kNames, "err");
}

std::string toString(CameraType type) {
  static const char* const kNames[] = {"unknow", "front", "back"};
  return Named(type, kNames, "err");
}

std::string toString(ScreenType type) {
  // There is no default case: a number that matches neither label, such as 0, falls through to the
  // last return.
  switch (type) {
    case st_screen:
      return "srn";
    case st_app:
      return "app";
  }
  return "unknown";
}

std::string toString(RoomStatus status) {
  static const char* const kNames[] = {"scheduled", "opening", "locked",
                                       "closed"};
  return Named(status, kNames, "err");
}

std::string toString(LiveStatus status) {
  static const char* const kNames[] = {"created", "living", "stopped",
                                       "removed", "exception"};
  return Named(status, kNames, "err");
}

std::string toString(RecordStatus status) {
  // "availble" is the text the logs have always had.
  static const char* const kNames[] = {"created", "recording", "availble",
                                       "removed", "exception"};
  return Named(status, kNames, "err");
}

std::string toString(RecordFileType type) {
  static const char* const kNames[] = {"mp4", "webm"};
  return Named(type, kNames, "err");
}

std::string toString(RecordAudioType type) {
  static const char* const kNames[] = {"none", "user_single", "user_all"};
  return Named(type, kNames, "err");
}

std::string toString(RecordVideoType type) {
  static const char* const kNames[] = {"none", "main", "ass1", "ass2"};
  return Named(type, kNames, "err");
}

std::string toString(const CameraCapability& capability) {
  // One extra byte holds the terminating null. 1920 * 1080 at 30 fills the 18 characters exactly;
  // at 120 the closing bracket is lost.
  char text[18 + 1];
  snprintf(text, sizeof(text), "[ %d * %d, %d]", capability.width,
           capability.height, capability.maxFPS);
  return text;
}

std::string toString(const UserStatus& status) {
  std::string text = "[";
  // Each bit is tested on its own, so "on, " follows bit 28 even without bit 29, and a device
  // without its "on" bit leaves a trailing space, as in "[mic ]".
  if (status.hasBit(29))
    text += "cam ";
  if (status.hasBit(28))
    text += "on, ";
  if (status.hasBit(31))
    text += "mic ";
  if (status.hasBit(30))
    text += "on, ";
  if (status.hasBit(25))
    text += "srn on";
  return text + "]";
}

std::string toString(const User& user) {
  if (!user.isValid())
    return "NULL";
  char text[254 + 1];
  // The extra info comes last, so a long user name pushes it out of the buffer first.
  snprintf(text, sizeof(text), " [%d:%s %s] %s,%s", user.nodeId,
           user.userId.c_str(), toString(user.status).c_str(),
           user.userName.c_str(), user.extraInfo.c_str());
  return text;
}

std::string toString(const Device& device) {
  return "Device: [" + device.name + " , " + device.id + "]";
}

std::string toString(const Camera& camera) {
  return "Camera: [" + toString(static_cast<CameraType>(camera.type)) + " " +
         camera.name + " , " + camera.id + " , " +
         toString(camera.publishOptions) + "]";
}

std::string toString(const ScreenWindow& screen) {
  return "Screen: [" + toString(static_cast<ScreenType>(screen.type)) + " " +
         screen.name + " , " + screen.id + " , " +
         toString(screen.publishOptions) + "]";
}

std::string toString(const PublishVideoOptions& options) {
  std::string quality = "Quality:[main";
  std::string streams = "Stream:[";
  // Capability and codec are joined without a separator, as in "[ 640 * 480, 15]vp8".
  auto stream = [&options](StreamType type) {
    return toString(options.getStreamCapability(type)) +
           toString(options.getStreamCodec(type));
  };
  streams += stream(stream_main);
  if (options.hasAssist1()) {
    quality += ",ass1";
    streams += "," + stream(stream_assist1);
  }
  // Tested apart from the first assist stream; both lists grow together, so their positions match.
  if (options.hasAssist2()) {
    quality += ",ass2";
    streams += "," + stream(stream_assist2);
  }
  return quality + "], " + streams + "]";
}

// Empty fields keep their separators, so the order of the fields stays readable.
std::string toString(const LiveInfo& live) {
  return "Live: [" + live.id + ", " + live.name + ", " +
         toString(static_cast<LiveStatus>(live.status)) + ", " +
         toString(static_cast<RecordAudioType>(live.audioType)) + ", " +
         toString(static_cast<RecordVideoType>(live.videoType)) + ", " +
         live.createTime + ", " + live.publishurl + " , " + live.rtmpurl +
         " , " + live.hlsurl + ", from: " + live.roomId + ", " + live.userId +
         "]";
}

}  // namespace nyx
}  // namespace vexo
