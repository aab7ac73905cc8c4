/*
 * Makes a room's media-server and peer-to-peer sessions on demand and remembers which type is
 * current. Construction sets up three supporting managers but no session; a session appears when
 * GetStreamSession is first asked for its type, directly or through GetCurrentStreamSession, and
 * is then kept until the manager is destroyed. Setting the type only changes which session the
 * next lookup of the current one returns.
 */
#include "src/nyxbase/peerconnection/streamsessionmanagerimp.h"

#include "src/nyxbase/peerconnection/streamresourcemanager.h"
#include "src/nyxbase/peerconnection/streamtaskmanager.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/videorender/rendermanager.h"

namespace rtcimp {

rtcbase::scoped_refptr<StreamSessionManager> StreamSessionManager::Create(
    vexo::nyx::IRoom* room) {
  return new rtcbase::RefCountedObject<StreamSessionManagerImp>(room);
}

StreamSessionManagerImp::StreamSessionManagerImp(vexo::nyx::IRoom* room,
                                                 SessionFactory mcu,
                                                 SessionFactory p2p)
    : m_room(room), m_createMcu(mcu), m_createP2P(p2p) {
  RTLOG_THIS(LS_INFO) << "room=" << room << " this=" << this;
  // The resource manager comes first because the other two are created from it.
  m_resourceManager = StreamResourceManager::Create(m_room);
  m_taskManager = StreamTaskManager::Create(m_resourceManager, m_room);
  m_renderManager = RenderManager::Create(m_resourceManager, m_room);
}

// The sessions go first, the supporting managers after them.
StreamSessionManagerImp::~StreamSessionManagerImp() {
  RTLOG_THIS(LS_INFO) << " this=" << this;
  // Each assignment gives up only this object's reference; a session that a caller still holds
  // lives on.
  m_p2pSession = nullptr;
  m_mcuSession = nullptr;
  m_renderManager = nullptr;
  m_resourceManager = nullptr;
  m_taskManager = nullptr;
}

int StreamSessionManagerImp::SetCurrentStreamSesssionType(
    StreamSesssionType type) {
  RTLOG_THIS(LS_INFO) << "type=" << type << " this=" << this;
  m_sessionType = type;
  return 0;
}

StreamSessionManager::StreamSesssionType
StreamSessionManagerImp::GetCurrentStreamSesssionType() {
  return m_sessionType;
}

rtcbase::scoped_refptr<StreamSession>
StreamSessionManagerImp::GetCurrentStreamSession() {
  return GetStreamSession(GetCurrentStreamSesssionType());
}

// Does not touch the current type. A factory that returns null leaves the member empty, so the
// next request calls it again.
rtcbase::scoped_refptr<StreamSession> StreamSessionManagerImp::GetStreamSession(
    StreamSesssionType type) {
  switch (type) {
    case SST_MCU:
      if (!m_mcuSession)
        m_mcuSession = m_createMcu(m_room);
      return m_mcuSession;
    case SST_P2P:
      if (!m_p2pSession)
        m_p2pSession = m_createP2P(m_room);
      return m_p2pSession;
    default:
      RTLOG_THIS(LS_ERROR) << "Please set a valid StreamSesssionType."
                           << " this=" << this;
      return nullptr;
  }
}

int StreamSessionManagerImp::Switch2StreamSession(StreamSesssionType type) {
  RTLOG_THIS(LS_INFO) << "type=" << type << " this=" << this;
  return -1;
}

}  // namespace rtcimp
