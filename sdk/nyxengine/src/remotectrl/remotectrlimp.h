#pragma once

// The room's remote-control module: which sides it has (the mode), and the
// way the room's remote-control messages and departures reach them. A
// fresh module has both sides.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_remote_ctrl.h"
#include "src/remotectrl/remotectrllorimp.h"
#include "src/remotectrl/remoteendimp.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class CRemoteCtrlImp : public RoomModuleInternal<vexo::nyx::IRemoteCtrl> {
 public:
  CRemoteCtrlImp();
  ~CRemoteCtrlImp() override;

  // Binds the module and makes both sides.
  void Init(RoomModuleHost* room,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();

  // vexo::nyx::IRemoteCtrl.
  void setRemoteMode(int mode) override;
  int getRemoteMode() override;
  vexo::nyx::IRemoteCtrllor* getRemoteCtrllor() override;
  vexo::nyx::IRemoteEnd* getRemoteEnd() override;
  int setListener(IListener* listener) override;

  // The sides as the room delivers to them; null when the mode has none.
  // A side that a mode change let go stays alive with the module, so that
  // a message being delivered to it meanwhile is harmless.
  CRemoteEndImp* controlledSide() { return m_controlled.load(); }
  CRemoteCtrllorImp* controllerSide() { return m_controller.load(); }

  // A participant left the room: the controls with it end.
  void OnUserLeft(const std::string& userId);
  // This participant left the room: both sides are reset.
  void OnRoomLeft();

 private:
  std::mutex m_sidesLock;
  std::atomic<CRemoteCtrllorImp*> m_controller{nullptr};
  std::atomic<CRemoteEndImp*> m_controlled{nullptr};
  std::atomic<int> m_mode{0};
  // Every side made, in use or let go (sides lock).
  std::vector<std::unique_ptr<CRemoteCtrllorImp>> m_controllers;
  std::vector<std::unique_ptr<CRemoteEndImp>> m_controlleds;
};

}  // namespace rtcimp
