#pragma once

#include "webrtc/voice/include/voe_network.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's. Received
// packets take no engine lock: they rely on the channel table's and the
// channel's own.
class VoENetworkImpl : public VoENetwork {
 public:
  int RegisterExternalTransport(int channel, Transport& transport) override;
  int DeRegisterExternalTransport(int channel) override;
  int ReceivedRTPPacket(int channel, const void* data, size_t length) override;
  int ReceivedRTPPacket(int channel,
                        const void* data,
                        size_t length,
                        const rtc::PacketTime& packet_time) override;
  int ReceivedRTCPPacket(int channel, const void* data, size_t length) override;

  // RTP packets longer than this do not fit the transport's datagrams.
  static constexpr size_t kMaxRtpPacketLength = 1292;
  static constexpr size_t kMinRtpPacketLength = 12;
  static constexpr size_t kMinRtcpPacketLength = 4;

 protected:
  explicit VoENetworkImpl(voe::SharedData* shared);
  ~VoENetworkImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
