#include "src/nyxbase/signalsession/signalsessionimpudp.h"

#include "src/pdu/room_pdu_envelope.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/asyncsocket.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxbase/signalchannal/selfref.h"

namespace rtcimp {

using rtcbase::SignalChannel;

SignalSessionImpUDP::SignalSessionImpUDP(const std::string& roomId,
                                         const std::string& accessToken,
                                         bool isCluster,
                                         const std::string& signalVersion,
                                         bool autodetectProxy)
    : rtcbase::UDPSignalChannelImp(roomId, autodetectProxy),
      access_token_(accessToken),
      signal_version_(signalVersion),
      is_cluster_(isCluster),
      ping_timeout_(8000),
      server_timeout_(kDefaultServerTimeoutMs),
      ping_interval_(1000),
      missed_pings_(0),
      reconnect_delay_(3000),
      m_reconnectMaxTimes(-1),
      m_currentReconnectTimes(0),
      lost_time_(0),
      given_up_(false) {
  RTLOG_F(LS_INFO) << " this=" << this;
}

SignalSessionImpUDP::~SignalSessionImpUDP() = default;

int SignalSessionImpUDP::Connect(const std::string& addr, int port) {
  connect_start_ms_ = CRtTimeValue::Time();
  resolved_ms_ = 0;
  connected_ms_ = 0;
  open_reply_ms_ = 0;
  return rtcbase::UDPSignalChannelImp::Connect(addr, port);
}

void SignalSessionImpUDP::SetReconnectMaxTimes(int times) {
  m_reconnectMaxTimes.store(times);
}

void SignalSessionImpUDP::SetReconnectDelay(int delayMs) {
  reconnect_delay_.store(delayMs);
}

int SignalSessionImpUDP::GetServerTimeout() {
  return server_timeout_.load();
}

unsigned int SignalSessionImpUDP::GetLostTime() {
  return lost_time_.load();
}

void SignalSessionImpUDP::Tell(SignalChannel::SignalState state, int code) {
  rtcbase::SignalChannelListenerManager::OnStateChange(this, state, code);
}

// On the owner thread, like every other event of the channel.
void SignalSessionImpUDP::PostReConnect(int delay_ms) {
  if (!invoker() || !owner_thread())
    return;
  SignalSessionImpUDP* self = this;
  invoker()->AsyncInvokeDelayed<void>(
      owner_thread(),
      [self] {
        rtcbase::ScopedSelfRef ref(self);
        self->ReConnect();
      },
      delay_ms);
}

void SignalSessionImpUDP::OnStateChange(SignalChannel* /*channel*/,
                                        SignalChannel::SignalState state,
                                        int code) {
  if (state == SS_DISCONNECTED) {
    if (lost_time_.load() == 0)
      lost_time_.store(CRtTimeValue::Time());
    if (given_up_.load() || !invoker())
      return;
    rtc::AsyncSocket* s = socket();
    const bool open = s && s->GetState() != rtc::Socket::CS_CLOSED;
    PostReConnect(open ? 0 : reconnect_delay_.load());
    SetState(SS_RECONNECTING);
    Tell(SS_RECONNECTING, code);
    return;
  }
  Tell(static_cast<SignalChannel::SignalState>(GetState()), code);
}

void SignalSessionImpUDP::OnReceive(SignalChannel* /*channel*/,
                                    const char* data,
                                    int len) {
  room_pdu::Packet packet;
  room_pdu::ParseEnvelope(data, len > 0 ? len : 0, &packet);
  if (packet.type() == room_pdu::PONG) {
    missed_pings_.store(0);
    return;
  }
  if (packet.type() == room_pdu::OPEN_REP) {
    HandleOpenResponse(packet.body());
    return;
  }
  rtcbase::SignalChannelListenerManager::OnReceive(this, data, len);
}

std::string SignalSessionImpUDP::StatsText() {
  const uint32_t start = connect_start_ms_;
  auto since = [start](uint32_t t) { return t ? t - start : 0u; };
  return ",stats time: dns=" + std::to_string(since(resolved_ms_)) +
         ",signalconn=" + std::to_string(since(connected_ms_)) +
         ",open=" + std::to_string(since(open_reply_ms_));
}

void SignalSessionImpUDP::HandleOpenResponse(const std::string& body) {
  open_reply_ms_ = CRtTimeValue::Time();
  room_pdu::OpenRep reply;
  // An unreadable reply is a failed open, not an accepted one.
  const bool parsed = reply.ParsePartialFromString(body);
  const int result = parsed ? reply.result() : rtcbase::kSignalNetworkFailure;
  if (result == 0) {
    if (reply.ping_timeout() > 0) {
      server_timeout_.store(reply.ping_timeout());
      ping_timeout_.store(reply.ping_timeout() / 2);
    }
    if (reply.ping_interval() != 0)
      ping_interval_.store(reply.ping_interval());
    server_version_ = reply.version();
    if (!reply.signal_tocken().empty())
      signal_token_ = reply.signal_tocken();
    RTLOG_F(LS_ERROR) << "no error: ping TimeOut=" << ping_timeout_.load()
                      << ",Interval=" << ping_interval_.load()
                      << "; serverVer=" << server_version_ << StatsText()
                      << " this=" << this;
    SetState(SS_CONNECTED);
    m_currentReconnectTimes.store(0);
    lost_time_.store(0);
    Tell(SS_CONNECTED, 0);
    return;
  }
  RTLOG_F(LS_ERROR) << "Open signal channel failed. err = " << result
                    << ", errmsg = "
                    << (parsed ? reply.description() : "unreadable reply")
                    << StatsText() << " this=" << this;
  SetState(SS_DISCONNECTED);
  given_up_.store(true);
  Tell(SS_DISCONNECTED, result);
}

int SignalSessionImpUDP::ReConnect() {
  RTLOG_F(LS_INFO) << "m_currentReconnectTimes="
                   << m_currentReconnectTimes.load()
                   << ", m_reconnectMaxTimes=" << m_reconnectMaxTimes.load()
                   << " this=" << this;
  const int limit = m_reconnectMaxTimes.load();
  if (!given_up_.load() &&
      (m_currentReconnectTimes.load() < limit || limit <= 0)) {
    ++m_currentReconnectTimes;
    return rtcbase::UDPSignalChannelImp::ReConnect();
  }
  SetState(SS_DISCONNECTED);
  given_up_.store(true);
  Tell(SS_DISCONNECTED, 0);
  return rtcbase::kSignalNetworkFailure;
}

}  // namespace rtcimp
