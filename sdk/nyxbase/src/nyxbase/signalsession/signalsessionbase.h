#pragma once

#include <stdint.h>

#include <atomic>
#include <string>

#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/asyncsocket.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxbase/signalchannal/selfref.h"
#include "src/nyxbase/signalsession/signalsession.h"

namespace rtcimp {

// What the TCP and the UDP session share over their channel: the
// reconnection settings and counters, the open reply's values, the lost
// time, the connection timestamps and how a lost channel is reconnected on
// the owner thread.
template <class Channel>
class SignalSessionBase : public SignalSession, public Channel {
 public:
  int Connect(const std::string& addr, int port) override {
    this->connect_start_ms_ = CRtTimeValue::Time();
    this->resolved_ms_ = 0;
    this->connected_ms_ = 0;
    this->open_reply_ms_ = 0;
    return Channel::Connect(addr, port);
  }
  void SetReconnectMaxTimes(int times) override {
    m_reconnectMaxTimes.store(times);
  }
  void SetReconnectDelay(int delayMs) override {
    reconnect_delay_.store(delayMs);
  }
  int GetServerTimeout() override { return server_timeout_.load(); }
  unsigned int GetLostTime() override { return lost_time_.load(); }

 protected:
  SignalSessionBase(const std::string& roomId,
                    const std::string& accessToken,
                    bool isCluster,
                    const std::string& signalVersion,
                    bool autodetectProxy,
                    int server_timeout_ms,
                    int ping_interval_ms,
                    int reconnect_delay_ms)
      : Channel(roomId, autodetectProxy),
        access_token_(accessToken),
        signal_version_(signalVersion),
        is_cluster_(isCluster),
        server_timeout_(server_timeout_ms),
        ping_interval_(ping_interval_ms),
        missed_pings_(0),
        reconnect_delay_(reconnect_delay_ms),
        m_reconnectMaxTimes(-1),
        m_currentReconnectTimes(0),
        lost_time_(0),
        given_up_(false) {}

  // Passes a report on to the registered listeners.
  void Tell(rtcbase::SignalChannel::SignalState state, int code) {
    rtcbase::SignalChannelListenerManager::OnStateChange(this, state, code);
  }

  // Reconnection runs on the owner thread, where the socket's events are
  // handled; from another thread it would race them.
  void PostReConnect(int delay_ms) {
    if (!this->invoker() || !this->owner_thread())
      return;
    SignalSessionBase* self = this;
    this->invoker()->template AsyncInvokeDelayed<void>(
        this->owner_thread(),
        [self] {
          rtcbase::ScopedSelfRef ref(self);
          self->ReConnect();
        },
        delay_ms);
  }

  // The channel went down: note when, and unless the session gave up,
  // reconnect (at once while the socket is still open, otherwise after the
  // reconnect delay) and report SS_RECONNECTING.
  void OnChannelLost(int code) {
    if (lost_time_.load() == 0)
      lost_time_.store(CRtTimeValue::Time());
    if (given_up_.load() || !this->invoker())
      return;
    rtc::AsyncSocket* s = this->socket();
    const bool open = s && s->GetState() != rtc::Socket::CS_CLOSED;
    PostReConnect(open ? 0 : reconnect_delay_.load());
    this->SetState(SS_RECONNECTING);
    Tell(SS_RECONNECTING, code);
  }

  // The server accepted the open request.
  void MarkOpened() {
    this->SetState(SS_CONNECTED);
    m_currentReconnectTimes.store(0);
    lost_time_.store(0);
    Tell(SS_CONNECTED, 0);
  }

  // No more reconnection: the server refused, or the limit was reached.
  void GiveUp(int code) {
    this->SetState(SS_DISCONNECTED);
    given_up_.store(true);
    Tell(SS_DISCONNECTED, code);
  }

  // True (and counted) when one more reconnection is allowed. A negative
  // limit means no limit; so does 0 when |zero_is_unlimited|.
  bool TakeReconnectTry(bool zero_is_unlimited) {
    const int limit = m_reconnectMaxTimes.load();
    const bool unlimited = limit < 0 || (zero_is_unlimited && limit == 0);
    if (given_up_.load() ||
        (!unlimited && m_currentReconnectTimes.load() >= limit)) {
      return false;
    }
    ++m_currentReconnectTimes;
    return true;
  }

  // The connection's phases in ms since Connect, for the open reply's log.
  std::string StatsText() {
    const uint32_t start = this->connect_start_ms_;
    auto since = [start](uint32_t t) { return t ? t - start : 0u; };
    return ",stats time: dns=" + std::to_string(since(this->resolved_ms_)) +
           ",signalconn=" + std::to_string(since(this->connected_ms_)) +
           ",open=" + std::to_string(since(this->open_reply_ms_));
  }

  const std::string access_token_;
  const std::string signal_version_;
  const bool is_cluster_;
  std::atomic<int> server_timeout_;
  std::atomic<int> ping_interval_;
  std::atomic<int> missed_pings_;
  std::atomic<int> reconnect_delay_;
  std::atomic<int> m_reconnectMaxTimes;
  std::atomic<int> m_currentReconnectTimes;
  std::atomic<uint32_t> lost_time_;
  std::atomic<bool> given_up_;
  std::string server_version_;
  std::string signal_token_;
};

}  // namespace rtcimp
