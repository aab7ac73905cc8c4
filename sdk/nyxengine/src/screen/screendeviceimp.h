#pragma once

// The room's shareable screens and windows: the local ones as the capture
// layer lists them, and every other participant's ones as the room learns
// them, each with its status (ready, published, muted). It answers the
// lookups the screen module makes before it publishes, switches,
// subscribes or renders; it sends nothing and reports to no listener.
//
// Every operation may run on any thread (the application's, the room's
// receiving thread, the stream session's): one lock guards the lists for
// the whole of each operation, and lookups hand out copies.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_types.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class DeviceIdCompatibilityManager;
class DeviceManagerProxy;
class ScreenImp;

// The full device id of |userId|'s screen |deviceId| as the room's
// compatibility manager |ids| makes it ("user_id" unless the id has a "_").
std::string FullScreenId(DeviceIdCompatibilityManager* ids,
                         const std::string& userId,
                         const std::string& deviceId);

class ScreenDeviceImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  ScreenDeviceImp();
  ~ScreenDeviceImp() override;

  void Init(RoomModuleHost* room,
            ScreenImp* owner,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  ScreenImp* owner() const { return m_owner; }

  // Lists the local screens and windows afresh into |screens| (full device
  // ids of the local user) and keeps them as the local list. 0.
  int GetScreenWindows(std::vector<vexo::nyx::ScreenWindow>& screens);
  // The local list becomes |screens|; the first call binds the list to
  // |userId| (and leaves a list already held for it alone).
  void UpdateLocalScreenWnds(const std::string& userId,
                             const std::vector<vexo::nyx::ScreenWindow>& screens);
  // A copy of the record of |deviceId|; an empty record (empty id) when
  // there is none.
  vexo::nyx::ScreenWindow GetInternalScreen(const std::string& deviceId);
  // 0 when the last listing reported |screen|, else 1011.
  int HasLocalScreen(const vexo::nyx::ScreenWindow& screen);
  // Adds |screen| under |userId| (its id made a full device id), or
  // refreshes the name, description and level of the one held; its status
  // is taken only where the held one has none yet. 1008 for an empty id.
  int AddScreenDevice(const std::string& userId,
                      const vexo::nyx::ScreenWindow& screen);
  // The status of one record, which is made (named after its id) when
  // absent. 0.
  int UpdateScreenWindowStatus(const std::string& userId,
                               const std::string& deviceId,
                               vexo::nyx::DeviceStatus status);
  // Replaces one record whole, adding it when absent. 0.
  int UpdateScreenWindow(const std::string& userId,
                         const vexo::nyx::ScreenWindow& screen);
  // Appends every published or muted record of every user, by user id. 0.
  int GetPublishedScreens(std::vector<vexo::nyx::ScreenWindow>& screens);

  static bool IsPublished(const vexo::nyx::ScreenWindow& screen) {
    return screen.status == vexo::nyx::ds_published ||
           screen.status == vexo::nyx::ds_muted;
  }

 private:
  // Inserts or updates under the lock; |whole| replaces a found record.
  void PutLocked(const std::string& userId,
                 const vexo::nyx::ScreenWindow& screen,
                 bool whole);

  std::map<std::string, std::vector<vexo::nyx::ScreenWindow>> m_userScreens;
  // The entry of m_userScreens the listing fills; null until the first one.
  std::vector<vexo::nyx::ScreenWindow>* m_localScreenWnds = nullptr;
  std::mutex m_screensLock;
  DeviceManagerProxy* m_deviceManager = nullptr;
  ScreenImp* m_owner = nullptr;
};

}  // namespace rtcimp
