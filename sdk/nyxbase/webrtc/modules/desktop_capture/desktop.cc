#include "webrtc/modules/desktop_capture/desktop.h"

#include "nyx_os/desktop_graphics.h"
#include "webrtc/base/logging.h"

namespace webrtc {

Desktop::Desktop(const std::string& name, bool /*own*/) : name_(name) {}

Desktop::~Desktop() {}

Desktop* Desktop::GetInputDesktop() {
  std::string name = nyx_os::CurrentDesktopGraphics()->GetInputDesktopName();
  if (name.empty())
    return nullptr;
  return new Desktop(name, true);
}

Desktop* Desktop::GetThreadDesktop() {
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  std::string name = graphics->GetThreadDesktopName();
  if (name.empty()) {
    LOG(LS_ERROR) << "Failed to retrieve the handle of the desktop assigned to "
                     "the current thread: "
                  << graphics->GetLastError();
    return nullptr;
  }
  return new Desktop(name, false);
}

bool Desktop::GetName(std::string* name_out) const {
  if (name_.empty()) {
    LOG(LS_ERROR) << "Failed to query the desktop name: "
                  << nyx_os::CurrentDesktopGraphics()->GetLastError();
    return false;
  }
  *name_out = name_;
  return true;
}

bool Desktop::IsSame(const Desktop& other) const {
  std::string name, other_name;
  return GetName(&name) && other.GetName(&other_name) && name == other_name;
}

bool Desktop::SetThreadDesktop() const {
  nyx_os::DesktopGraphics* graphics = nyx_os::CurrentDesktopGraphics();
  if (!graphics->SetThreadDesktop(name_)) {
    LOG(LS_ERROR) << "Failed to assign the desktop to the current thread: "
                  << graphics->GetLastError();
    return false;
  }
  return true;
}

}  // namespace webrtc
