#pragma once

// Handing the room's streams to outside devices. So far the module's binding to
// its room (and the stream session, where it takes one) and its message entry.

#include <string>

#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class StreamExporterImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  StreamExporterImp();
  ~StreamExporterImp() override;

  void Init(RoomImp* room,
            rtcbase::scoped_refptr<StreamSession> streamSession,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  void DispatchData(int type,
                    int priority,
                    int srcNodeId,
                    int dstNodeId,
                    const std::string& body) override;
  // Takes |streamSession| (null included) in place of the one held.
  void SetStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  StreamSession* streamSession() const { return m_streamSession.get(); }

 private:
  rtcbase::scoped_refptr<StreamSession> m_streamSession;
};

}  // namespace rtcimp
