#include "src/video/cameradeviceimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

CameraDeviceImp::CameraDeviceImp() {
  ModuleCallLog::Record("CameraDeviceImp::CameraDeviceImp");
}

CameraDeviceImp::~CameraDeviceImp() {
  ModuleCallLog::Record("CameraDeviceImp::~CameraDeviceImp");
}

void CameraDeviceImp::Init(RoomImp* room,
                           VideoImp* owner,
                           rtcbase::RtThread* workThread,
                           rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("CameraDeviceImp::Init");
  m_owner = owner;
  initRoomModule(room, workThread, signalThread);
}

void CameraDeviceImp::UnInit() {
  ModuleCallLog::Record("CameraDeviceImp::UnInit");
  uninitRoomModule();
}

void CameraDeviceImp::DispatchData(int type,
                                   int /*priority*/,
                                   int /*srcNodeId*/,
                                   int /*dstNodeId*/,
                                   const std::string& /*body*/) {
  ModuleCallLog::Record("CameraDeviceImp::DispatchData " +
                        std::to_string(type));
}

}  // namespace rtcimp
