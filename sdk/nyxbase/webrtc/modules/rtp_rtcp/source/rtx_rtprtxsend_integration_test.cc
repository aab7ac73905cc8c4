// GStreamer's rtprtxsend answers our RTCP NACKs with RTX packets (RFC
// 4588, its own SSRC and payload type), which the payload registry must
// restore to exactly the media packets it had sent first. The peer is an
// rtpsession whose NACK handling asks rtprtxsend upstream for the resends.
// Runs in real time: the peer does.

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/peer_process.h"
#include "webrtc/modules/rtp_rtcp/testing/udp_loopback.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// GStreamer's command line and our registry are both set up from these values. They have to agree,
// or resent packets would not be recognised as RTX.
const uint32_t kMediaSsrc = 0x11223344;
const uint32_t kRtxSsrc = 0x55667788;
const int kRtxPayloadType = 97;

// Carries only the RTCP side of the sender to the peer's port. Sending RTP reports failure because
// this test has no media of its own to send.
class RtcpOut : public Transport {
 public:
  explicit RtcpOut(int port) : rtcp_(port) {}
  int SendPacket(int, const void*, size_t) override { return -1; }
  int SendRTCPPacket(int, const void* data, size_t len) override {
    return rtcp_.Send(static_cast<const uint8_t*>(data), len)
               ? static_cast<int>(len)
               : -1;
  }

 private:
  testing::UdpSender rtcp_;
};

TEST(RtxRtprtxsendIntegrationTest, RestoresGStreamerRetransmissions) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::HasGstElements({"rtprtxsend"}),
                   "GStreamer's rtprtxsend");
  // Port 0 lets the system choose a free port, which is then passed to the peer's udpsink.
  testing::UdpReceiver our_rtp(0);
  ASSERT_TRUE(our_rtp.ok());
  int their_rtcp = 0;
  {
    // Finds a free port for the peer. The inner block ends the probe's life before GStreamer
    // starts, so that udpsrc can bind the same port.
    testing::UdpReceiver probe(0);
    their_rtcp = probe.port();
  }
  // Has to be a writable array, since mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/rtprtxXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string log = std::string(dir) + "/gst.log";
  testing::PeerProcess gst;
  // rtprtxsend sits before the session's send_rtp_sink, so the session's resend requests travel
  // upstream to it. The two maps tie payload type 0 to 97 and the media SSRC to the RTX one.
  ASSERT_TRUE(gst.Start(
      {"gst-launch-1.0", "rtpsession", "name=s",
       "audiotestsrc", "is-live=true", "!", "audioconvert", "!",
       "audio/x-raw,rate=8000,channels=1", "!", "mulawenc", "!",
       "rtppcmupay", "pt=0", "ssrc=" + std::to_string(kMediaSsrc), "!",
       "rtprtxsend",
       "payload-type-map=application/x-rtp-pt-map,0=(uint)" +
           std::to_string(kRtxPayloadType),
       "ssrc-map=application/x-rtp-ssrc-map," + std::to_string(kMediaSsrc) +
           "=(uint)" + std::to_string(kRtxSsrc),
       "!", "s.send_rtp_sink", "s.send_rtp_src", "!", "udpsink",
       "host=127.0.0.1", "port=" + std::to_string(our_rtp.port()),
       "udpsrc", "port=" + std::to_string(their_rtcp), "!",
       "s.recv_rtcp_sink"},
      log));

  RTPPayloadRegistry registry(RtpPayloadStrategy::Create(true));
  bool created = false;
  ASSERT_EQ(0, registry.RegisterReceivePayload("PCMU", 0, 8000, 1, 0,
                                               &created));
  registry.SetRtxSsrc(kRtxSsrc);
  // Links RTX type 97 to media type 0, so a restored packet gets back the payload type it was
  // first sent with.
  registry.SetRtxPayloadType(kRtxPayloadType, 0);

  Clock* clock = Clock::GetRealTimeClock();
  RtcpOut rtcp_out(their_rtcp);
  RTCPSender sender(0, true, clock, nullptr, nullptr);
  sender.RegisterSendTransport(&rtcp_out);
  sender.SetSSRC(0xABCDEF00);
  // NACKs name the media stream and its sequence numbers, not those of the RTX stream.
  sender.SetRemoteSSRC(kMediaSsrc);
  sender.SetCNAME("nyx@127.0.0.1");
  sender.SetRTCPStatus(kRtcpModeCompound);

  // Keeps whole datagrams by sequence number, so a restored packet can be compared with what was
  // first received.
  std::map<uint16_t, std::vector<uint8_t>> originals;
  std::vector<uint16_t> asked;
  int restored = 0;
  int mismatched = 0;
  const int64_t start_ms = clock->TimeInMilliseconds();
  int64_t next_nack_ms = start_ms + 1000;
  // Stops at six exact restores, or after 15 seconds if the peer does not answer.
  while (clock->TimeInMilliseconds() - start_ms < 15000 && restored < 6) {
    std::vector<uint8_t> datagram;
    if (our_rtp.Receive(&datagram, 20)) {
      RTPHeader header;
      if (!ParseRtpHeader(datagram.data(), datagram.size(), &header, nullptr))
        continue;
      if (registry.IsRtx(header)) {
        std::vector<uint8_t> out(IP_PACKET_SIZE);
        // Goes in as the length of the RTX datagram and comes back as that of the restored packet,
        // two bytes less because the original sequence number is taken out of the payload.
        size_t length = datagram.size();
        if (registry.RestoreRtxPacket(out.data(), out.size(), datagram.data(),
                                      &length, kMediaSsrc, header)) {
          out.resize(length);
          // Bytes 2 and 3 of the restored header hold the original sequence number, high byte
          // first: 0x12, 0x34 give 0x1234.
          const uint16_t seq = static_cast<uint16_t>((out[2] << 8) | out[3]);
          auto it = originals.find(seq);
          // Compares header and payload byte for byte. A sequence number that was never received
          // as media counts as a mismatch too.
          if (it != originals.end() && it->second == out)
            ++restored;
          else
            ++mismatched;
        }
      } else if (header.ssrc == kMediaSsrc) {
        registry.SetIncomingPayloadType(header);
        originals[header.sequenceNumber] = datagram;
      }
    }
    if (clock->TimeInMilliseconds() >= next_nack_ms && originals.size() > 4) {
      // Ask again for two packets it sent a moment ago.
      auto it = originals.end();
      // With 10 to 14 stored this lands on 12, so 12 and 13 are asked for and the newest is left
      // alone. Having more than four entries keeps the step back inside the map.
      std::advance(it, -3);
      const uint16_t list[2] = {it->first, std::next(it)->first};
      asked.push_back(list[0]);
      asked.push_back(list[1]);
      RtcpFeedbackState feedback;
      sender.SendRTCP(feedback, kRtcpKindNack, 2, list);
      next_nack_ms = clock->TimeInMilliseconds() + 500;
    }
  }
  gst.Stop();
  // Read after the peer has stopped and before its directory is removed, so a failure below can
  // still show it.
  const std::string gst_log = gst.Log();
  system((std::string("rm -rf ") + dir).c_str());
  printf("rtprtxsend: %zu packets asked again, %d restored exactly, %d not\n",
         asked.size(), restored, mismatched);
  EXPECT_GE(restored, 6) << gst_log;
  EXPECT_EQ(0, mismatched);
}

}  // namespace
}  // namespace webrtc
