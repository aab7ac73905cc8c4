#pragma once

#include <string>

#include "nyx_export.h"
#include "src/nyxbase/signalchannal/signalchannel.h"

namespace rtcimp {

// The room core's handle on one signalling connection. A session is its own
// signal channel: it connects, sends and reports through the SignalChannel
// interface, and adds the open handshake, the keep-alive, the server's
// sequence numbers and reconnection after failures.
class NYXBASE_API SignalSession : public virtual rtcbase::SignalChannel {
 public:
  // A TCP session (|tcp|) or a UDP one, idle. Null only when out of memory.
  static rtcbase::scoped_refptr<SignalSession> Create(
      const std::string& roomId,
      const std::string& accessToken,
      const bool& isCluster,
      const std::string& signalVersion,
      bool autodetectProxy,
      bool tcp);

  SignalSession();
  SignalSession(const SignalSession&);
  SignalSession& operator=(const SignalSession&);
  ~SignalSession() override;

  // Negative: no limit (UDP: 0 too).
  virtual void SetReconnectMaxTimes(int times) = 0;
  virtual void SetReconnectDelay(int delayMs) = 0;
  virtual int GetServerTimeout() = 0;
  // When the connection was first seen failing since the last accepted
  // open; 0 while it has not.
  virtual unsigned int GetLostTime() = 0;
};

}  // namespace rtcimp
