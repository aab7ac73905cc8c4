// Two modules over the loopback link with an H.264 clip that ffmpeg makes:
// 5 % of the media packets are lost, the receiver's NACKs bring them back
// over RTX, every access unit is rebuilt exactly, and tshark reads the
// pcap of the whole call (RTP, RTX, RTCP with NACK, SR and RR) without a
// malformed packet.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/testing/access_unit_reader.h"
#include "webrtc/modules/rtp_rtcp/testing/module_loopback.h"
#include "webrtc/modules/rtp_rtcp/testing/nacking_receiver.h"
#include "webrtc/modules/rtp_rtcp/testing/video_frame_corpus.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::ModuleLoopback;

const int8_t kH264Pt = 100;
const int8_t kRtxPt = 101;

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

TEST(RtpRtcpImplIntegrationTest, LossyH264CallCompletesAndDissects) {
  testing::VideoFrameCorpus corpus;
  const std::string clip =
      corpus.Make(testing::VideoFrameCorpus::kH264, 640, 480, 3.0);
  ASSERT_FALSE(clip.empty());
  testing::AccessUnitReader reader(kRtpVideoH264);
  ASSERT_TRUE(reader.Open(clip));
  ASSERT_GT(reader.units().size(), 30u);

  const std::string pcap = corpus.dir() + "/call.pcap";
  SimulatedClock clock(1000000000);
  ModuleLoopback::LinkConfig forward;
  forward.delay_ms = 40;
  forward.loss_percent = 5;
  forward.seed = 11;
  ModuleLoopback::LinkConfig backward;
  backward.delay_ms = 40;
  ModuleLoopback loop(&clock, forward, backward, pcap);

  ModuleRtpRtcpImpl::Configuration a;
  a.clock = &clock;
  a.outgoing_transport = loop.transport(ModuleLoopback::kA);
  std::unique_ptr<ModuleRtpRtcpImpl> sender(ModuleRtpRtcpImpl::Create(a));
  sender->SetSSRC(0x1234);
  sender->SetRtxSsrc(0x5678);
  testing::NackingReceiver receiver(&clock, 0x1234, 0x5678, kRtxPt, kH264Pt);
  ModuleRtpRtcpImpl::Configuration b;
  b.clock = &clock;
  b.outgoing_transport = loop.transport(ModuleLoopback::kB);
  b.receive_statistics = receiver.stats();
  b.receiver_only = true;
  std::unique_ptr<ModuleRtpRtcpImpl> remote(ModuleRtpRtcpImpl::Create(b));
  remote->SetSSRC(0x9ABC);
  loop.Attach(ModuleLoopback::kA, sender.get(), nullptr);
  loop.Attach(ModuleLoopback::kB, remote.get(), &receiver);

  VideoCodec codec;
  strcpy(codec.plName, "H264");
  codec.plType = kH264Pt;
  ASSERT_EQ(0, sender->RegisterSendPayload(codec));
  ASSERT_EQ(0, sender->RegisterSendRtpHeaderExtension(
                   kRtpExtensionAbsoluteSendTime, 3));
  sender->SetRtxSendPayloadType(kRtxPt, kH264Pt);
  sender->SetRtxSendStatus(kRtxRetransmitted);
  sender->SetStorePacketsStatus(true, 1000);
  sender->SetTargetSendBitrate(5000000);
  sender->SetRtcpMode(kRtcpModeCompound);
  remote->SetRtcpMode(kRtcpModeCompound);
  sender->SetRemoteSSRC(0x9ABC);
  remote->SetRemoteSSRC(0x1234);
  ASSERT_EQ(0, sender->SetSendingStatus(true));
  const uint16_t first_seq = sender->SequenceNumber();

  auto nack = [&] {
    std::vector<uint16_t> list = receiver.NackList();
    if (!list.empty())
      remote->SendNACK(list.data(), static_cast<uint16_t>(list.size()));
  };
  uint32_t timestamp = 0;
  for (const testing::AccessUnit& au : reader.units()) {
    std::unique_ptr<RTPFragmentationHeader> frag = au.Fragmentation();
    RtpVideoHeader header;
    memset(&header, 0, sizeof(header));
    ASSERT_EQ(0, sender->SendOutgoingData(
                     au.key ? kVideoFrameKey : kVideoFrameDelta, kH264Pt,
                     timestamp, clock.TimeInMilliseconds(), au.data.data(),
                     au.data.size(), frag.get(), &header));
    timestamp += 3000;
    for (int step = 0; step < 3; ++step) {
      loop.RunFor(11);
      nack();
    }
  }
  for (int step = 0; step < 60; ++step) {
    loop.RunFor(10);
    nack();
  }
  const ModuleLoopback::LinkStats stats = loop.stats(ModuleLoopback::kA);
  EXPECT_GE(stats.rtp_lost, 3);
  printf("%d RTP packets sent, %d lost, %d came back over RTX\n",
         stats.rtp_sent, stats.rtp_lost, receiver.rtx_packets);
  EXPECT_TRUE(receiver.missing.empty());
  EXPECT_EQ(0, receiver.malformed);

  // Every media packet from the first to the last arrived and parses as
  // H.264; the marker bits close exactly one frame per access unit.
  std::unique_ptr<RtpDepacketizer> depacketizer(
      RtpDepacketizer::Create(kRtpVideoH264));
  size_t frames = 0;
  size_t packets = 0;
  for (uint16_t seq = first_seq;; ++seq) {
    auto it = receiver.received.find(seq);
    if (it == receiver.received.end())
      break;
    std::vector<uint8_t> p = it->second;
    RTPHeader h;
    ASSERT_TRUE(ParseRtpHeader(p.data(), p.size(), &h, nullptr));
    EXPECT_EQ(kH264Pt, h.payloadType);
    ParsedPayload parsed;
    EXPECT_TRUE(depacketizer->Parse(&parsed, p.data() + h.headerLength,
                                    p.size() - h.headerLength));
    frames += h.markerBit;
    ++packets;
  }
  EXPECT_EQ(receiver.received.size(), packets);
  EXPECT_EQ(reader.units().size(), frames);

  int64_t rtt = 0;
  ASSERT_EQ(0, sender->RTT(0x9ABC, &rtt, nullptr, nullptr, nullptr));
  EXPECT_NEAR(80, rtt, 2);

  const int written = loop.pcap_packets();
  loop.ClosePcap();
  const std::string fields = RunCommand(
      "timeout 60 tshark -r " + pcap + " -d udp.port==" +
      std::to_string(ModuleLoopback::kRtpPortA) + ",rtp -d udp.port==" +
      std::to_string(ModuleLoopback::kRtpPortB + 1) +
      ",rtcp -d udp.port==" + std::to_string(ModuleLoopback::kRtpPortA + 1) +
      ",rtcp -T fields -e frame.protocols -e _ws.malformed -e "
      "_ws.expert.severity 2>/dev/null");
  int rtp = 0, rtcp = 0, bad = 0, nacks = 0;
  size_t start = 0;
  while (start < fields.size()) {
    size_t end = fields.find('\n', start);
    if (end == std::string::npos)
      end = fields.size();
    const std::string line = fields.substr(start, end - start);
    start = end + 1;
    if (line.find(":rtcp") != std::string::npos)
      ++rtcp;
    else if (line.find(":rtp") != std::string::npos)
      ++rtp;
    if (line.find('\t') != std::string::npos &&
        line.substr(line.find('\t')).find_first_not_of('\t') !=
            std::string::npos)
      ++bad;
  }
  const std::string nack_count = RunCommand(
      "timeout 60 tshark -r " + pcap + " -d udp.port==" +
      std::to_string(ModuleLoopback::kRtpPortB + 1) +
      ",rtcp -Y 'rtcp.rtpfb.fmt == 1' 2>/dev/null | wc -l");
  nacks = atoi(nack_count.c_str());
  EXPECT_EQ(written, rtp + rtcp);
  EXPECT_GT(rtcp, 5);
  EXPECT_GT(nacks, 0);
  EXPECT_EQ(0, bad) << fields.substr(0, 2000);
}

}  // namespace
}  // namespace webrtc
