#include "src/svrlive/svrliveimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

SvrLiveImp::SvrLiveImp() {
  ModuleCallLog::Record("SvrLiveImp::SvrLiveImp");
}

SvrLiveImp::~SvrLiveImp() {
  ModuleCallLog::Record("SvrLiveImp::~SvrLiveImp");
}

void SvrLiveImp::Init(RoomImp* room,
                      rtcbase::RtThread* workThread,
                      rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("SvrLiveImp::Init");
  initRoomModule(room, workThread, signalThread);
}

void SvrLiveImp::UnInit() {
  ModuleCallLog::Record("SvrLiveImp::UnInit");
  uninitRoomModule();
}

void SvrLiveImp::DispatchData(int type,
                              int /*priority*/,
                              int /*srcNodeId*/,
                              int /*dstNodeId*/,
                              const std::string& /*body*/) {
  ModuleCallLog::Record("SvrLiveImp::DispatchData " + std::to_string(type));
}

}  // namespace rtcimp
