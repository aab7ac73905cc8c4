// Our video sender's RED and ULPFEC go to GStreamer over UDP on 127.0.0.1,
// with chosen media packets left out; GStreamer's rtpreddec, rtpbin storage
// and rtpulpfecdec (a python peer, testing/gst_ulpfec_peer.py) must rebuild
// them, and what it forwards back must equal the packets we built. Runs in
// real time (frames every 33 ms): the peer's jitter buffer does.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/testing/port_reservation.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/peer_process.h"
#include "webrtc/modules/rtp_rtcp/testing/udp_loopback.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const int kMediaPt = 96;
const int kRedPt = 116;
const int kFecPt = 117;

// Keeps what the sender built; hands everything but the chosen media
// packets to the UDP socket.
class DroppingTransport : public Transport {
 public:
  explicit DroppingTransport(testing::UdpSender* udp) : udp_(udp) {}
  int SendPacket(int, const void* data, size_t len) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    RTPHeader h;
    if (!ParseRtpHeader(p, len, &h, nullptr))
      return -1;
    const bool fec = h.payloadType == kRedPt && p[h.headerLength] == kFecPt;
    if (!fec) {
      // The media packet as it was before RED.
      std::vector<uint8_t> original(p, p + h.headerLength);
      original[1] = static_cast<uint8_t>((p[1] & 0x80) | p[h.headerLength]);
      original.insert(original.end(), p + h.headerLength + 1, p + len);
      originals[h.sequenceNumber] = original;
      if (++media_ % 7 == 3) {
        dropped.push_back(h.sequenceNumber);
        return static_cast<int>(len);
      }
    } else {
      ++fec_packets;
    }
    udp_->Send(p, len);
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }

  std::map<uint16_t, std::vector<uint8_t>> originals;
  std::vector<uint16_t> dropped;
  int fec_packets = 0;

 private:
  testing::UdpSender* const udp_;
  int media_ = 0;
};

TEST(RtpSenderVideoIntegrationTest, GStreamerRecoversOurRedAndUlpfec) {
  NYX_REQUIRE_TOOL(
      system("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gst\", "
             "\"1.0\")' 2>/dev/null") == 0,
      "python3-gi with GStreamer");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::HasGstElements({"rtpulpfecdec"}),
                   "GStreamer's rtpulpfecdec");
  const char* testing_dir = getenv("NYX_RTP_TESTING_DIR");
  ASSERT_NE(nullptr, testing_dir);
  testing::UdpReceiver forwarded(0);
  ASSERT_TRUE(forwarded.ok());
  // Held until the peer's udpsrc has bound it, so that no parallel test
  // gets it.
  rtc::PortReservation reservation;
  const int listen_port = reservation.port();
  ASSERT_GT(listen_port, 0);
  char dir[] = "/tmp/gstulpfecXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string log = std::string(dir) + "/peer.log";
  testing::PeerProcess peer;
  ASSERT_TRUE(peer.Start(
      {"/usr/bin/python3",
       std::string(testing_dir) + "/gst_ulpfec_peer.py",
       std::to_string(listen_port), std::to_string(forwarded.port()),
       std::to_string(kRedPt), std::to_string(kFecPt)},
      log));
  Clock* clock = Clock::GetRealTimeClock();
  const int64_t wait_start = clock->TimeInMilliseconds();
  while (testing::UdpPortBindings(listen_port) < 2 &&
         clock->TimeInMilliseconds() - wait_start < 10000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GE(testing::UdpPortBindings(listen_port), 2) << peer.Log();
  reservation.Release();

  testing::UdpSender udp(listen_port);
  DroppingTransport transport(&udp);
  RTPSender sender(1, false, clock, &transport, nullptr, nullptr, nullptr,
                   nullptr, nullptr);
  sender.SetSSRC(0x0F0E0D0C);
  // Away from the 16-bit wrap: GStreamer 1.22 gives packets it rebuilds
  // just before the wrap the timestamp of a later frame (our own receiver
  // rebuilds them exactly, see the unit tests).
  sender.SetSequenceNumber(1000);
  ASSERT_EQ(0, sender.RegisterSendPayload("I420", kMediaPt, 90000, 0, 0));
  ASSERT_EQ(0, sender.SetGenericFecStatus(true, kRedPt, kFecPt));
  FecProtectionParams params = {128, false, 1, 0};
  ASSERT_EQ(0, sender.SetFecParameters(&params, &params));

  // 90 frames of 4 packets, one every 33 ms; every seventh media packet is
  // left out, so most groups of 4 (with 2 FEC packets) lose one.
  std::vector<uint8_t> frame(4 * (sender.MaxDataPayloadLength() - 1) - 50);
  uint32_t timestamp = 0;
  for (int f = 0; f < 90; ++f) {
    for (size_t i = 0; i < frame.size(); ++i)
      frame[i] = static_cast<uint8_t>(i * 3 + f);
    ASSERT_EQ(0, sender.SendOutgoingData(kVideoFrameDelta, kMediaPt,
                                         timestamp += 3000,
                                         clock->TimeInMilliseconds(),
                                         frame.data(), frame.size(), nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }

  // What the peer lets out of rtpbin, until it goes quiet. rtpbin hands
  // packets on with sequence numbers of its own, so they are matched to
  // ours by their payload (every packet's bytes differ).
  std::vector<std::vector<uint8_t>> back;
  std::vector<uint8_t> datagram;
  while (forwarded.Receive(&datagram, 2500)) {
    RTPHeader h;
    if (ParseRtpHeader(datagram.data(), datagram.size(), &h, nullptr) &&
        h.payloadType == kMediaPt)
      back.push_back(datagram);
  }
  const int64_t stop_start = clock->TimeInMilliseconds();
  while (peer.Running() && clock->TimeInMilliseconds() - stop_start < 8000)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  peer.Stop();
  const std::string peer_log = peer.Log();
  system((std::string("rm -rf ") + dir).c_str());

  std::map<std::vector<uint8_t>, uint16_t> by_payload;
  for (const auto& o : transport.originals)
    by_payload[std::vector<uint8_t>(o.second.begin() + 12, o.second.end())] =
        o.first;
  std::map<uint16_t, std::vector<uint8_t>> returned;
  for (const std::vector<uint8_t>& d : back) {
    auto it = by_payload.find(std::vector<uint8_t>(d.begin() + 12, d.end()));
    if (it != by_payload.end())
      returned[it->second] = d;
  }
  int recovered = 0;
  int wrong = 0;
  for (uint16_t seq : transport.dropped) {
    auto it = returned.find(seq);
    if (it == returned.end())
      continue;
    // Equal but for the sequence number rtpbin renumbers.
    std::vector<uint8_t> ours = transport.originals[seq];
    std::vector<uint8_t> theirs = it->second;
    ours[2] = ours[3] = theirs[2] = theirs[3] = 0;
    if (ours == theirs)
      ++recovered;
    else
      ++wrong;
  }
  int reported = -1;
  size_t at = peer_log.rfind("\nrecovered ");
  if (at == std::string::npos && peer_log.compare(0, 10, "recovered ") == 0)
    at = 0;
  else if (at != std::string::npos)
    ++at;
  if (at != std::string::npos)
    reported = atoi(peer_log.c_str() + at + 10);
  printf("our RED/ULPFEC into rtpulpfecdec: %zu media, %d FEC, %zu left out, "
         "%d rebuilt byte for byte, %d wrong; peer: %s\n",
         transport.originals.size(), transport.fec_packets,
         transport.dropped.size(), recovered, wrong,
         at == std::string::npos ? "no count" : peer_log.c_str() + at);
  EXPECT_GT(transport.fec_packets, 0);
  EXPECT_EQ(0, wrong);
  // A group of 4 media and 2 FEC packets rebuilds any single loss; the
  // peer gives up on a few whose time ran out in its jitter buffer, and
  // sends on a few rebuilt ones after we stopped listening.
  EXPECT_GE(recovered, static_cast<int>(transport.dropped.size()) * 2 / 3)
      << peer_log;
  EXPECT_GE(reported, recovered) << peer_log;
}

}  // namespace
}  // namespace webrtc
