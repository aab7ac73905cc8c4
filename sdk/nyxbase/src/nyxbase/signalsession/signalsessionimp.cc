#include "src/nyxbase/signalsession/signalsessionimp.h"

#include <algorithm>
#include <memory>

#include "src/pdu/room_pdu_envelope.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/asyncsocket.h"
#include "webrtc/base/criticalsection.h"
#include "src/nyxbase/rtlogmessage.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxbase/signalchannal/selfref.h"
#include "src/nyxbase/signalchannal/signalrecord.h"

namespace rtcimp {

using rtcbase::SignalChannel;

SignalSessionImp::SignalSessionImp(const std::string& roomId,
                                   const std::string& accessToken,
                                   bool isCluster,
                                   const std::string& signalVersion,
                                   bool autodetectProxy)
    : SignalSessionBase(roomId,
                        accessToken,
                        isCluster,
                        signalVersion,
                        autodetectProxy,
                        0,
                        kDefaultIntervalMs,
                        kDefaultReconnectDelayMs),
      ping_timeout_(kPingTimeoutMs),
      retry_interval_(kDefaultIntervalMs),
      last_sequence_(0) {
  RTLOG_F(LS_INFO) << " this=" << this;
}

SignalSessionImp::~SignalSessionImp() = default;

void SignalSessionImp::GetLocalAddress(std::string& ip, int& port) {
  GetLocalEndpoint(ip, port);
}

void SignalSessionImp::PostKeepLiving(int delay_ms) {
  if (!invoker() || !owner_thread())
    return;
  SignalSessionImp* self = this;
  invoker()->AsyncInvokeDelayed<void>(
      owner_thread(),
      [self] {
        rtcbase::ScopedSelfRef ref(self);
        self->KeepLiving();
      },
      delay_ms);
}

void SignalSessionImp::OnStateChange(SignalChannel* /*channel*/,
                                     SignalChannel::SignalState state,
                                     int code) {
  if (state == SS_CONNECTED) {
    OpenSignalChannelRequest();
    KeepLiving();
    return;
  }
  if (state == SS_DISCONNECTED) {
    OnChannelLost(code);
    return;
  }
  Tell(static_cast<SignalChannel::SignalState>(GetState()), code);
}

void SignalSessionImp::OpenSignalChannelRequest() {
  // Only the version: the access and signal tokens stay out of the log.
  RTLOG_F(LS_INFO) << "signalVer=" << signal_version_ << " this=" << this;
  room_pdu::OpenReq request;
  request.set_id(room_pdu::OPEN_REQ);
  request.set_access_tocken(access_token_);
  request.set_version(signal_version_);
  request.set_signal_tocken(signal_token_);
  request.set_is_cluster(is_cluster_ ? 1 : 0);
  const std::string packet = room_pdu::SerializeEnvelope(
      room_pdu::OPEN_REQ, 0, 0, 0, room_pdu::SerializeBody(request));

  std::unique_ptr<char[]> prologue(
      rtcbase::MakeOpenPrologue(rtcbase::kOpenPrologueSize));
  std::string payload(prologue.get(), rtcbase::kOpenPrologueSize);
  payload += packet;
  rtcbase::TCPSignalChannelImp::Send(payload);
}

void SignalSessionImp::OnReceive(SignalChannel* /*channel*/,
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
  const int seq = packet.priority();
  const int last = last_sequence_.load();
  if (seq < last) {
    RTLOG_F(LS_INFO) << ",curseq=" << seq << ",last seq=" << last
                     << " this=" << this;
  } else if (GetState() == SS_RECONNECTING) {
    RTLOG_F(LS_INFO) << " reconnecting." << " this=" << this;
  } else {
    last_sequence_.store(seq);
  }
  rtcbase::SignalChannelListenerManager::OnReceive(this, data, len);
}

void SignalSessionImp::HandleOpenResponse(const std::string& body) {
  open_reply_ms_ = CRtTimeValue::Time();
  room_pdu::OpenRep reply;
  // A reply that does not parse is a failed open: reading it as result 0
  // would accept a channel the server never accepted.
  const bool parsed = reply.ParsePartialFromString(body);
  const int result = parsed ? reply.result() : rtcbase::kSignalNetworkFailure;
  if (result == 0) {
    if (reply.ping_timeout() > 0)
      server_timeout_.store(reply.ping_timeout());
    if (reply.ping_interval() != 0 &&
        2 * static_cast<int64_t>(reply.ping_interval()) < ping_timeout_) {
      ping_interval_.store(reply.ping_interval());
    }
    server_version_ = reply.version();
    if (!reply.signal_tocken().empty())
      signal_token_ = reply.signal_tocken();
    RTLOG_F(LS_ERROR) << "no error: ping TimeOut=" << ping_timeout_
                      << ",ServerTimeOut = " << server_timeout_.load()
                      << ", Interval = " << ping_interval_.load()
                      << "; serverVer = " << server_version_ << StatsText()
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

void SignalSessionImp::KeepLiving() {
  rtc::CritScope scope(channel_lock());
  const int missed = missed_pings_.load();
  const int interval = ping_interval_.load();
  if (GetState() == SS_CONNECTED &&
      std::max(missed - 1, 0) * retry_interval_ + interval > ping_timeout_) {
    RTLOG_F(LS_ERROR) << "TCPSignalChannel Timeout" << " this=" << this;
    SetState(SS_DISCONNECTED);
    missed_pings_.store(0);
    CloseSocket();
    if (!given_up_.load() && invoker()) {
      PostReConnect(0);
      SetState(SS_RECONNECTING);
      Tell(SS_RECONNECTING, 0);
    }
    return;
  }
  if (missed > 1) {
    if (lost_time_.load() == 0)
      lost_time_.store(CRtTimeValue::Time() - interval);
    RTLOG_F(LS_INFO) << "keeplive lost response = " << missed
                     << " this=" << this;
  }
  if (GetState() != SS_CONNECTED)
    return;
  const std::string ping = room_pdu::BuildPing(last_sequence_.load());
  const int rv = rtcbase::TCPSignalChannelImp::Send(
      ping.data(), static_cast<int>(ping.size()));
  if (rv != 0) {
    DisConnect();
    Tell(static_cast<SignalChannel::SignalState>(GetState()), 0);
    return;
  }
  const int now_missed = ++missed_pings_;
  if (invoker())
    PostKeepLiving(now_missed <= 1 ? interval : retry_interval_);
}

int SignalSessionImp::ReConnect() {
  RTLOG_F(LS_INFO) << "m_currentReconnectTimes="
                   << m_currentReconnectTimes.load()
                   << ",m_reconnectMaxTimes=" << m_reconnectMaxTimes.load()
                   << " this=" << this;
  if (TakeReconnectTry(false))
    return rtcbase::TCPSignalChannelImp::ReConnect();
  GiveUp(0);
  return rtcbase::kSignalNetworkFailure;
}

}  // namespace rtcimp
