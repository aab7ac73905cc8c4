#pragma once

// The text forms of the public records, as the engine's log lines show
// them.

#include <string>

#include "nyx/nyx_common.h"
#include "nyx/nyx_live.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"

namespace vexo {
namespace nyx {

std::string toString(VideoCodec codec);
std::string toString(DeviceStatus status);
std::string toString(CameraType type);
std::string toString(ScreenType type);
std::string toString(RoomStatus status);
std::string toString(LiveStatus status);
std::string toString(RecordStatus status);
std::string toString(RecordFileType type);
std::string toString(RecordAudioType type);
std::string toString(RecordVideoType type);
// "[ w * h, fps]", at most 18 characters.
std::string toString(const CameraCapability& capability);
std::string toString(const UserStatus& status);
// "NULL" without user id; at most 254 characters.
std::string toString(const User& user);
std::string toString(const Device& device);
std::string toString(const Camera& camera);
std::string toString(const ScreenWindow& screen);
std::string toString(const PublishVideoOptions& options);
std::string toString(const LiveInfo& live);

}  // namespace nyx
}  // namespace vexo
