#pragma once

#include <stdint.h>

#include <atomic>
#include <string>

#include "src/nyxbase/signalchannal/udpsignalchannelimp.h"
#include "src/nyxbase/signalsession/signalsession.h"

namespace rtcimp {

// The UDP session: passes the channel's SS_CONNECTED on at once, sends no
// open request and runs no keep-alive of its own, answers an OPEN_REP if
// the server sends one, and reconnects on the owner thread after failures
// (a limit of 0 means no limit here).
class SignalSessionImpUDP : public SignalSession,
                            public rtcbase::UDPSignalChannelImp {
 public:
  static constexpr int kDefaultServerTimeoutMs = 80000;

  SignalSessionImpUDP(const std::string& roomId,
                      const std::string& accessToken,
                      bool isCluster,
                      const std::string& signalVersion,
                      bool autodetectProxy);
  ~SignalSessionImpUDP() override;

  int Connect(const std::string& addr, int port) override;
  int ReConnect() override;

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
  void HandleOpenResponse(const std::string& body);
  void PostReConnect(int delay_ms);
  void Tell(rtcbase::SignalChannel::SignalState state, int code);
  std::string StatsText();

  // Stored for symmetry with the TCP session; never sent.
  const std::string access_token_;
  const std::string signal_version_;
  const bool is_cluster_;
  std::atomic<int> ping_timeout_;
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
