#pragma once

// The room's screen sharing. So far the module's binding to its room (and the
// stream session, where it takes one) and its message entry.

#include <string>

#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class ScreenDeviceImp;
class CRemoteCtrlImp;

class ScreenImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  ScreenImp();
  ~ScreenImp() override;

  void Init(RoomImp* room,
            rtcbase::scoped_refptr<StreamSession> streamSession,
            ScreenDeviceImp* screenDeviceImp,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  // Ends every subscription of the participant's media.
  void CloseAllSubscriptionScreen(const std::string& userId);
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // Takes |streamSession| (null included) in place of the one held.
  void SetStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  StreamSession* streamSession() const { return m_streamSession.get(); }
  ScreenDeviceImp* screenDeviceImp() const { return m_screenDeviceImp; }
  void setRemoteCtrl(CRemoteCtrlImp* remoteCtrl);
  CRemoteCtrlImp* remoteCtrl() const { return m_remoteCtrl; }
  // Ends the running annotation of a shared screen, if any.
  void endAnnotation();

 private:
  rtcbase::scoped_refptr<StreamSession> m_streamSession;
  ScreenDeviceImp* m_screenDeviceImp = nullptr;
  CRemoteCtrlImp* m_remoteCtrl = nullptr;
};

}  // namespace rtcimp
