#pragma once

// The common part of the room modules' doubles: a module of no room whose
// devices and users are all the local participant's.

#include "nyx/nyx_common.h"
#include "nyx/nyx_module.h"

template <typename Module>
class FakeRoomModule : public Module {
 public:
  vexo::nyx::IRoom* getRoom() override { return nullptr; }
  vexo::nyx::IMUserManager* getUserManager() override { return nullptr; }
  bool isSelfUser(const vexo::UserId&) override { return true; }
  bool isSelfDevice(const vexo::DeviceId&) override { return true; }
  vexo::UserId getOwnerId(const vexo::DeviceId&) override { return {}; }
  vexo::String getOwnerName(const vexo::DeviceId&) override { return {}; }
};
