#pragma once

// The stream-session manager behind StreamSessionManager::Create. Its
// three supporting managers are made with it, so that render views created
// afterwards are bound to its room; they serve nobody else.

#include "src/nyxbase/peerconnection/streamsessionmanager.h"

namespace rtcimp {

class RenderManager;
class StreamResourceManager;
class StreamTaskManager;

class NYXBASE_API StreamSessionManagerImp : public StreamSessionManager {
 public:
  // How a session of one kind is made; tests hand their own.
  typedef rtcbase::scoped_refptr<StreamSession> (*SessionFactory)(
      vexo::nyx::IRoom* room);

  explicit StreamSessionManagerImp(
      vexo::nyx::IRoom* room,
      SessionFactory mcu = &StreamSession::CreateMcu,
      SessionFactory p2p = &StreamSession::CreateP2P);
  StreamSessionManagerImp(const StreamSessionManagerImp&) = delete;
  StreamSessionManagerImp& operator=(const StreamSessionManagerImp&) = delete;
  ~StreamSessionManagerImp() override;

  int SetCurrentStreamSesssionType(StreamSesssionType type) override;
  StreamSesssionType GetCurrentStreamSesssionType() override;
  rtcbase::scoped_refptr<StreamSession> GetCurrentStreamSession() override;
  rtcbase::scoped_refptr<StreamSession> GetStreamSession(
      StreamSesssionType type) override;
  int Switch2StreamSession(StreamSesssionType type) override;

 private:
  rtcbase::scoped_refptr<StreamTaskManager> m_taskManager;
  rtcbase::scoped_refptr<StreamResourceManager> m_resourceManager;
  rtcbase::scoped_refptr<RenderManager> m_renderManager;
  rtcbase::scoped_refptr<StreamSession> m_mcuSession;
  rtcbase::scoped_refptr<StreamSession> m_p2pSession;
  StreamSesssionType m_sessionType = SST_MCU;
  vexo::nyx::IRoom* const m_room;
  const SessionFactory m_createMcu;
  const SessionFactory m_createP2P;
};

}  // namespace rtcimp
