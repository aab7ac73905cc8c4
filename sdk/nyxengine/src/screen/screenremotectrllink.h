#pragma once

// What the screen module asks of the room's remote control: the mode that
// follows a shared or a viewed desktop, and, on each side, whose desktop
// the control concerns. The room's remote-control module answers it; the
// module's public face is what a render of a shared desktop is handed.

#include <string>

namespace vexo {
namespace nyx {
class IRemoteCtrl;
}  // namespace nyx
}  // namespace vexo

namespace rtcimp {

class ScreenRemoteCtrlLink {
 public:
  // 10 controller, 11 controlled, 12 both.
  virtual void setRemoteMode(int mode) = 0;
  // The controller side's and the controlled side's record of the shared
  // desktop; false when the module has no such side.
  virtual bool SetControllerPubScreenUserId(const std::string& userId,
                                            bool published) = 0;
  virtual bool SetControlledPubScreenUserId(const std::string& deviceId,
                                            bool published) = 0;

 protected:
  virtual ~ScreenRemoteCtrlLink() {}
};

}  // namespace rtcimp
