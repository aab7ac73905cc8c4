#pragma once

// Moving the room's local capture from one camera to another with the
// module operations the SDK offers: the new camera becomes the default,
// and when the old one was published its publication moves with it.

#include <string>

namespace vexo {
namespace nyx {
class ICameraDevice;
class IMVideo;
}  // namespace nyx
}  // namespace vexo

// 0, or the first failing call's code; 1008 for equal ids, 1011 when
// either id is not a local camera.
int moveLocalCamera(vexo::nyx::IMVideo* video,
                    vexo::nyx::ICameraDevice* cameras,
                    const std::string& fromId,
                    const std::string& toId);
