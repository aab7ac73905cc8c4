#pragma once

// Remote control of another participant's desktop, as the view of that
// desktop uses it: the room's module, and its controller side that sends
// the view's mouse and keyboard input to the controlled participant.

#include <stdint.h>

#include <string>
#include <vector>

namespace vexo {
namespace nyx {

class IRemoteCtrllor {
 public:
  // Control states of getStatus.
  enum { kControlling = 2003, kControlled = 2004 };
  // Roles of getCtrlRole.
  enum { kRoleController = 1000, kRoleControlled = 1001, kRoleNone = 0 };

  // kControlling while this side controls the peer.
  virtual int getStatus() = 0;
  // kRoleController for kControlling, kRoleControlled for kControlled, else
  // kRoleNone.
  virtual int getCtrlRole() = 0;
  // A window message number (512 to 517) at (x, y) in a view of width x
  // height, sent to the controlled user.
  virtual int SendMouseCmd(int message,
                           int x,
                           int y,
                           int width,
                           int height,
                           const std::string& userId) = 0;
  // Only while controlling: one command of the held control keys and the
  // key values (virtual keys or UTF-16 code units).
  virtual int SendKeyBoardCmd(const std::vector<int32_t>& controlKeys,
                              const std::vector<int32_t>& keyValues,
                              const std::string& userId) = 0;

 protected:
  virtual ~IRemoteCtrllor() {}
};

class IRemoteCtrl {
 public:
  // Modes of getRemoteMode.
  enum { kModeController = 10, kModeControlled = 11, kModeBoth = 12 };

  virtual int getRemoteMode() = 0;
  // The controller side, or null.
  virtual IRemoteCtrllor* getRemoteCtrllor() = 0;

 protected:
  virtual ~IRemoteCtrl() {}
};

}  // namespace nyx
}  // namespace vexo
