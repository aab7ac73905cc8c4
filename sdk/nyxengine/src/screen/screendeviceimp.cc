#include "src/screen/screendeviceimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

ScreenDeviceImp::ScreenDeviceImp() {
  ModuleCallLog::Record("ScreenDeviceImp::ScreenDeviceImp");
}

ScreenDeviceImp::~ScreenDeviceImp() {
  ModuleCallLog::Record("ScreenDeviceImp::~ScreenDeviceImp");
}

void ScreenDeviceImp::Init(RoomImp* room,
                           ScreenImp* owner,
                           rtcbase::RtThread* workThread,
                           rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("ScreenDeviceImp::Init");
  m_owner = owner;
  initRoomModule(room, workThread, signalThread);
}

void ScreenDeviceImp::UnInit() {
  ModuleCallLog::Record("ScreenDeviceImp::UnInit");
  uninitRoomModule();
}

}  // namespace rtcimp
