#pragma once

// Recording the room's streams on this machine. So far the module's binding to
// its room (and the stream session, where it takes one).

#include <string>

#include "src/nyxbase/peerconnection/streamsession.h"
#include "src/room/roommoduleinternal.h"

namespace rtcimp {

class LocalRecordImp : public RoomModuleInternal<vexo::nyx::IModule> {
 public:
  LocalRecordImp();
  ~LocalRecordImp() override;

  void Init(RoomImp* room,
            rtcbase::scoped_refptr<StreamSession> streamSession,
            rtcbase::RtThread* workThread,
            rtcbase::RtThread* signalThread);
  void UnInit();
  // Takes |streamSession| (null included) in place of the one held.
  void SetStreamSession(rtcbase::scoped_refptr<StreamSession> streamSession);
  StreamSession* streamSession() const { return m_streamSession.get(); }

 private:
  rtcbase::scoped_refptr<StreamSession> m_streamSession;
};

}  // namespace rtcimp
