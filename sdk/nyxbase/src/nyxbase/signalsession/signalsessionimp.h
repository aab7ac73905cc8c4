#pragma once

#include <stdint.h>

#include <atomic>
#include <string>

#include "src/nyxbase/signalchannal/tcpsignalchannelimp.h"
#include "src/nyxbase/signalsession/signalsessionbase.h"

namespace rtcimp {

// The TCP session: on every new connection it sends the open record (the
// prologue and OPEN_REQ) and its first PING, reports SS_CONNECTED once the
// server's OPEN_REP accepts, keeps the link alive with PINGs carrying the
// last sequence it saw, and reconnects on the owner thread after failures.
class SignalSessionImp
    : public SignalSessionBase<rtcbase::TCPSignalChannelImp> {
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

  int ReConnect() override;
  void GetLocalAddress(std::string& ip, int& port) override;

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

  const int ping_timeout_;
  const int retry_interval_;
  std::atomic<int> last_sequence_;
};

}  // namespace rtcimp
