#include "src/screen/screenimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

ScreenImp::ScreenImp() {
  ModuleCallLog::Record("ScreenImp::ScreenImp");
}

ScreenImp::~ScreenImp() {
  ModuleCallLog::Record("ScreenImp::~ScreenImp");
}

void ScreenImp::Init(RoomImp* room,
                     rtcbase::scoped_refptr<StreamSession> streamSession,
                     ScreenDeviceImp* screenDeviceImp,
                     rtcbase::RtThread* workThread,
                     rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("ScreenImp::Init");
  m_streamSession = streamSession;
  m_screenDeviceImp = screenDeviceImp;
  initRoomModule(room, workThread, signalThread);
}

void ScreenImp::UnInit() {
  ModuleCallLog::Record("ScreenImp::UnInit");
  m_streamSession = nullptr;
  uninitRoomModule();
}

void ScreenImp::DispatchData(int type,
                             int /*priority*/,
                             int /*srcNodeId*/,
                             int /*dstNodeId*/,
                             const std::string& /*body*/) {
  ModuleCallLog::Record("ScreenImp::DispatchData " + std::to_string(type));
}

void ScreenImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("ScreenImp::SetStreamSession");
  m_streamSession = streamSession;
}

void ScreenImp::setRemoteCtrl(CRemoteCtrlImp* remoteCtrl) {
  ModuleCallLog::Record("ScreenImp::setRemoteCtrl");
  m_remoteCtrl = remoteCtrl;
}

void ScreenImp::endAnnotation() {
  ModuleCallLog::Record("ScreenImp::endAnnotation");
}

void ScreenImp::CloseAllSubscriptionScreen(const std::string& userId) {
  ModuleCallLog::Record("ScreenImp::CloseAllSubscriptionScreen " + userId);
}

}  // namespace rtcimp
