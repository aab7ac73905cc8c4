#include "src/whiteboard/whiteboardmoduleimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

WhiteboardModuleImp::WhiteboardModuleImp() {
  ModuleCallLog::Record("WhiteboardModuleImp::WhiteboardModuleImp");
}

WhiteboardModuleImp::~WhiteboardModuleImp() {
  ModuleCallLog::Record("WhiteboardModuleImp::~WhiteboardModuleImp");
}

void WhiteboardModuleImp::Init(RoomImp* room,
                               rtcbase::RtThread* workThread,
                               rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("WhiteboardModuleImp::Init");
  initRoomModule(room, workThread, signalThread);
}

void WhiteboardModuleImp::UnInit() {
  ModuleCallLog::Record("WhiteboardModuleImp::UnInit");
  uninitRoomModule();
}

void WhiteboardModuleImp::DispatchData(int type,
                                       int /*priority*/,
                                       int /*srcNodeId*/,
                                       int /*dstNodeId*/,
                                       const std::string& /*body*/) {
  ModuleCallLog::Record("WhiteboardModuleImp::DispatchData " +
                        std::to_string(type));
}

void WhiteboardModuleImp::DistributWhiteInfo() {
  ModuleCallLog::Record("WhiteboardModuleImp::DistributWhiteInfo");
}

}  // namespace rtcimp
