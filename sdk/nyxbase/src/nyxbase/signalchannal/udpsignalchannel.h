#pragma once

#include <string>

#include "nyx_export.h"
#include "src/nyxbase/signalchannal/signalchannel.h"

namespace rtcbase {

// A signal channel over UDP: every record is one KCP message (conversation
// 0x123456) on a datagram socket. Never through a stream proxy.
class NYXBASE_API UDPSignalChannel : public virtual SignalChannel {
 public:
  // An idle channel named |id|; empty when it cannot make a socket.
  static scoped_refptr<UDPSignalChannel> Create(const std::string& id,
                                                bool autodetectProxy);

  UDPSignalChannel();
  UDPSignalChannel(const UDPSignalChannel&);
  UDPSignalChannel& operator=(const UDPSignalChannel&);
  ~UDPSignalChannel() override;
};

}  // namespace rtcbase
