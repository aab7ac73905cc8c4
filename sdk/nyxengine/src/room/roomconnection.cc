// The room's connection: the states of its signalling channels and of its
// stream session, the timers of joining and re-joining, the re-join window
// and the connection status the application hears.

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/room/roomimp.h"
#include "src/usermanager/usermanagerimp.h"

namespace rtcimp {

namespace {

constexpr int kAttemptTimeoutMs = 10000;
constexpr int kStreamCheckMs = 10000;
constexpr uint32_t kJoinTimeoutMsg = 0;
constexpr uint32_t kRejoinTimeoutMsg = 1;
constexpr uint32_t kStreamCheckMsg = 2;

vexo::nyx::ConnectionStatus MainStatusOf(int state) {
  switch (state) {
    case rtcbase::SignalChannel::SS_CONNECTING:
    case rtcbase::SignalChannel::SS_RECONNECTING:
      return vexo::nyx::cs_connection_connecting;
    case rtcbase::SignalChannel::SS_CONNECTED:
      return vexo::nyx::cs_connection_connected;
    case rtcbase::SignalChannel::SS_DISCONNECTED:
      return vexo::nyx::cs_connection_failed;
    default:
      return vexo::nyx::cs_connection_init;
  }
}

}  // namespace

bool RoomImp::isRejoinAllowed() {
  const int32_t window = RoomOptions::number(m_options.ro_rejoin_timeout);
  if (window < 0)
    return true;
  return CRtTimeValue::Time() - m_disconnectTime <
         static_cast<uint32_t>(window);
}

void RoomImp::OnStateChange(rtcbase::SignalChannel* channel,
                            rtcbase::SignalChannel::SignalState state,
                            int rt) {
  if (m_clientState == cs_leave) {
    RTLOG_F(LS_WARNING) << "Drop state.";
    return;
  }
  if (OffWorker()) {
    rtcbase::RtThread* worker = workThread();
    m_invoker->InvokeAsync(worker, [this, channel, state, rt] {
      OnStateChange(channel, state, rt);
    });
    return;
  }
  OnMainStateChange(channel, state, rt);
}

void RoomImp::OnMainStateChange(rtcbase::SignalChannel* channel,
                                rtcbase::SignalChannel::SignalState state,
                                int rt) {
  rtcbase::scoped_refptr<SignalSession> main, statistics, log;
  {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    main = m_signalSession;
    statistics = m_signalSessionUdp;
    log = m_signalSessionLogUdp;
  }
  if (statistics &&
      channel == static_cast<rtcbase::SignalChannel*>(statistics.get()))
    return;  // the upload channels report nothing to the application
  if (log && channel == static_cast<rtcbase::SignalChannel*>(log.get()))
    return;
  if (!main || channel != static_cast<rtcbase::SignalChannel*>(main.get()))
    return;  // a session the room closed meanwhile

  vexo::nyx::ConnectionStatus next = MainStatusOf(state);
  if (next == m_connectionState)
    return;
  RTLOG_F(LS_INFO) << "status old:"
                   << static_cast<int>(m_connectionState.load())
                   << ",new:" << static_cast<int>(next)
                   << ",channel=" << static_cast<const void*>(channel);
  if (m_streamSession && state >= 1 && state <= 3)
    m_streamSession->setRemoteICEaddr(main->GetServerIp(), false);
  if (next == vexo::nyx::cs_connection_connected &&
      (m_clientState == cs_joining || m_clientState == cs_rejoining)) {
    m_signalConnectedTime = CRtTimeValue::Time();
    const int rv = SendInviteRequest();
    if (rv != 0) {
      RTLOG_F(LS_ERROR) << "join failed, send invite failed. result=" << rv;
      m_connectionState = next;
      iJoinFailed(rv);
      return;
    }
    if (!m_options.ro_rejoin_timeout) {
      m_options.ro_rejoin_timeout = main->GetServerTimeout();
      RTLOG_F(LS_INFO) << "set rejoin_timeout:" << *m_options.ro_rejoin_timeout;
    }
  }
  if (m_clientState == cs_joinComplete &&
      next == vexo::nyx::cs_connection_connecting) {
    if (m_disconnectTime == 0)
      m_disconnectTime = main->GetLostTime();
    CallBack_onConnectionStatus(vexo::nyx::cs_connection_connecting);
  }
  if (m_clientState == cs_joinComplete &&
      next == vexo::nyx::cs_connection_connected) {
    m_disconnectTime = 0;
    CallBack_onConnectionStatus(vexo::nyx::cs_connection_connected);
  }
  if (next == vexo::nyx::cs_connection_failed &&
      (m_clientState == cs_joinComplete || m_clientState == cs_rejoining) &&
      RoomOptions::flag(m_options.ro_auto_rejoin)) {
    iAsynCloseSignalSession();
    if (isRejoinAllowed()) {
      next = vexo::nyx::cs_connection_connecting;
      CallBack_onConnectionStatus(next);
      iAsynReJoin();
    }
  }
  if (next == vexo::nyx::cs_connection_failed && !isRejoinAllowed() &&
      m_connectionState != vexo::nyx::cs_connection_failed)
    CallBack_onConnectionStatus(vexo::nyx::cs_connection_failed);
  const bool joining =
      m_clientState == cs_joining || m_clientState == cs_rejoining;
  m_connectionState = next;
  if (next == vexo::nyx::cs_connection_failed && joining)
    iJoinFailed(rt != 0 ? rt : 1016);
}

void RoomImp::onStateChange(const std::string& userId, int32_t state) {
  if (OffWorker()) {
    m_invoker->InvokeAsync(
        workThread(), [this, userId, state] { onStateChange(userId, state); });
    return;
  }
  if (m_clientState == cs_leave || m_clientState == cs_init) {
    RTLOG_F(LS_INFO) << "room is not joining. stream session: state=" << state;
    return;
  }
  if (state == StreamSession::kStateChecking) {
    RTLOG_F(LS_INFO) << "stream session start connecting...";
    workThread()->Clear(this, kStreamCheckMsg);
    workThread()->PostDelayed(kStreamCheckMs, this, kStreamCheckMsg);
  } else if (state == StreamSession::kStateConnected) {
    m_dataConnectedTime = CRtTimeValue::Time();
    RTLOG_F(LS_INFO) << "stream session connect success. stats time: dataconn="
                     << (m_dataConnectedTime - m_inviteReceivedTime);
    workThread()->Clear(this, kStreamCheckMsg);
  } else if (state == StreamSession::kStateFailed ||
             state == StreamSession::kStateDisconnected) {
    RTLOG_F(LS_WARNING) << "stream session connect failed.";
  }
}

void RoomImp::CheckingStreamSessionState() {
  if (m_streamSession &&
      m_streamSession->getState() == StreamSession::kStateConnected)
    return;
  RTLOG_F(LS_WARNING)
      << "stream session connect failed. video/audio data send/receive failed.";
  iSyncCloseSignalSession();
  if (isRejoinAllowed()) {
    RTLOG_F(LS_INFO) << "auto rejoin now.";
    iAsynReJoin();
    return;
  }
  if (m_streamSession) {
    m_streamSession->closeConnect();
    m_streamSession->uninitlize();
  }
  if (m_clientState != cs_joining &&
      m_connectionState != vexo::nyx::cs_connection_failed) {
    m_connectionState = vexo::nyx::cs_connection_failed;
    CallBack_onConnectionStatus(vexo::nyx::cs_connection_failed);
  }
  if (!m_joinResultDelivered)
    CallBack_onJoinResult(1030);
}

void RoomImp::OnMessage(rtcbase::RtMessage* msg) {
  switch (msg->message_id) {
    case kJoinTimeoutMsg:
      iJoinFailed(1014);
      break;
    case kRejoinTimeoutMsg:
      if (isRejoinAllowed()) {
        iAsynCloseSignalSession();
        iAsynReJoin();
      } else {
        RTLOG_F(LS_INFO) << "not needrejoin ,re join tiemout";
        iJoinFailed(1014);
      }
      break;
    case kStreamCheckMsg:
      CheckingStreamSessionState();
      break;
    default:
      break;
  }
}

void RoomImp::iAsynCloseSignalSession() {
  rtcbase::RtThread* worker = workThread();
  if (!worker || !m_invoker) {
    RTLOG_F(LS_ERROR) << "invalid workThread.";
    return;
  }
  m_invoker->InvokeAsync(worker, [this] { iSyncCloseSignalSession(); });
}

void RoomImp::iAsynReJoin() {
  rtcbase::RtThread* worker = workThread();
  if (!worker || !m_invoker) {
    RTLOG_F(LS_ERROR) << "invalid workThread.";
    return;
  }
  m_invoker->InvokeAsync(worker, [this] { iSycnReJoin(); });
}

void RoomImp::iSycnReJoin() {
  if (OffWorker()) {
    OnWorker(
        [this] {
          iSycnReJoin();
          return 0;
        },
        0);
    return;
  }
  RTLOG_F(LS_INFO) << "rejoinCount=" << m_rejoinCount << ",rejoinTimeout="
                   << RoomOptions::number(m_options.ro_rejoin_timeout)
                   << ",autoRejoin="
                   << RoomOptions::flag(m_options.ro_auto_rejoin);
  ++m_rejoinCount;
  m_clientState = cs_rejoining;
  startConnection();
  workThread()->PostDelayed(kAttemptTimeoutMs, this, kRejoinTimeoutMsg);
}

void RoomImp::CallBack_onConnectionStatus(vexo::nyx::ConnectionStatus status) {
  RTLOG_F(LS_INFO) << "status=" << static_cast<int>(status);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::RtThread* events = signalThread();
  if (!events || !m_listener)
    return;
  m_invoker->InvokeAsync(events, [this, status] {
    vexo::nyx::IRoom::IListener* listener;
    {
      std::lock_guard<std::recursive_mutex> lock(*m_lock);
      listener = m_listener;
    }
    if (listener)
      listener->onConnectionStatus(status);
  });
}

}  // namespace rtcimp
