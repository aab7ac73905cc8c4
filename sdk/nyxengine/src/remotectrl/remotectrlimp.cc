#include "src/remotectrl/remotectrlimp.h"

#include "src/nyxbase/rtlogmessage.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {

CRemoteCtrlImp::CRemoteCtrlImp() {
  ModuleCallLog::Record("CRemoteCtrlImp::CRemoteCtrlImp");
}

CRemoteCtrlImp::~CRemoteCtrlImp() {
  ModuleCallLog::Record("CRemoteCtrlImp::~CRemoteCtrlImp");
  m_controller = nullptr;
  m_controlled = nullptr;
  std::lock_guard<std::mutex> lock(m_sidesLock);
  m_controllers.clear();
  m_controlleds.clear();
}

void CRemoteCtrlImp::Init(RoomModuleHost* room,
                          rtcbase::RtThread* workThread,
                          rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("CRemoteCtrlImp::Init");
  initRoomModule(room, workThread, signalThread);
  setRemoteMode(kModeBoth);
}

void CRemoteCtrlImp::UnInit() {
  ModuleCallLog::Record("CRemoteCtrlImp::UnInit");
  uninitRoomModule();
}

void CRemoteCtrlImp::setRemoteMode(int mode) {
  std::lock_guard<std::mutex> lock(m_sidesLock);
  const bool controller = mode == kModeController || mode == kModeBoth;
  const bool controlled = mode == kModeControlled || mode == kModeBoth;
  if (controller && !m_controller.load()) {
    m_controllers.emplace_back(new CRemoteCtrllorImp());
    m_controllers.back()->Bind(m_room, workThread(), signalThread());
    m_controller = m_controllers.back().get();
  }
  if (controlled && !m_controlled.load()) {
    m_controlleds.emplace_back(new CRemoteEndImp());
    m_controlleds.back()->Bind(m_room, workThread(), signalThread());
    m_controlled = m_controlleds.back().get();
  }
  if (!controller && !controlled) {
    RTLOG_F(LS_ERROR) << ",invalid mode=" << mode;
    if (CRemoteCtrllorImp* side = m_controller.exchange(nullptr))
      side->Detach();
    if (CRemoteEndImp* side = m_controlled.exchange(nullptr))
      side->Detach();
  }
  m_mode = mode;
}

int CRemoteCtrlImp::getRemoteMode() {
  return m_mode.load();
}

vexo::nyx::IRemoteCtrllor* CRemoteCtrlImp::getRemoteCtrllor() {
  return m_controller.load();
}

vexo::nyx::IRemoteEnd* CRemoteCtrlImp::getRemoteEnd() {
  return m_controlled.load();
}

int CRemoteCtrlImp::setListener(IListener* /*listener*/) {
  return 0;
}

void CRemoteCtrlImp::OnUserLeft(const std::string& userId) {
  if (CRemoteEndImp* side = controlledSide())
    side->onUserLeave(userId);
  if (CRemoteCtrllorImp* side = controllerSide())
    side->OnUserLeft(userId);
}

void CRemoteCtrlImp::OnRoomLeft() {
  if (CRemoteEndImp* side = controlledSide())
    side->reset();
  if (CRemoteCtrllorImp* side = controllerSide())
    side->reset();
}

}  // namespace rtcimp
