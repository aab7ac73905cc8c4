#include "src/video/videoimp.h"

#include "src/room/modulecalllog.h"

namespace rtcimp {

VideoImp::VideoImp() {
  ModuleCallLog::Record("VideoImp::VideoImp");
}

VideoImp::~VideoImp() {
  ModuleCallLog::Record("VideoImp::~VideoImp");
}

void VideoImp::Init(RoomImp* room,
                    rtcbase::scoped_refptr<StreamSession> streamSession,
                    CameraDeviceImp* cameraDeviceImp,
                    rtcbase::RtThread* workThread,
                    rtcbase::RtThread* signalThread) {
  ModuleCallLog::Record("VideoImp::Init");
  m_streamSession = streamSession;
  m_cameraDeviceImp = cameraDeviceImp;
  initRoomModule(room, workThread, signalThread);
}

void VideoImp::UnInit() {
  ModuleCallLog::Record("VideoImp::UnInit");
  m_streamSession = nullptr;
  uninitRoomModule();
}

void VideoImp::DispatchData(int type,
                            int /*priority*/,
                            int /*srcNodeId*/,
                            int /*dstNodeId*/,
                            const std::string& /*body*/) {
  ModuleCallLog::Record("VideoImp::DispatchData " + std::to_string(type));
}

void VideoImp::SetStreamSession(
    rtcbase::scoped_refptr<StreamSession> streamSession) {
  ModuleCallLog::Record("VideoImp::SetStreamSession");
  m_streamSession = streamSession;
}

void VideoImp::CloseAllSubscriptionVideo(const std::string& userId) {
  ModuleCallLog::Record("VideoImp::CloseAllSubscriptionVideo " + userId);
}

void VideoImp::OnLocalCameraPlugin(vexo::nyx::Camera camera) {
  ModuleCallLog::Record("VideoImp::OnLocalCameraPlugin " + camera.id);
}

void VideoImp::OnLocalCameraPlugout(vexo::nyx::Camera camera) {
  ModuleCallLog::Record("VideoImp::OnLocalCameraPlugout " + camera.id);
}

}  // namespace rtcimp
