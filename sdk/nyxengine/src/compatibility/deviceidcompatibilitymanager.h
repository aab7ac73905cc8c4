#pragma once

// Turns the short device ids that older clients announce into the full
// "owner_local" ids the room keeps, and back. So far only its place in the
// room.

namespace rtcimp {

class DeviceIdCompatibilityManager {
 public:
  DeviceIdCompatibilityManager();
  ~DeviceIdCompatibilityManager();
};

}  // namespace rtcimp
