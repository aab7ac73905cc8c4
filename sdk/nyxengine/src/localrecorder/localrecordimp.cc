#include "src/localrecorder/localrecordimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

LocalRecordImp::LocalRecordImp() {
  ModuleCallLog::Record("LocalRecordImp::LocalRecordImp");
}

LocalRecordImp::~LocalRecordImp() {
  ModuleCallLog::Record("LocalRecordImp::~LocalRecordImp");
}

void LocalRecordImp::Init(RoomImp* room,
                          rtcbase::scoped_refptr<StreamSession> streamSession,
                          rtcbase::RtThread* workThread,
                          rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("LocalRecordImp::Init");
  m_streamSession = streamSession;
  initRoomModule(room, workThread, signalThread);
}

void LocalRecordImp::UnInit() {
  ModuleCallLog::Record("LocalRecordImp::UnInit");
  m_streamSession = nullptr;
  uninitRoomModule();
}

void LocalRecordImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("LocalRecordImp::SetStreamSession");
  m_streamSession = streamSession;
}

}  // namespace rtcimp
