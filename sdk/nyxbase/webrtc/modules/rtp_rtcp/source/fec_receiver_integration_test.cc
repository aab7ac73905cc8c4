// GStreamer's rtpulpfecenc and rtpredenc protect a raw-video RTP stream
// with ULPFEC inside RED; we drop chosen media packets before our FEC
// receiver, which must hand back exactly the packets GStreamer had sent.
// Runs in real time: the peer does; the stream is bounded by num-buffers.

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/modules/rtp_rtcp/source/fec_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/peer_process.h"
#include "webrtc/modules/rtp_rtcp/testing/udp_loopback.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const int kRedPt = 116;
const int kFecPt = 117;
const int kVideoPt = 96;

class Sink : public RtpPayloadSink {
 public:
  int32_t OnReceivedPayloadData(const uint8_t*, size_t, const WebRtcRTPHeader*) override {
    return 0;
  }
  bool OnRecoveredPacket(const uint8_t* packet, size_t length) override {
    packets.emplace_back(packet, packet + length);
    return true;
  }
  std::vector<std::vector<uint8_t>> packets;
};

TEST(FecReceiverIntegrationTest, RecoversPacketsDroppedFromGStreamersUlpfecStream) {
  NYX_REQUIRE_TOOL(
      nyx_os::test_tools::HasGstElements({"rtpulpfecenc", "rtpredenc"}),
      "GStreamer's rtpulpfecenc or rtpredenc");
  testing::UdpReceiver our_rtp(0);
  ASSERT_TRUE(our_rtp.ok());
  char dir[] = "/tmp/ulpfecXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string log = std::string(dir) + "/gst.log";
  testing::PeerProcess gst;
  ASSERT_TRUE(gst.Start(
      {"gst-launch-1.0", "videotestsrc", "num-buffers=10", "!",
       "video/x-raw,width=160,height=120", "!", "rtpvrawpay", "mtu=900",
       "pt=" + std::to_string(kVideoPt), "!", "rtpulpfecenc",
       "pt=" + std::to_string(kFecPt), "percentage=30", "!", "rtpredenc",
       "pt=" + std::to_string(kRedPt), "!", "udpsink", "host=127.0.0.1",
       "port=" + std::to_string(our_rtp.port()), "sync=false"},
      log));

  // Everything it sends, in arrival order; the stream ends with a pause.
  Clock* clock = Clock::GetRealTimeClock();
  std::vector<std::vector<uint8_t>> datagrams;
  const int64_t start_ms = clock->TimeInMilliseconds();
  int64_t last_ms = start_ms;
  while (clock->TimeInMilliseconds() - start_ms < 15000 &&
         (datagrams.empty() || clock->TimeInMilliseconds() - last_ms < 1500)) {
    std::vector<uint8_t> datagram;
    if (our_rtp.Receive(&datagram, 20)) {
      datagrams.push_back(datagram);
      last_ms = clock->TimeInMilliseconds();
    }
  }
  gst.Stop();
  const std::string gst_log = gst.Log();
  system((std::string("rm -rf ") + dir).c_str());
  ASSERT_GT(datagrams.size(), 100u) << gst_log;

  // The media packets as they were before RED: the RTP header with the
  // block's payload type, then the block.
  std::map<uint16_t, std::vector<uint8_t>> originals;
  int fec_packets = 0;
  for (const std::vector<uint8_t>& d : datagrams) {
    RTPHeader header;
    ASSERT_TRUE(ParseRtpHeader(d.data(), d.size(), &header, nullptr));
    ASSERT_EQ(kRedPt, header.payloadType);
    const size_t h = static_cast<size_t>(header.headerLength);
    if ((d[h] & 0x7f) == kFecPt) {
      ++fec_packets;
      continue;
    }
    std::vector<uint8_t> original(d.begin(), d.begin() + h);
    original[1] = static_cast<uint8_t>((d[1] & 0x80) | (d[h] & 0x7f));
    original.insert(original.end(), d.begin() + h + 1, d.end());
    originals[header.sequenceNumber] = original;
  }

  Sink sink;
  std::unique_ptr<FecReceiver> receiver(FecReceiver::Create(&sink));
  std::map<uint16_t, bool> dropped;
  for (const std::vector<uint8_t>& d : datagrams) {
    RTPHeader header;
    ParseRtpHeader(d.data(), d.size(), &header, nullptr);
    const bool media = (d[header.headerLength] & 0x7f) != kFecPt;
    if (media && header.sequenceNumber % 9 == 4) {
      dropped[header.sequenceNumber] = true;
      continue;
    }
    ASSERT_EQ(0, receiver->AddReceivedRedPacket(header, d.data(), d.size(), kFecPt));
    ASSERT_EQ(0, receiver->ProcessReceivedFec());
  }

  int recovered = 0;
  int mismatched = 0;
  for (const std::vector<uint8_t>& p : sink.packets) {
    const uint16_t seq = static_cast<uint16_t>((p[2] << 8) | p[3]);
    auto it = originals.find(seq);
    if (it == originals.end() || it->second != p) {
      ++mismatched;
      continue;
    }
    if (dropped.count(seq))
      ++recovered;
  }
  printf("rtpulpfecenc: %zu datagrams, %d FEC, %zu media dropped, %d recovered "
         "exactly, %d delivered wrong\n",
         datagrams.size(), fec_packets, dropped.size(), recovered, mismatched);
  EXPECT_GT(fec_packets, 0);
  EXPECT_EQ(0, mismatched);
  // rtpulpfecenc groups consecutive packets; a drop every ninth packet
  // leaves many groups with one loss (about half are rebuilt; where the
  // groups fall depends on the random first sequence number).
  EXPECT_GE(recovered, static_cast<int>(dropped.size()) / 4);
  EXPECT_EQ(sink.packets.size(), originals.size() - dropped.size() + recovered);
}

}  // namespace
}  // namespace webrtc
