#pragma once

// The room's video: the own cameras' publication and the remote cameras. So far
// the module's binding to its room (and the stream session, where it takes one)
// and its message entry.

#include <string>

#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class CameraDeviceImp;

class VideoImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  VideoImp();
  ~VideoImp() override;

  void Init(RoomImp* room,
            rtcbase::scoped_refptr<StreamSession> streamSession,
            CameraDeviceImp* cameraDeviceImp,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  // Ends every subscription of the participant's media.
  void CloseAllSubscriptionVideo(const std::string& userId);
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // The camera device's hot-plug hand-overs of a local camera. So far they
  // are only recorded. On the device manager's thread.
  void OnLocalCameraPlugin(vexo::nyx::Camera camera);
  void OnLocalCameraPlugout(vexo::nyx::Camera camera);
  // Takes |streamSession| (null included) in place of the one held.
  void SetStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  StreamSession* streamSession() const { return m_streamSession.get(); }
  CameraDeviceImp* cameraDeviceImp() const { return m_cameraDeviceImp; }

 private:
  rtcbase::scoped_refptr<StreamSession> m_streamSession;
  CameraDeviceImp* m_cameraDeviceImp = nullptr;
};

}  // namespace rtcimp
