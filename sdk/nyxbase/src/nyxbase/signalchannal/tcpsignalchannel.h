#pragma once

#include <string>

#include "nyx_export.h"
#include "src/nyxbase/signalchannal/signalchannel.h"

namespace rtcbase {

// A signal channel over TCP, directly or through the HTTPS (CONNECT) or
// SOCKS5 proxy of the system's settings. No TLS.
class NYXBASE_API TCPSignalChannel : public virtual SignalChannel {
 public:
  // An idle channel named |id|; empty when it cannot make a socket.
  static scoped_refptr<TCPSignalChannel> Create(const std::string& id,
                                                bool autodetectProxy);

  TCPSignalChannel();
  TCPSignalChannel(const TCPSignalChannel&);
  TCPSignalChannel& operator=(const TCPSignalChannel&);
  ~TCPSignalChannel() override;
};

}  // namespace rtcbase
