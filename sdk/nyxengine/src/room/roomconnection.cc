// The room's connection: the states of its signalling channels and of its
// stream session, the timers of joining and re-joining, the re-join window
// and the connection status the application hears.

#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/roomimp.h"
#include "src/room/roomlogline.h"

namespace rtcimp {

namespace {

// How long one attempt of iSycnReJoin may take before kRejoinTimeoutMsg decides between another
// attempt and giving up.
constexpr int kAttemptTimeoutMs = 10000;
constexpr int kStreamCheckMs = 10000;
// The ids of the room's delayed messages on the worker; OnMessage switches on them, and Clear
// cancels by them, so each needs its own value.
constexpr uint32_t kJoinTimeoutMsg = 0;
constexpr uint32_t kRejoinTimeoutMsg = 1;
constexpr uint32_t kStreamCheckMsg = 2;
constexpr uint32_t kStatisticsTickMsg = 102;

// Folds the channel's states into those the application knows. Connecting and reconnecting become
// the same status, so a move between the two is no change for OnMainStateChange.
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

// Tells whether the re-join window, counted from m_disconnectTime, is still open. A negative
// window never closes and a window of 0 is never open. With a window of 30000 and a loss at
// 100000, a re-join is allowed at 129999 and refused at 130000. Callers that start from a loss
// must have set m_disconnectTime first.
bool RoomImp::isRejoinAllowed() {
  const int32_t window = RoomOptions::number(options().ro_rejoin_timeout);
  if (window < 0)
    return true;
  return CRtTimeValue::Time() - m_disconnectTime <
         static_cast<uint32_t>(window);
}

// Takes the reports of all the signalling channels and passes them to OnMainStateChange on the
// worker. Without a worker the report is dropped.
void RoomImp::OnStateChange(rtcbase::SignalChannel* channel,
                            rtcbase::SignalChannel::SignalState state,
                            int rt) {
  if (m_clientState == cs_leave) {
    RTLOG_F(LS_WARNING) << "Drop state.";
    return;
  }
  // Always posted, also on the worker: a session reports from inside its
  // socket's callback, under its own locks, and the handling sends on it.
  rtcbase::RtThread* worker = workThread();
  if (!worker)
    return;
  m_invoker->InvokeAsync(worker, [this, channel, state, rt] {
    // Checked again because the room may have been left between the posting and the running of
    // this task.
    if (m_clientState == cs_leave) {
      RTLOG_F(LS_WARNING) << "Drop state.";
      return;
    }
    OnMainStateChange(channel, state, rt);
  });
}

// Runs on the worker and sorts a report by the channel it came from. For the main channel it sends
// the invite of a join, opens and closes the re-join window, starts automatic re-joins and tells
// the application. The branches build on each other: one may change next, and the later ones act
// on the changed value.
void RoomImp::OnMainStateChange(rtcbase::SignalChannel* channel,
                                rtcbase::SignalChannel::SignalState state,
                                int rt) {
  rtcbase::scoped_refptr<SignalSession> main, statistics, log;
  {
    // The references are copied under the lock and used after it is released: the sessions stay
    // alive through the handling, and no session is called with the lock held.
    std::lock_guard<std::mutex> lock(m_sessionLock);
    main = m_signalSession;
    statistics = m_signalSessionUdp;
    log = m_signalSessionLogUdp;
  }
  // The upload channels report nothing to the application.
  if (statistics &&
      channel == static_cast<rtcbase::SignalChannel*>(statistics.get())) {
    // One session may serve both statistics and logs. The last argument says so, and the return
    // keeps the log branch below from handling the same report twice.
    OnUploadChannelState(channel, state, rt, true,
                         log.get() == statistics.get());
    return;
  }
  if (log && channel == static_cast<rtcbase::SignalChannel*>(log.get())) {
    OnUploadChannelState(channel, state, rt, false, false);
    return;
  }
  if (!main || channel != static_cast<rtcbase::SignalChannel*>(main.get()))
    return;  // a session the room closed meanwhile

  vexo::nyx::ConnectionStatus next = MainStatusOf(state);
  const vexo::nyx::ConnectionStatus previous = m_connectionState;
  if (next == previous)
    return;
  ROOM_LOG_F(LS_INFO) << "status old:"
                   << static_cast<int>(m_connectionState.load())
                   << ",new:" << static_cast<int>(next)
                   << ",channel=" << static_cast<const void*>(channel);
  if (m_streamSession && state >= 1 && state <= 3) {
    // The main channel runs over TCP; what the room knows of UDP toward the
    // service comes from its UDP channels, which have tried it.
    const bool udpBlocked = main->IsUdpBlocked() ||
                            (statistics && statistics->IsUdpBlocked()) ||
                            (log && log->IsUdpBlocked());
    // One channel that found UDP blocked is enough to tell the stream session so.
    m_streamSession->setRemoteICEaddr(main->GetServerIp(), udpBlocked);
  }
  // The main channel is up during a join or re-join, so the invite can go out. A connect in the
  // cs_joinComplete state sends none.
  if (next == vexo::nyx::cs_connection_connected &&
      (m_clientState == cs_joining || m_clientState == cs_rejoining)) {
    m_signalConnectedTime = CRtTimeValue::Time();
    const int rv = SendInviteRequest();
    if (rv != 0) {
      RTLOG_F(LS_ERROR) << "join failed, send invite failed. result=" << rv;
      // Stored here because the early return skips the common store at the end.
      m_connectionState = next;
      iJoinFailed(rv);
      return;
    }
    const int32_t serverTimeout = main->GetServerTimeout();
    std::lock_guard<std::mutex> lock(m_optionsLock);
    // The server's time-out only fills in a window that is not set. Once filled it counts as set,
    // so a later connect does not replace it.
    if (!m_options.ro_rejoin_timeout) {
      m_options.ro_rejoin_timeout = serverTimeout;
      RTLOG_F(LS_INFO) << "set rejoin_timeout:" << *m_options.ro_rejoin_timeout;
    }
  }
  if (m_clientState == cs_joinComplete &&
      next == vexo::nyx::cs_connection_connecting) {
    // Only the first loss sets the time. Further losses before a recovery must not move it, or the
    // window would start anew with each of them.
    if (m_disconnectTime == 0)
      m_disconnectTime = main->GetLostTime();
    // Stored before the event leaves: an application that asks isWorking
    // on hearing it gets the new answer.
    m_connectionState = next;
    CallBack_onConnectionStatus(vexo::nyx::cs_connection_connecting);
  }
  if (m_clientState == cs_joinComplete &&
      next == vexo::nyx::cs_connection_connected) {
    // Back before the channel failed: 0 means no loss is pending, so the next loss opens a full
    // window.
    m_disconnectTime = 0;
    m_connectionState = next;
    CallBack_onConnectionStatus(vexo::nyx::cs_connection_connected);
  }
  if (next == vexo::nyx::cs_connection_failed &&
      (m_clientState == cs_joinComplete || m_clientState == cs_rejoining) &&
      RoomOptions::flag(options().ro_auto_rejoin)) {
    // The close is posted here and the re-join further down, and the worker runs them in that
    // order, so the old session is gone before startConnection makes a new attempt.
    iAsynCloseSignalSession();
    // A channel that fails at once, without reconnecting first, opens the
    // window now: otherwise it would be measured from the clock's origin.
    if (m_clientState == cs_joinComplete && m_disconnectTime == 0)
      m_disconnectTime = CRtTimeValue::Time();
    if (isRejoinAllowed()) {
      // From here on the failure counts as connecting: the two failure branches below are skipped,
      // and connecting is what gets stored at the end.
      next = vexo::nyx::cs_connection_connecting;
      CallBack_onConnectionStatus(next);
      iAsynReJoin();
    }
  }
  // Lost for good unless a re-join started: also when automatic re-joins
  // are off and the window is still open, or the application would never
  // hear of it.
  if (next == vexo::nyx::cs_connection_failed &&
      previous != vexo::nyx::cs_connection_failed) {
    m_connectionState = next;
    CallBack_onConnectionStatus(vexo::nyx::cs_connection_failed);
  }
  // Read before iJoinFailed is called. A join under way gets its failure as a join result as well
  // as a status.
  const bool joining =
      m_clientState == cs_joining || m_clientState == cs_rejoining;
  m_connectionState = next;
  // The channel's own error is passed on when there is one: rt 5 gives 5, while rt 0 gives 1016,
  // since 0 as a join result means success.
  if (next == vexo::nyx::cs_connection_failed && joining)
    iJoinFailed(rt != 0 ? rt : 1016);
}

// Handles the stream session's states, as opposed to OnStateChange, which hears the signalling
// channels. Off the worker it posts itself there, with its own copy of the user id. Checking
// starts a timer, connected stops it; failed and disconnected are only logged, and a timer still
// running decides what follows.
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
    ROOM_LOG_F(LS_INFO) << "stream session start connecting...";
    // Clearing first leaves one timer pending however often checking is reported, and the last
    // report restarts the 10 seconds.
    workThread()->Clear(this, kStreamCheckMsg);
    workThread()->PostDelayed(kStreamCheckMs, this, kStreamCheckMsg);
  } else if (state == StreamSession::kStateConnected) {
    m_dataConnectedTime = CRtTimeValue::Time();
    ROOM_LOG_F(LS_INFO) << "stream session connect success. stats time: dataconn="
                     << (m_dataConnectedTime - m_inviteReceivedTime);
    workThread()->Clear(this, kStreamCheckMsg);
    // The upload channels are brought up only once the stream session is connected.
    BringUpUploadChannels();
  } else if (state == StreamSession::kStateFailed ||
             state == StreamSession::kStateDisconnected) {
    ROOM_LOG_F(LS_WARNING) << "stream session connect failed.";
  }
}

// Runs when the check timer set by onStateChange fires. If the stream session is still not
// connected, the signalling session is closed too, and the room either re-joins or gives up and
// tells the application.
void RoomImp::CheckingStreamSessionState() {
  if (m_streamSession &&
      m_streamSession->getState() == StreamSession::kStateConnected)
    return;
  ROOM_LOG_F(LS_WARNING)
      << "stream session connect failed. video/audio data send/receive failed.";
  // Closed in the call, unlike in OnMainStateChange, so it is done before the re-join below is
  // posted.
  iSyncCloseSignalSession();
  // With no loss of the channel before, the window opens now: measured from
  // the clock's origin it would be closed on any machine that has run for
  // longer than the window.
  if (m_disconnectTime == 0)
    m_disconnectTime = CRtTimeValue::Time();
  if (isRejoinAllowed()) {
    ROOM_LOG_F(LS_INFO) << "auto rejoin now.";
    iAsynReJoin();
    return;
  }
  // The window is closed, so the stream session is shut down: first its connection, then the
  // session itself. m_streamSession keeps its value, only the channel pointer is cleared.
  if (m_streamSession) {
    m_streamSession->closeConnect();
    m_streamSession->uninitlize();
    m_streamChannel = nullptr;
  }
  // A first join has no status to lose and hears only the join result below. In other states the
  // failed status is sent once, unless it was already the current one.
  if (m_clientState != cs_joining &&
      m_connectionState != vexo::nyx::cs_connection_failed) {
    m_connectionState = vexo::nyx::cs_connection_failed;
    CallBack_onConnectionStatus(vexo::nyx::cs_connection_failed);
  }
  // Only when a result is still owed, so that a room whose join already got its answer does not
  // hear a second one.
  if (!m_joinResultDelivered)
    CallBack_onJoinResult(1030);
}

// Receives the delayed messages posted with this room as their handler. An id without a case is
// ignored.
void RoomImp::OnMessage(rtcbase::RtMessage* msg) {
  switch (msg->message_id) {
    case kJoinTimeoutMsg:
      iJoinFailed(1014);
      break;
    case kRejoinTimeoutMsg:
      // An attempt ran out of time. While the window is open the unfinished session is closed and
      // the next attempt posted, which sets this timer again, so attempts follow each other until
      // one succeeds or the window closes.
      if (isRejoinAllowed()) {
        iAsynCloseSignalSession();
        iAsynReJoin();
      } else {
        ROOM_LOG_F(LS_INFO) << "not needrejoin ,re join tiemout";
        iJoinFailed(1014);
      }
      break;
    case kStreamCheckMsg:
      CheckingStreamSessionState();
      break;
    case kStatisticsTickMsg:
      onStaticWorker();
      break;
    default:
      break;
  }
}

// Posts the close even when called on the worker, so a session reporting a state is not closed
// from inside that report.
void RoomImp::iAsynCloseSignalSession() {
  rtcbase::RtThread* worker = workThread();
  if (!worker || !m_invoker) {
    RTLOG_F(LS_ERROR) << "invalid workThread.";
    return;
  }
  m_invoker->InvokeAsync(worker, [this] { iSyncCloseSignalSession(); });
}

// Posted through the same invoker as iAsynCloseSignalSession; callers that need the old session
// closed first call that one first.
void RoomImp::iAsynReJoin() {
  rtcbase::RtThread* worker = workThread();
  if (!worker || !m_invoker) {
    RTLOG_F(LS_ERROR) << "invalid workThread.";
    return;
  }
  m_invoker->InvokeAsync(worker, [this] { iSycnReJoin(); });
}

// Starts one re-join attempt, on the worker. The result of OnWorker is of no use here; the lambda
// returns 0 only because OnWorker wants a value.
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
  // One copy of the options, so both logged values come from the same moment.
  const RoomOptions current = options();
  ROOM_LOG_F(LS_INFO) << "rejoinCount=" << m_rejoinCount << ",rejoinTimeout="
                   << RoomOptions::number(current.ro_rejoin_timeout)
                   << ",autoRejoin="
                   << RoomOptions::flag(current.ro_auto_rejoin);
  ++m_rejoinCount;
  ReconcileUsersOnRejoin();
  // Set before the connection starts: OnMainStateChange sends the invite only if it finds the room
  // joining or re-joining when the channel connects.
  m_clientState = cs_rejoining;
  startConnection();
  // Set whatever startConnection returned, so an attempt that could not even start is also
  // followed by another, or by the failure, when the time is up.
  workThread()->PostDelayed(kAttemptTimeoutMs, this, kRejoinTimeoutMsg);
}

// Posts the status to the event thread. The listener checked here may be replaced or removed
// before the task runs, so the task asks CurrentListener again and does not keep the pointer.
void RoomImp::CallBack_onConnectionStatus(vexo::nyx::ConnectionStatus status) {
  ROOM_LOG_F(LS_INFO) << "status=" << static_cast<int>(status);
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  rtcbase::RtThread* events = signalThread();
  if (!events || !m_listener)
    return;
  m_invoker->InvokeAsync(events, [this, status] {
    vexo::nyx::IRoom::IListener* listener = CurrentListener();
    if (listener)
      listener->onConnectionStatus(status);
  });
}

}  // namespace rtcimp

namespace rtcimp {

namespace {
// Must stay equal to kJoinTimeoutMsg: OnMessage answers this id with iJoinFailed(1014), and
// EndJoinByLeave clears it under that name.
constexpr uint32_t kPublicJoinTimeoutMsg = 0;
constexpr int kPublicJoinTimeoutMs = 10000;
}  // namespace

// Asks the server to close the room for everyone in it and returns the result of sending. The room
// is not left here: that happens when the reply reaches HandleCloseRoomResponse. Without a stream
// session, or if the worker cannot be reached, the result is 1015.
int RoomImp::close() {
  RTLOG_F(LS_INFO) << "roomId=" << m_roomId << ",realRoomId=" << m_realRoomId
                   << " , closed by user";
  if (OffWorker())
    return OnWorker([this] { return close(); }, 1015);
  if (!m_streamSession)
    return 1015;
  const int32_t self = ownNodeId();
  room_pdu::CloseRoomReq request;
  request.set_node_id(self);
  request.set_room_id(m_realRoomId);
  return m_streamSession->sendPdu(room_pdu::CLOSE_ROOM_REQ, 0, self, 0,
                                  room_pdu::SerializeBody(request));
}

// The application's own re-join, which owes it a join result, unlike the automatic one in
// iSycnReJoin. It needs an earlier join: in the cs_init state it returns 1015.
int RoomImp::reJoin() {
  RTLOG_F(LS_INFO) << "clientState=" << static_cast<int>(m_clientState.load());
  if (OffWorker())
    return OnWorker([this] { return reJoin(); }, 1015);
  if (m_clientState == cs_init) {
    RTLOG_F(LS_ERROR) << "please call join method instead of rejoin.";
    return 1015;
  }
  // Cleared before the shortcut below, because also a room that is already joined answers this
  // call with a join result.
  m_joinResultDelivered = false;
  if (m_clientState == cs_joinComplete &&
      m_connectionState == vexo::nyx::cs_connection_connected) {
    RTLOG_F(LS_INFO) << "room allready joined complete, do not call rejoin.";
    CallBack_onJoinResult(0);
    return 0;
  }
  // A room that was left is set up again before it can connect.
  if (m_clientState == cs_leave)
    init();
  // Set before startConnection for the same reason as in iSycnReJoin: the invite depends on it.
  m_clientState = cs_joining;
  const int rv = startConnection();
  if (rv == 0) {
    RTLOG_F(LS_INFO) << "re join time out";
    workThread()->PostDelayed(kPublicJoinTimeoutMs, this,
                              kPublicJoinTimeoutMsg);
  } else {
    // Nothing was started, so no timer is set and the caller learns of the failure from the return
    // value alone.
    m_clientState = cs_init;
  }
  return rv;
}

// Reconnects whatever is up now, without a new join. Each channel that is tried overwrites the
// result, so the caller gets that of the last one tried, or 1015 when there was none.
int RoomImp::reConnect() {
  if (OffWorker())
    return OnWorker([this] { return reConnect(); }, 1015);
  RTLOG_F(LS_INFO) << "clientState=" << static_cast<int>(m_clientState.load())
                   << ",connectionState="
                   << static_cast<int>(m_connectionState.load());
  int result = 1015;
  if (m_streamSession && m_clientState == cs_joinComplete)
    result = m_streamSession->reconnect(
        this, RoomOptions::flag(options().ro_drop_recv_media));
  rtcbase::scoped_refptr<SignalSession> main, statistics, log;
  {
    std::lock_guard<std::mutex> lock(m_sessionLock);
    main = m_signalSession;
    statistics = m_signalSessionUdp;
    log = m_signalSessionLogUdp;
  }
  if (main && m_connectionState == vexo::nyx::cs_connection_connected)
    result = main->ReConnect();
  if (statistics && m_connetcionStateUdp == vexo::nyx::cs_connection_connected)
    result = statistics->ReConnect();
  // A session shared by statistics and logs was already reconnected above and must not be
  // reconnected twice.
  if (log && log.get() != statistics.get() &&
      m_connetcionStateLogUdp == vexo::nyx::cs_connection_connected)
    result = log->ReConnect();
  return result;
}

// The server's answer to close(). Node 0 is the server; the same message from another source must
// not end the room.
void RoomImp::HandleCloseRoomResponse(const std::string& body, int src) {
  RTLOG_F(LS_INFO) << "src=" << src;
  if (src != 0) {
    RTLOG_F(LS_WARNING) << "a close reply not from the server is ignored.";
    return;
  }
  room_pdu::CloseRoomRep reply;
  reply.ParsePartialFromString(body);
  // A join still waiting hears 808 as its result before the leave with the same code.
  EndJoinByLeave(808, 808);
  CallBack_onLeaveIndication(808, "", true);
}

// The server orders a re-join. It starts without asking isRejoinAllowed, as the channel was not
// lost; the window matters only if this attempt times out.
void RoomImp::HandleRejoinFromServer(const std::string& /*body*/, int src) {
  RTLOG_F(LS_INFO) << "src=" << src;
  if (src != 0) {
    RTLOG_F(LS_WARNING) << "a re-join request not from the server is ignored.";
    return;
  }
  iAsynCloseSignalSession();
  m_rejoinCount = 0;
  iAsynReJoin();
  m_connectionState = vexo::nyx::cs_connection_connecting;
  CallBack_onConnectionStatus(vexo::nyx::cs_connection_connecting);
}

// The server closed the room. The notice counts only if it names the room this client is in,
// compared by the server's id and not by the one the application gave.
void RoomImp::HandleCloseFromServer(const std::string& body, int src) {
  if (src != 0) {
    RTLOG_F(LS_WARNING) << "a close notice not from the server is ignored.";
    return;
  }
  room_pdu::CloseRoomMsg message;
  message.ParsePartialFromString(body);
  if (message.room_id() != m_realRoomId) {
    RTLOG_F(LS_ERROR)
        << "Receive a closeroommsg, but it's not mine. the msg.room_id="
        << message.room_id() << ",realRoomId=" << m_realRoomId;
    return;
  }
  if (m_clientState == cs_leave) {
    RTLOG_F(LS_WARNING) << "Receive a closeroommsg msg from server, in "
                           "leaving/kickingout state.";
    return;
  }
  // With a reason of 0 a waiting join gets 810, while the leave indication still carries the 0.
  EndJoinByLeave(message.reason(), 810);
  CallBack_onLeaveIndication(message.reason(), "", true);
}

// Removal by the server. A second notice while the room is already leaving is dropped, so the
// application hears of one leave.
void RoomImp::KickoutByServer(int reason, const std::string& fromId) {
  if (m_clientState == cs_leave) {
    RTLOG_F(LS_INFO)
        << "Receive a kickout msg from server, in leaving/kickingout state.";
    return;
  }
  ROOM_LOG_F(LS_INFO) << "kickout by server. result=" << reason
                   << ",fromId=" << fromId;
  EndJoinByLeave(reason, 808);
  CallBack_onLeaveIndication(reason, fromId, true);
}

// Removal by another user. It differs from KickoutByServer in that it is acknowledged.
void RoomImp::KickoutByOthers(int reason, const std::string& fromId) {
  if (m_clientState == cs_leave) {
    RTLOG_F(LS_INFO) << "Receive a kickout msg in leaving/kickingout state.";
    return;
  }
  ROOM_LOG_F(LS_INFO) << "kickout by someone. result=" << reason
                   << ",fromId=" << fromId;
  // The acknowledgement has to go out before the leave is posted, while the stream session is
  // still there to carry it.
  if (m_streamSession) {
    const int32_t self = ownNodeId();
    room_pdu::UserMsg ack;
    ack.set_node_id(self);
    ack.set_opt(room_pdu::kickoff);
    ack.set_reason(0);
    m_streamSession->sendPdu(room_pdu::USER_MSG, 0, self, 0,
                             room_pdu::SerializeBody(ack));
  }
  EndJoinByLeave(reason, 808);
  CallBack_onLeaveIndication(reason, fromId, true);
}

// Gives a join that is cut short by a close or a kick-out its result. Callers use it just before
// CallBack_onLeaveIndication. A reason of 0 is replaced by the fallback: 0 with 808 gives 808, 5
// with 808 gives 5.
void RoomImp::EndJoinByLeave(int reason, int fallback) {
  // Only a join whose result is still owed: a re-join after a delivered
  // result hears of the leave alone.
  if (m_joinResultDelivered ||
      (m_clientState != cs_joining && m_clientState != cs_rejoining))
    return;
  // The leave runs later on the event thread; no time-out ends this join
  // meanwhile.
  workThread()->Clear(this, kJoinTimeoutMsg);
  // Both timers go, because the join may be a first one or a re-join; a re-join timer left running
  // would start a new attempt in a room that is being left.
  workThread()->Clear(this, kRejoinTimeoutMsg);
  // The join result goes out first: both are posted to the event thread,
  // which runs them in order. A reason of 0 would read as a join that
  // worked.
  CallBack_onJoinResult(reason != 0 ? reason : fallback);
}

// Leaves the room on the event thread and then, if notify is set, tells the listener. Called
// elsewhere, it posts itself there and returns at once, so the room is not yet left when the
// caller goes on. Without an event thread it leaves in the call and tells nobody.
void RoomImp::CallBack_onLeaveIndication(int reason,
                                         const std::string& fromId,
                                         bool notify) {
  rtcbase::RtThread* events = signalThread();
  {
    // Held in a block of its own, so that this call no longer holds it when leave runs.
    std::lock_guard<std::recursive_mutex> lock(*m_lock);
    if (events && !events->isCurrent()) {
      m_invoker->InvokeAsync(events, [this, reason, fromId, notify] {
        CallBack_onLeaveIndication(reason, fromId, notify);
      });
      return;
    }
  }
  ROOM_LOG_F(LS_INFO) << "m_listener=" << static_cast<const void*>(m_listener)
                   << ",reason=" << reason << ",fromId=" << fromId;
  EndScreenAnnotation();
  leave(reason);
  if (!notify)
    return;
  std::lock_guard<std::recursive_mutex> lock(*m_lock);
  if (!m_listener || !events)
    return;
  // Posted even though this already is the event thread: the listener is called from a fresh task,
  // after the leave is done and without m_lock held by this method.
  m_invoker->InvokeAsync(events, [this, reason, fromId] {
    vexo::nyx::IRoom::IListener* listener = CurrentListener();
    if (listener)
      listener->onLeaveIndication(reason, fromId);
  });
}

}  // namespace rtcimp
