// tshark reads the RTP data channel's packets, carried in UDP datagrams of
// a capture, as RTP of payload type 101 whose sequence numbers run on
// through their wrap.

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/rtpdataengine.h"
#include "webrtc/base/socketaddress.h"
#include "webrtc/base/testing/pcap_writer.h"

namespace cricket {
namespace {

// Destination port of the datagrams, which tshark is told to decode as RTP; the source is the next
// port up.
const int kPort = 41000;

// Returns what the command wrote to standard output. The exit status is ignored, so a tshark that
// can't run shows up as empty output and fails the packet count.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

// Writes every packet the channel sends into the capture.
class CaptureNetwork : public MediaChannel::NetworkInterface {
 public:
  explicit CaptureNetwork(rtc::testing::PcapWriter* writer) : writer_(writer) {}
  // A failed write makes SendData return false, which ends the test at the packet concerned.
  bool SendPacket(rtc::Buffer* packet, int) override {
    return writer_->WriteUdp(rtc::SocketAddress("127.0.0.1", kPort + 1),
                             rtc::SocketAddress("127.0.0.1", kPort),
                             packet->data(), packet->size(),
                             1000 * writer_->packets());
  }
  bool SendRtcp(rtc::Buffer*, int) override { return false; }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return -1; }

 private:
  rtc::testing::PcapWriter* writer_;
};

TEST(RtpDataIntegrationTest, TsharkReadsPayloadType101AcrossTheSequenceWrap) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/rtpdataXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string pcap = std::string(dir) + "/data.pcap";
  // 65537 packets cross the wrap wherever the random start lies.
  const int kPackets = 65537;
  {
    // The enclosing block destroys the writer before tshark opens the capture. The channel,
    // declared last, goes before the engine whose timing source it borrows.
    rtc::testing::PcapWriter writer(pcap);
    ASSERT_TRUE(writer.ok());
    CaptureNetwork network(&writer);
    RtpDataEngine engine;
    std::unique_ptr<DataMediaChannel> channel(engine.CreateChannel(DCT_RTP));
    channel->SetInterface(&network);
    ASSERT_TRUE(channel->AddSendStream(StreamParams::CreateLegacy(0x1234)));
    ASSERT_TRUE(channel->SetSendCodecs(engine.data_codecs()));
    // Each packet costs the limiter 2 + 32 = 34 bytes, so the default of 3840 bytes per second
    // would stop a quick run after 112 packets.
    ASSERT_TRUE(channel->SetMaxSendBandwidth(1 << 30));
    channel->SetSend(true);
    SendDataParams params;
    params.ssrc = 0x1234;
    for (int i = 0; i < kPackets; ++i)
      ASSERT_TRUE(channel->SendData(params, rtc::Buffer("hi", 2)));
    channel->SetInterface(nullptr);
  }
  const std::string fields = RunCommand(
      "timeout 120 tshark -r " + pcap + " -d udp.port==" +
      std::to_string(kPort) +
      ",rtp -T fields -E separator='|' -e rtp.version -e rtp.p_type "
      "-e rtp.seq -e rtp.ssrc -e rtp.payload 2>/dev/null");
  // Done before the parsing, so a failed assertion below leaves no directory behind.
  RunCommand(std::string("rm -rf ") + dir);

  std::istringstream lines(fields);
  std::string line;
  int count = 0;
  int previous = -1;
  int wraps = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::istringstream parts(line);
    std::string part;
    while (std::getline(parts, part, '|'))
      f.push_back(part);
    ASSERT_EQ(5u, f.size()) << line;
    EXPECT_EQ("2", f[0]);
    EXPECT_EQ("101", f[1]);
    EXPECT_EQ("0x00001234", f[3]);
    // The reserved word, then the text.
    EXPECT_TRUE(f[4] == "000000006869" || f[4] == "00:00:00:00:68:69") << f[4];
    int seq = atoi(f[2].c_str());
    // The first packet has no predecessor, hence the start at -1. After 65535 the mask gives 0.
    if (previous >= 0) {
      ASSERT_EQ((previous + 1) & 0xFFFF, seq) << "packet " << count;
      wraps += seq == 0;
    }
    previous = seq;
    ++count;
    // EXPECT failures don't leave the loop by themselves; stopping here avoids repeating one for
    // thousands of lines.
    if (HasFailure())
      break;
  }
  EXPECT_EQ(kPackets, count);
  // The 65536 packets after the first take each 16-bit value once, so zero is counted exactly
  // once, even if the run starts at zero.
  EXPECT_EQ(1, wraps);
}

}  // namespace
}  // namespace cricket
