#pragma once

#include <stdint.h>

#include <atomic>
#include <string>

#include "src/nyxbase/signalchannal/udpsignalchannelimp.h"
#include "src/nyxbase/signalsession/signalsessionbase.h"

namespace rtcimp {

// The UDP session: passes the channel's SS_CONNECTED on at once, sends no
// open request and runs no keep-alive of its own, answers an OPEN_REP if
// the server sends one, and reconnects on the owner thread after failures
// (a limit of 0 means no limit here).
class SignalSessionImpUDP
    : public SignalSessionBase<rtcbase::UDPSignalChannelImp> {
 public:
  static constexpr int kDefaultServerTimeoutMs = 80000;

  SignalSessionImpUDP(const std::string& roomId,
                      const std::string& accessToken,
                      bool isCluster,
                      const std::string& signalVersion,
                      bool autodetectProxy);
  ~SignalSessionImpUDP() override;

  int ReConnect() override;

  void OnStateChange(rtcbase::SignalChannel* channel,
                     rtcbase::SignalChannel::SignalState state,
                     int code) override;
  void OnReceive(rtcbase::SignalChannel* channel,
                 const char* data,
                 int len) override;

 private:
  void HandleOpenResponse(const std::string& body);

  std::atomic<int> ping_timeout_;
};

}  // namespace rtcimp
