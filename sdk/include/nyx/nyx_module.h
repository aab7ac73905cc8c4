#pragma once

// The common face of a room's modules (audio, video, screen, chat,
// whiteboard, annotation, recording ...): every module interface begins
// with these operations.

#include "nyx/nyx_common.h"

namespace vexo {
namespace nyx {

class IMUserManager;
class IRoom;

class IModule {
 public:
  virtual IRoom* getRoom() = 0;
  virtual IMUserManager* getUserManager() = 0;
  // Whether the user, or the device, is the local participant's.
  virtual bool isSelfUser(const UserId& userId) = 0;
  virtual bool isSelfDevice(const DeviceId& deviceId) = 0;
  // The participant that owns the device: id and name.
  virtual UserId getOwnerId(const DeviceId& deviceId) = 0;
  virtual String getOwnerName(const DeviceId& deviceId) = 0;

 protected:
  IModule() {}
  IModule(const IModule&) {}
  IModule& operator=(const IModule&) { return *this; }
  virtual ~IModule() {}
};

}  // namespace nyx
}  // namespace vexo
