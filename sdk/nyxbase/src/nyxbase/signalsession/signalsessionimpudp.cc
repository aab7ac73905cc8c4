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
    : SignalSessionBase(roomId,
                        accessToken,
                        isCluster,
                        signalVersion,
                        autodetectProxy,
                        kDefaultServerTimeoutMs,
                        1000,
                        3000),
      ping_timeout_(8000) {
  RTLOG_F(LS_INFO) << " this=" << this;
}

SignalSessionImpUDP::~SignalSessionImpUDP() = default;

void SignalSessionImpUDP::OnStateChange(SignalChannel* /*channel*/,
                                        SignalChannel::SignalState state,
                                        int code) {
  if (state == SS_DISCONNECTED) {
    OnChannelLost(code);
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
    MarkOpened();
    return;
  }
  RTLOG_F(LS_ERROR) << "Open signal channel failed. err = " << result
                    << ", errmsg = "
                    << (parsed ? reply.description() : "unreadable reply")
                    << StatsText() << " this=" << this;
  GiveUp(result);
}

int SignalSessionImpUDP::ReConnect() {
  RTLOG_F(LS_INFO) << "m_currentReconnectTimes="
                   << m_currentReconnectTimes.load()
                   << ", m_reconnectMaxTimes=" << m_reconnectMaxTimes.load()
                   << " this=" << this;
  if (TakeReconnectTry(true))
    return rtcbase::UDPSignalChannelImp::ReConnect();
  GiveUp(0);
  return rtcbase::kSignalNetworkFailure;
}

}  // namespace rtcimp
