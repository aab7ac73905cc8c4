#include "src/chat/chatimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

ChatImp::ChatImp() {
  ModuleCallLog::Record("ChatImp::ChatImp");
}

ChatImp::~ChatImp() {
  ModuleCallLog::Record("ChatImp::~ChatImp");
}

void ChatImp::Init(RoomImp* room,
                   rtcbase::RtThread* workThread,
                   rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("ChatImp::Init");
  initRoomModule(room, workThread, signalThread);
}

void ChatImp::UnInit() {
  ModuleCallLog::Record("ChatImp::UnInit");
  uninitRoomModule();
}

void ChatImp::DispatchData(int type,
                           int /*priority*/,
                           int /*srcNodeId*/,
                           int /*dstNodeId*/,
                           const std::string& /*body*/) {
  ModuleCallLog::Record("ChatImp::DispatchData " + std::to_string(type));
}

}  // namespace rtcimp
