// GStreamer's rtpulpfecenc and rtpredenc protect a raw-video RTP stream
// with ULPFEC inside RED; we drop chosen media packets before our FEC
// receiver, which must hand back exactly the packets GStreamer had sent.
// Runs in real time: the peer does; the stream is bounded by num-buffers.

#include <stdio.h>
#include <stdlib.h>

#include <map>
#include <memory>
#include <set>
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

// The media sequence numbers one ULPFEC payload protects: its base number
// and the bits of its 16- or 48-bit mask (the L flag), most significant
// first.
std::set<uint16_t> Protected(const uint8_t* fec, size_t length) {
  std::set<uint16_t> numbers;
  const bool long_mask = (fec[0] & 0x40) != 0;
  const size_t mask_bytes = long_mask ? 6 : 2;
  if (length < 10 + 2 + mask_bytes)
    return numbers;
  const uint16_t base = static_cast<uint16_t>((fec[2] << 8) | fec[3]);
  const uint8_t* mask = fec + 12;
  for (size_t i = 0; i < mask_bytes * 8; ++i) {
    if (mask[i / 8] & (0x80 >> (i % 8)))
      numbers.insert(static_cast<uint16_t>(base + i));
  }
  return numbers;
}

// How many dropped packets an ideal decoder rebuilds from the FEC packets
// that arrived: any FEC packet missing exactly one of its packets gives that
// one back, which may complete another FEC packet, until nothing changes.
int Recoverable(const std::vector<std::set<uint16_t>>& fec_sets,
                std::set<uint16_t> available,
                const std::map<uint16_t, bool>& dropped) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (const std::set<uint16_t>& set : fec_sets) {
      int missing = 0;
      uint16_t which = 0;
      for (uint16_t seq : set) {
        if (!available.count(seq)) {
          ++missing;
          which = seq;
        }
      }
      if (missing == 1) {
        available.insert(which);
        changed = true;
      }
    }
  }
  int count = 0;
  for (const auto& d : dropped)
    count += available.count(d.first) ? 1 : 0;
  return count;
}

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
  std::set<uint16_t> arrived;
  std::vector<std::set<uint16_t>> fec_sets;
  int media_index = 0;
  for (const std::vector<uint8_t>& d : datagrams) {
    RTPHeader header;
    ParseRtpHeader(d.data(), d.size(), &header, nullptr);
    const size_t h = static_cast<size_t>(header.headerLength);
    const bool media = (d[h] & 0x7f) != kFecPt;
    // Every ninth media packet, counted from the stream's start so that the
    // losses fall alike in every run.
    if (media && media_index++ % 9 == 4) {
      dropped[header.sequenceNumber] = true;
      continue;
    }
    if (media)
      arrived.insert(header.sequenceNumber);
    else
      fec_sets.push_back(Protected(d.data() + h + 1, d.size() - h - 1));
    ASSERT_EQ(0, receiver->AddReceivedRedPacket(header, d.data(), d.size(), kFecPt));
    ASSERT_EQ(0, receiver->ProcessReceivedFec());
  }
  const int recoverable = Recoverable(fec_sets, arrived, dropped);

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
  printf("rtpulpfecenc: %zu datagrams, %d FEC, %zu media dropped, %d "
         "recoverable, %d recovered exactly, %d delivered wrong\n",
         datagrams.size(), fec_packets, dropped.size(), recoverable, recovered,
         mismatched);
  EXPECT_GT(fec_packets, 0);
  EXPECT_EQ(0, mismatched);
  // rtpulpfecenc groups consecutive packets; a drop every ninth packet
  // leaves about half of the losses alone in a group. Every one of those
  // comes back, and no other.
  EXPECT_GE(recoverable * 100, static_cast<int>(dropped.size()) * 45);
  EXPECT_EQ(recoverable, recovered);
  EXPECT_EQ(sink.packets.size(), originals.size() - dropped.size() + recovered);
}

}  // namespace
}  // namespace webrtc
