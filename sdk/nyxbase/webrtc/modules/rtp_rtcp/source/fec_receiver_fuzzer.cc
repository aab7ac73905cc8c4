// Feeds the input to a FEC receiver as a run of RED packets: each record is
// a length byte pair followed by that many bytes of RTP packet. Packets
// that parse go through RED unwrapping, decoding and recovery; a decoder
// that survived earlier records meets the later ones.

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/modules/rtp_rtcp/source/fec_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace {

class DiscardingSink : public webrtc::RtpPayloadSink {
 public:
  int32_t OnReceivedPayloadData(const uint8_t*, size_t,
                                const webrtc::WebRtcRTPHeader*) override {
    return 0;
  }
  bool OnRecoveredPacket(const uint8_t* packet, size_t length) override {
    // Touch every byte handed out, so that a length beyond the buffer shows.
    uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i)
      sum = static_cast<uint8_t>(sum + packet[i]);
    return sum != 0x5a;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DiscardingSink sink;
  std::unique_ptr<webrtc::FecReceiver> receiver(webrtc::FecReceiver::Create(&sink));
  const uint8_t ulpfec_payload_type = 117;
  size_t pos = 0;
  while (pos + 2 <= size) {
    const size_t length = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
    pos += 2;
    if (length > size - pos)
      break;
    const uint8_t* packet = data + pos;
    pos += length;
    webrtc::RTPHeader header;
    if (!webrtc::ParseRtpHeader(packet, length, &header, nullptr))
      continue;
    receiver->AddReceivedRedPacket(header, packet, length, ulpfec_payload_type);
    receiver->ProcessReceivedFec();
  }
  receiver->GetPacketCounter();
  return 0;
}
