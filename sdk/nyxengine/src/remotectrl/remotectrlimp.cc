#include "src/remotectrl/remotectrlimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

CRemoteCtrlImp::CRemoteCtrlImp() {
  ModuleCallLog::Record("CRemoteCtrlImp::CRemoteCtrlImp");
}

CRemoteCtrlImp::~CRemoteCtrlImp() {
  ModuleCallLog::Record("CRemoteCtrlImp::~CRemoteCtrlImp");
}

void CRemoteCtrlImp::Init(RoomImp* room,
                          rtcbase::RtThread* workThread,
                          rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("CRemoteCtrlImp::Init");
  initRoomModule(room, workThread, signalThread);
}

void CRemoteCtrlImp::UnInit() {
  ModuleCallLog::Record("CRemoteCtrlImp::UnInit");
  uninitRoomModule();
}

void CRemoteCtrlImp::Side::DispatchData(int type,
                                        int /*priority*/,
                                        int /*srcNodeId*/,
                                        int /*dstNodeId*/,
                                        const std::string& /*body*/) {
  ModuleCallLog::Record(std::string("CRemoteCtrlImp::") + m_name +
                        "::DispatchData " + std::to_string(type));
}

}  // namespace rtcimp
