#pragma once

#include <stddef.h>

#include "webrtc/base/asyncpacketsocket.h"

namespace webrtc {

class Transport;
class VoiceEngine;

// Packet transport of a channel: the application's transport out, received
// RTP and RTCP in. This interface records no last error: refusals are
// logged and answered with -1.
class VoENetwork {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoENetwork* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

  // |transport| must outlive its registration.
  virtual int RegisterExternalTransport(int channel, Transport& transport) = 0;
  virtual int DeRegisterExternalTransport(int channel) = 0;

  // Packets from the network: an RTP packet of 12 to 1292 bytes, an RTCP
  // packet of at least 4, for a channel with a registered transport.
  // Anything else, an engine not initialised and null data included, is
  // refused with -1.
  virtual int ReceivedRTPPacket(int channel,
                                const void* data,
                                size_t length) = 0;
  virtual int ReceivedRTPPacket(int channel,
                                const void* data,
                                size_t length,
                                const rtc::PacketTime& packet_time) = 0;
  virtual int ReceivedRTCPPacket(int channel,
                                 const void* data,
                                 size_t length) = 0;

 protected:
  VoENetwork() {}
  virtual ~VoENetwork() {}
};

}  // namespace webrtc
