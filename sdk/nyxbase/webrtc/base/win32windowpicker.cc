#include "webrtc/base/win32windowpicker.h"

#include <stddef.h>

#include <string>
#include <utility>
#include <vector>

#include "nyx_os/process_table.h"
#include "nyx_os/window_system.h"
#include "webrtc/base/stringencode.h"

namespace rtc {

namespace {

// How much of a title, class name and executable path is read.
constexpr size_t kMaxTitleLength = 500;
constexpr size_t kMaxClassLength = 500;
constexpr size_t kMaxPathLength = 260;

// Windows of these programs are never offered: the shell, and programs
// whose windows are not meant to be shared from here. Matched against the
// lower-cased executable path.
const char16_t* const kExcludedPathParts[] = {
    u"explorer.exe",
    u"qq.exe",
    u"chrome.exe",
    u"\\windows\\system32\\",
    u"\\program files\\windowsapps",
    u"systemsettings.exe",
    u"shellexperiencehost.exe",
};

// The desktop itself and stray buttons are top-level windows too.
const char16_t* const kExcludedClasses[] = {
    u"Progman",
    u"Button",
};

std::u16string Truncated(std::u16string text, size_t length) {
  if (text.size() > length)
    text.resize(length);
  return text;
}

std::u16string ToLowerAscii(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

// Whether the program behind |pid| may have its windows listed. A process
// whose path cannot be read (another user's, or gone) may not.
bool IsShareableProgram(uint32_t pid) {
  std::u16string path;
  // Query access only: the path is all that is needed.
  if (!nyx_os::CurrentProcessTable()->QueryImagePath(pid, &path))
    return false;
  path = ToLowerAscii(Truncated(path, kMaxPathLength));
  if (path.empty())
    return false;
  for (const char16_t* part : kExcludedPathParts) {
    if (path.find(part) != std::u16string::npos)
      return false;
  }
  return true;
}

// The description of |window| when it is offered for sharing.
bool Describe(nyx_os::WindowId window, WindowDescription* description) {
  nyx_os::WindowSystem* system = nyx_os::CurrentWindowSystem();
  uint32_t pid = system->GetWindowProcessId(window);
  if (pid == nyx_os::CurrentProcessTable()->CurrentProcessId())
    return false;
  if (!system->IsWindow(window) || !system->IsWindowVisible(window) ||
      system->IsToolWindow(window) || system->GetOwner(window) != 0)
    return false;
  if (!IsShareableProgram(pid))
    return false;
  std::u16string title = system->GetWindowTitle(window);
  if (title.empty())
    return false;
  std::u16string class_name =
      Truncated(system->GetWindowClass(window), kMaxClassLength);
  for (const char16_t* excluded : kExcludedClasses) {
    if (class_name == excluded)
      return false;
  }
  *description = WindowDescription(
      WindowId(window), ToUtf8(Truncated(std::move(title), kMaxTitleLength)));
  return true;
}

}  // namespace

Win32WindowPicker::Win32WindowPicker() {}

bool Win32WindowPicker::Init() {
  return true;
}

bool Win32WindowPicker::IsVisible(const WindowId& id) {
  nyx_os::WindowSystem* system = nyx_os::CurrentWindowSystem();
  return system->IsWindow(id.id()) && system->IsWindowVisible(id.id());
}

bool Win32WindowPicker::MoveToFront(const WindowId& id) {
  return nyx_os::CurrentWindowSystem()->SetForegroundWindow(id.id());
}

bool Win32WindowPicker::GetWindowList(WindowDescriptionList* descriptions) {
  std::vector<nyx_os::WindowId> windows;
  if (!nyx_os::CurrentWindowSystem()->EnumerateWindows(&windows))
    return false;
  for (nyx_os::WindowId window : windows) {
    WindowDescription description;
    if (Describe(window, &description))
      descriptions->push_back(description);
  }
  return true;
}

bool Win32WindowPicker::GetDesktopList(DesktopDescriptionList* descriptions) {
  nyx_os::WindowSystem* system = nyx_os::CurrentWindowSystem();
  std::vector<nyx_os::MonitorId> monitors;
  if (!system->EnumerateMonitors(&monitors))
    return false;
  DesktopDescriptionList found;
  for (nyx_os::MonitorId monitor : monitors) {
    DesktopDescription description(
        DesktopId(monitor, static_cast<int>(found.size())), std::string());
    nyx_os::MonitorInfo info;
    description.set_primary(system->GetMonitorInfo(monitor, &info) &&
                            info.primary);
    found.push_back(description);
  }
  descriptions->insert(descriptions->end(), found.begin(), found.end());
  return true;
}

bool Win32WindowPicker::GetDesktopDimensions(const DesktopId& id,
                                             int* width,
                                             int* height) {
  nyx_os::MonitorInfo info;
  if (!nyx_os::CurrentWindowSystem()->GetMonitorInfo(id.id(), &info))
    return false;
  *width = info.rect.width();
  *height = info.rect.height();
  return true;
}

}  // namespace rtc
