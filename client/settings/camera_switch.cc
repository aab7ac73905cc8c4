/*
 * Makes one local camera the default in place of another and moves the publication along if there
 * was one; a failing step returns its code at once and leaves the earlier steps in effect.
 */
#include "settings/camera_switch.h"

#include <vector>

#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_video.h"

int moveLocalCamera(vexo::nyx::IMVideo* video,
                    vexo::nyx::ICameraDevice* cameras,
                    const std::string& fromId,
                    const std::string& toId) {
  if (fromId == toId)
    return 1008;
  if (!video || !cameras)
    return 1005;
  // from and to point into this vector, so it must not change once the search below has begun.
  std::vector<vexo::nyx::Camera> local;
  cameras->getLocalCameras(local);
  const vexo::nyx::Camera* from = nullptr;
  const vexo::nyx::Camera* to = nullptr;
  for (const auto& c : local) {
    if (!from && c.id == fromId)
      from = &c;
    if (!to && c.id == toId)
      to = &c;
  }
  if (!from || !to)
    return 1011;
  if (int result = cameras->setDefaultCamera(toId))
    return result;
  if (from->status != vexo::nyx::ds_published)
    return 0;
  if (int result = video->unpublishLocalCamera(fromId))
    return result;
  return video->publishLocalCamera(*to);
}
