#pragma once

// The cameras a room knows: those of this computer and those every
// participant announced, the default local camera, and the listener that
// hears local cameras come and go.
//
// The operations run on the caller's thread. Records are handed out as
// copies: the lists change on the device manager's thread and the SDK
// worker meanwhile. Listener events arrive on the thread that initialised
// the engine.

#include <string>
#include <vector>

#include "nyx/nyx_common.h"
#include "nyx/nyx_types.h"
#include "nyx/nyx_video_options.h"

namespace vexo {
namespace nyx {

class ICameraDevice {
 public:
  class IListener {
   public:
    virtual void onCameraPlugin(const Camera& camera) = 0;
    virtual void onCameraPlugout(const Camera& camera) = 0;

   protected:
    virtual ~IListener() {}
  };

  // Null clears it. 0.
  virtual int setListener(IListener* listener) = 0;
  // Any participant's camera by its full id; an empty record when unknown.
  virtual Camera getCamera(const std::string& deviceId) = 0;
  virtual CameraType getCameraType(const std::string& deviceId) = 0;
  // The formats a local camera offers; empty for other cameras.
  virtual std::vector<CameraCapability> getCameraCapability(
      const std::string& deviceId) = 0;
  // An empty record while no default is chosen.
  virtual Camera getDefaultCamera() = 0;
  // 0; 1008 for type 0 or an empty id, 1011 for no such local camera.
  virtual int setDefaultCamera(CameraType type) = 0;
  virtual int setDefaultCamera(const std::string& deviceId) = 0;
  // Append to |cameras| (which keeps what it held). 0; 1005 before the
  // local cameras were loaded.
  virtual int getLocalCameras(std::vector<Camera>& cameras) = 0;
  // The first local camera of the type; an empty record when none.
  virtual Camera getLocalCamera(CameraType type) = 0;
  // 0; 1011 for a participant the room has no camera entry for.
  virtual int getRemoteCameras(const std::string& userId,
                               std::vector<Camera>& cameras) = 0;

 protected:
  ICameraDevice() {}
  ICameraDevice(const ICameraDevice&) {}
  ICameraDevice& operator=(const ICameraDevice&) { return *this; }
  virtual ~ICameraDevice() {}
};

}  // namespace nyx
}  // namespace vexo
