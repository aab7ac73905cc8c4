/*
 * Keeps one list of screen records per user behind a single mutex and answers lookups with copies.
 * The local user's list is refilled from the device manager's listing, while other callers add
 * records or change their status, and the two meet in the same map. m_localScreenWnds points into
 * that map, so the two must be reset together. Records are matched by full device id, which
 * FullScreenId builds for AddScreenDevice; the update methods take the id as given. Init has to
 * come before a listing can reach the device manager, and UnInit empties everything.
 */
#include "src/screen/screendeviceimp.h"

#include <algorithm>

#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/nyxbase/capture/devicemanagerproxy.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

using vexo::nyx::ScreenWindow;

// With no manager, user "u2" and device "desk" give "u2_desk", while "u3_win" already has an
// underscore and is returned unchanged.
std::string FullScreenId(DeviceIdCompatibilityManager* ids,
                         const std::string& userId,
                         const std::string& deviceId) {
  if (ids)
    return ids->toFullDeviceId(userId, deviceId);
  if (deviceId.find('_') != std::string::npos)
    return deviceId;
  return userId + "_" + deviceId;
}

ScreenDeviceImp::ScreenDeviceImp() {
  ModuleCallLog::Record("ScreenDeviceImp::ScreenDeviceImp");
}

ScreenDeviceImp::~ScreenDeviceImp() {
  ModuleCallLog::Record("ScreenDeviceImp::~ScreenDeviceImp");
}

void ScreenDeviceImp::Init(RoomModuleHost* room,
                           ScreenImp* owner,
                           rtcbase::RtThread* workThread,
                           rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("ScreenDeviceImp::Init");
  m_owner = owner;
  // A repeated Init keeps the proxy it already has; UnInit drops it so that the next Init fetches
  // it again.
  if (!m_deviceManager)
    m_deviceManager = GetDeviceManagerProxy();
  initRoomModule(room, workThread, signalThread);
}

void ScreenDeviceImp::UnInit() {
  ModuleCallLog::Record("ScreenDeviceImp::UnInit");
  m_owner = nullptr;
  m_deviceManager = nullptr;
  {
    // The pointer and the map go under one lock: m_localScreenWnds aims at an entry of
    // m_userScreens and would dangle if the map were cleared alone.
    std::lock_guard<std::mutex> lock(m_screensLock);
    if (m_localScreenWnds)
      m_localScreenWnds->clear();
    m_localScreenWnds = nullptr;
    m_userScreens.clear();
  }
  uninitRoomModule();
}

int ScreenDeviceImp::GetScreenWindows(std::vector<ScreenWindow>& screens) {
  const std::string self = getSelfUserId();
  // The listing is taken before the lock, so lookups from other threads are not held up by it. The
  // caller's |screens| does not receive the kept status and options; those are merged into the
  // stored copy.
  if (m_deviceManager)
    m_deviceManager->getScreenWindows(self, screens);
  UpdateLocalScreenWnds(self, screens);
  return 0;
}

void ScreenDeviceImp::UpdateLocalScreenWnds(
    const std::string& userId,
    const std::vector<ScreenWindow>& screens) {
  // The pointer stays good while other users are added, since inserting into a std::map does not
  // move its existing entries.
  std::lock_guard<std::mutex> lock(m_screensLock);
  // The user's entry may exist before the first listing (a publication
  // result, a re-announcement): it becomes the local list all the same.
  if (!m_localScreenWnds)
    m_localScreenWnds = &m_userScreens[userId];
  // A listing knows nothing of what is shared: a screen listed again keeps
  // its status and publish options.
  std::vector<ScreenWindow> fresh = screens;
  for (ScreenWindow& screen : fresh) {
    for (const ScreenWindow& held : *m_localScreenWnds) {
      if (held.id == screen.id && IsPublished(held)) {
        screen.status = held.status;
        screen.publishOptions = held.publishOptions;
        break;
      }
    }
  }
  // The merged list replaces the old one whole, so a held screen that is missing from |screens|
  // leaves the list here.
  m_localScreenWnds->swap(fresh);
}

// The owner part of the id selects the user's list, then the id must match exactly, so callers
// pass full ids.
ScreenWindow ScreenDeviceImp::GetInternalScreen(const std::string& deviceId) {
  const std::string owner = getOwnerId(deviceId);
  std::lock_guard<std::mutex> lock(m_screensLock);
  auto user = m_userScreens.find(owner);
  if (user == m_userScreens.end()) {
    RTLOG_F(LS_WARNING) << "Not found user, userId:" << owner;
    return ScreenWindow();
  }
  for (const ScreenWindow& screen : user->second) {
    if (screen.id == deviceId)
      return screen;
  }
  RTLOG_F(LS_WARNING) << "Not found screenWnd, deviceId:" << deviceId;
  return ScreenWindow();
}

int ScreenDeviceImp::HasLocalScreen(const ScreenWindow& screen) {
  std::lock_guard<std::mutex> lock(m_screensLock);
  // Before the first listing the pointer is null and each screen is reported as missing.
  if (m_localScreenWnds) {
    for (const ScreenWindow& local : *m_localScreenWnds) {
      if (local.id == screen.id)
        return 0;
    }
  }
  RTLOG_F(LS_ERROR) << "Not fount screenWnd in local wnds list. screenId = "
                    << screen.id;
  return 1011;
}

int ScreenDeviceImp::AddScreenDevice(const std::string& userId,
                                     const ScreenWindow& screen) {
  if (screen.id.empty()) {
    RTLOG_F(LS_ERROR) << "add a screenWnd, but id is empty. userId = "
                      << userId;
    return 1008;
  }
  // An empty name is only logged; the record is still added.
  if (screen.name.empty())
    RTLOG_F(LS_WARNING) << "add a screenWnd, but name is empty. userId = "
                        << userId;
  ScreenWindow added = screen;
  added.id = FullScreenId(getDeviceIdCompatibilityManager(), userId, screen.id);
  std::lock_guard<std::mutex> lock(m_screensLock);
  std::vector<ScreenWindow>& list = m_userScreens[userId];
  for (ScreenWindow& held : list) {
    if (held.id != added.id)
      continue;
    // Other fields of the held record, its publish options among them, stay as they were.
    held.name = added.name;
    held.description = added.description;
    held.level = added.level;
    if (held.status == vexo::nyx::ds_none)
      held.status = added.status;
    return 0;
  }
  list.push_back(added);
  return 0;
}

// The caller must already hold m_screensLock: it is a plain std::mutex, and locking it again here
// would deadlock. When no record matches, the one passed in is appended complete, whatever |whole|
// says.
void ScreenDeviceImp::PutLocked(const std::string& userId,
                                const ScreenWindow& screen,
                                bool whole) {
  std::vector<ScreenWindow>& list = m_userScreens[userId];
  for (ScreenWindow& held : list) {
    if (held.id != screen.id)
      continue;
    if (whole)
      held = screen;
    else
      held.status = screen.status;
    return;
  }
  list.push_back(screen);
}

int ScreenDeviceImp::UpdateScreenWindowStatus(const std::string& userId,
                                              const std::string& deviceId,
                                              vexo::nyx::DeviceStatus status) {
  // A full record is prepared because PutLocked may have to append it; if the id is already held,
  // only the status is taken from it.
  ScreenWindow screen;
  screen.id = deviceId;
  screen.name = deviceId;
  screen.status = status;
  std::lock_guard<std::mutex> lock(m_screensLock);
  PutLocked(userId, screen, false);
  return 0;
}

int ScreenDeviceImp::UpdateScreenWindow(const std::string& userId,
                                        const ScreenWindow& screen) {
  std::lock_guard<std::mutex> lock(m_screensLock);
  PutLocked(userId, screen, true);
  return 0;
}

int ScreenDeviceImp::GetPublishedScreens(std::vector<ScreenWindow>& screens) {
  std::lock_guard<std::mutex> lock(m_screensLock);
  for (const auto& user : m_userScreens) {
    for (const ScreenWindow& screen : user.second) {
      if (IsPublished(screen))
        screens.push_back(screen);
    }
  }
  return 0;
}

}  // namespace rtcimp
