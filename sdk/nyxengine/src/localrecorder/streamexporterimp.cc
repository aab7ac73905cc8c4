#include "src/localrecorder/streamexporterimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

StreamExporterImp::StreamExporterImp() {
  ModuleCallLog::Record("StreamExporterImp::StreamExporterImp");
}

StreamExporterImp::~StreamExporterImp() {
  ModuleCallLog::Record("StreamExporterImp::~StreamExporterImp");
}

void StreamExporterImp::Init(
    RoomImp* room,
    rtcbase::scoped_refptr<StreamSession> streamSession,
    rtcbase::RtThread* workThread,
    rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("StreamExporterImp::Init");
  m_streamSession = streamSession;
  initRoomModule(room, workThread, signalThread);
}

void StreamExporterImp::UnInit() {
  ModuleCallLog::Record("StreamExporterImp::UnInit");
  m_streamSession = nullptr;
  uninitRoomModule();
}

void StreamExporterImp::DispatchData(int type,
                                     int /*priority*/,
                                     int /*srcNodeId*/,
                                     int /*dstNodeId*/,
                                     const std::string& /*body*/) {
  ModuleCallLog::Record("StreamExporterImp::DispatchData " +
                        std::to_string(type));
}

void StreamExporterImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("StreamExporterImp::SetStreamSession");
  m_streamSession = streamSession;
}

}  // namespace rtcimp
