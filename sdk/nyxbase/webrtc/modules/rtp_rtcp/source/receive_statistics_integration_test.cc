// tshark's RTP stream analysis of a pcap of a lossy, jittery stream agrees
// with our receive statistics: the same packets, with the same arrival
// times, are written to the pcap and counted by ReceiveStatistics.

#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

TEST(ReceiveStatisticsIntegrationTest, TsharkAgreesOnLossAndJitter) {
  char dir[] = "/tmp/rtpstatsXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string path = std::string(dir) + "/stream.pcap";

  // 20 ms PCMU packets (8 kHz) for 20 s; every 25th lost, arrival delays of
  // 0..30 ms from a fixed LCG.
  const uint32_t kSsrc = 0xC0FFEE;
  const int kPackets = 1000;
  const int64_t kStartUs = 1700000000ll * 1000000;
  SimulatedClock clock(kStartUs);
  std::unique_ptr<ReceiveStatistics> statistics(
      ReceiveStatistics::Create(&clock));
  int lost = 0;
  uint32_t lcg = 12345;
  {
    rtc::testing::PcapWriter pcap(path);
    ASSERT_TRUE(pcap.ok());
    // Arrivals are sorted: a later packet never overtakes (tshark and RFC
    // 3550 both take packets in arrival order).
    int64_t last_arrival_us = 0;
    for (int i = 0; i < kPackets; ++i) {
      if (i % 25 == 12) {
        ++lost;
        continue;
      }
      lcg = lcg * 1103515245u + 12345u;
      const int64_t delay_us = ((lcg >> 16) % 31) * 1000;
      int64_t arrival_us = kStartUs + i * 20000ll + delay_us;
      if (arrival_us <= last_arrival_us)
        arrival_us = last_arrival_us + 100;
      last_arrival_us = arrival_us;
      std::vector<uint8_t> packet = testing::RtpPacketBuilder()
                                        .PayloadType(0)
                                        .Seq(static_cast<uint16_t>(1000 + i))
                                        .Timestamp(160u * i)
                                        .Ssrc(kSsrc)
                                        .Payload(160, 0xFF)
                                        .Build();
      clock.SetTimeMicroseconds(arrival_us);
      ASSERT_TRUE(pcap.WriteUdp(rtc::SocketAddress("127.0.0.1", 50000),
                                rtc::SocketAddress("127.0.0.1", 40000),
                                packet.data(), packet.size(), arrival_us));
      RTPHeader header;
      ASSERT_TRUE(ParseRtpHeader(packet.data(), packet.size(), &header,
                                 nullptr));
      header.payload_type_frequency = 8000;
      statistics->IncomingPacket(header, packet.size(), false);
    }
  }
  RtcpStreamStats stats;
  ASSERT_TRUE(statistics->GetStatistician(kSsrc)->GetStatistics(&stats, true));

  const std::string out = RunCommand(
      "timeout 60 tshark -r " + path +
      " -d udp.port==40000,rtp -q -z rtp,streams 2>/dev/null");
  RunCommand(std::string("rm -rf ") + dir);
  // The stream's line: times, addresses and ports, SSRC, payload, packets,
  // lost with its percentage, three deltas and three jitters in ms.
  std::istringstream lines(out);
  std::string line;
  bool found = false;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> tokens;
    std::string f;
    while (fields >> f)
      tokens.push_back(f);
    size_t at = 0;
    while (at < tokens.size() && strcasecmp(tokens[at].c_str(), "0x00c0ffee"))
      ++at;
    if (at == tokens.size())
      continue;
    found = true;
    ASSERT_GE(tokens.size(), at + 11) << line;
    const int packets = atoi(tokens[at + 2].c_str());
    const int tshark_lost = atoi(tokens[at + 3].c_str());
    const double min_jitter = atof(tokens[at + 8].c_str());
    const double mean_jitter = atof(tokens[at + 9].c_str());
    const double max_jitter = atof(tokens[at + 10].c_str());
    EXPECT_EQ(kPackets - lost, packets) << line;
    EXPECT_EQ(lost, tshark_lost) << line;
    EXPECT_EQ(static_cast<uint32_t>(lost), stats.cumulative_lost);
    // Our jitter at the end of the stream, in ms, lies in tshark's range and
    // near its mean (both follow RFC 3550's running estimate).
    const double our_jitter_ms = stats.jitter / 8.0;
    EXPECT_GE(our_jitter_ms, min_jitter - 0.5) << line;
    EXPECT_LE(our_jitter_ms, max_jitter + 0.5) << line;
    EXPECT_NEAR(mean_jitter, our_jitter_ms, mean_jitter * 0.5) << line;
    printf("tshark: lost %d, jitter min/mean/max %.3f/%.3f/%.3f ms; ours: "
           "lost %u, jitter %.3f ms\n",
           tshark_lost, min_jitter, mean_jitter, max_jitter,
           stats.cumulative_lost, our_jitter_ms);
  }
  EXPECT_TRUE(found) << out;
}

}  // namespace
}  // namespace webrtc
