#pragma once

#include <stdint.h>

#include <atomic>
#include <string>

#include "src/nyxbase/signalchannal/tcpsignalchannelimp.h"
#include "src/nyxbase/signalsession/signalsession.h"

namespace rtcimp {

// The TCP session: on every new connection it sends the open record (the
// prologue and OPEN_REQ) and its first PING, reports SS_CONNECTED once the
// server's OPEN_REP accepts, keeps the link alive with PINGs carrying the
// last sequence it saw, and reconnects on the owner thread after failures.
class SignalSessionImp : public SignalSession,
                         public rtcbase::TCPSignalChannelImp {
 public:
  static constexpr int kPingTimeoutMs = 8000;
  static constexpr int kDefaultIntervalMs = 1000;
  static constexpr int kDefaultReconnectDelayMs = 3000;

  SignalSessionImp(const std::string& roomId,
                   const std::string& accessToken,
                   bool isCluster,
                   const std::string& signalVersion,
                   bool autodetectProxy);
  ~SignalSessionImp() override;

  int Connect(const std::string& addr, int port) override;
  int ReConnect() override;
  void GetLocalAddress(std::string& ip, int& port) override;

  void SetReconnectMaxTimes(int times) override;
  void SetReconnectDelay(int delayMs) override;
  int GetServerTimeout() override;
  unsigned int GetLostTime() override;

  void OnStateChange(rtcbase::SignalChannel* channel,
                     rtcbase::SignalChannel::SignalState state,
                     int code) override;
  void OnReceive(rtcbase::SignalChannel* channel,
                 const char* data,
                 int len) override;

 private:
  void OpenSignalChannelRequest();
  void HandleOpenResponse(const std::string& body);
  void KeepLiving();
  void PostKeepLiving(int delay_ms);
  void PostReConnect(int delay_ms);
  // Passes a report on to the registered listeners.
  void Tell(rtcbase::SignalChannel::SignalState state, int code);
  std::string StatsText();

  const std::string access_token_;
  const std::string signal_version_;
  const bool is_cluster_;
  const int ping_timeout_;
  std::atomic<int> server_timeout_;
  std::atomic<int> ping_interval_;
  const int retry_interval_;
  std::atomic<int> missed_pings_;
  std::atomic<int> reconnect_delay_;
  std::atomic<int> m_reconnectMaxTimes;
  std::atomic<int> m_currentReconnectTimes;
  std::atomic<uint32_t> lost_time_;
  std::atomic<bool> given_up_;
  std::string server_version_;
  std::string signal_token_;
  std::atomic<int> last_sequence_;
};

}  // namespace rtcimp
