// tshark's RFC 2198 and RTP event dissectors read the audio sender's
// packets, written into a pcap, with the fields the sender meant.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const int kRtpPort = 40002;
const int8_t kPcmu = 0;
const int8_t kEvent = 101;
const int8_t kRed = 127;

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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(RtpSenderAudioIntegrationTest, TsharkReadsRedAndTelephoneEvents) {
  char dir[] = "/tmp/rtpaudioXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string path = std::string(dir) + "/audio.pcap";

  SimulatedClock clock(1000000);
  testing::FakeTransport transport;
  RTPSender sender(1, true, &clock, &transport, nullptr, nullptr, nullptr,
                   nullptr, nullptr);
  sender.SetSSRC(0x0A0B0C0D);
  sender.SetSequenceNumber(65534);  // wraps inside the capture
  sender.SetStartTimestamp(0, true);
  ASSERT_EQ(0, sender.RegisterSendPayload("PCMU", kPcmu, 8000, 1, 64000));
  ASSERT_EQ(0, sender.RegisterSendPayload("telephone-event", kEvent, 8000, 1, 0));
  ASSERT_EQ(0, sender.SetRed(kRed));

  // Three 20 ms frames with RED (the first only its primary block, as it
  // starts the talk spurt), then a 60 ms event '7' at volume 12.
  std::vector<uint8_t> payload(320);
  RTPFragmentationHeader frag;
  frag.VerifyAndAllocateFragmentationHeader(2);
  uint32_t timestamp = 160;
  for (int i = 0; i < 3; ++i) {
    for (size_t j = 0; j < payload.size(); ++j)
      payload[j] = static_cast<uint8_t>(j < 160 ? i : i - 1);
    frag.fragmentationVectorSize = i == 0 ? 1 : 2;
    frag.fragmentationOffset[0] = 0;
    frag.fragmentationLength[0] = 160;
    frag.fragmentationPlType[0] = kPcmu;
    frag.fragmentationOffset[1] = 160;
    frag.fragmentationLength[1] = 160;
    frag.fragmentationPlType[1] = kPcmu;
    ASSERT_EQ(0, sender.SendOutgoingData(kAudioFrameSpeech, kRed, timestamp,
                                         -1, payload.data(),
                                         i == 0 ? 160 : 320, &frag));
    timestamp += 160;
    clock.AdvanceTimeMilliseconds(20);
  }
  ASSERT_EQ(0, sender.SendTelephoneEvent(7, 60, 12));
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(0, sender.SendOutgoingData(kAudioFrameSpeech, kPcmu, timestamp,
                                         -1, payload.data(), 160, nullptr));
    timestamp += 160;
    clock.AdvanceTimeMilliseconds(20);
  }
  {
    rtc::testing::PcapWriter writer(path);
    ASSERT_TRUE(writer.ok());
    const rtc::SocketAddress from("127.0.0.1", 50002);
    const rtc::SocketAddress to("127.0.0.1", kRtpPort);
    int64_t t = 0;
    for (const auto& sent : transport.rtp_packets())
      ASSERT_TRUE(writer.WriteUdp(from, to, sent.data.data(), sent.data.size(),
                                  t += 20000));
  }

  std::string command =
      "timeout 60 tshark -r " + path + " -d udp.port==" +
      std::to_string(kRtpPort) + ",rtp -d rtp.pt==" + std::to_string(kRed) +
      ",rtp_rfc2198 -d rtp.pt==" + std::to_string(kEvent) +
      ",rtpevent -T fields -E separator='|' -e rtp.seq -e rtp.p_type"
      " -e rtp.marker -e rtp.follow -e rtp.timestamp-offset"
      " -e rtp.block-length -e rtpevent.event_id -e rtpevent.end_of_event"
      " -e rtpevent.volume -e rtpevent.duration -e _ws.malformed"
      " -e _ws.expert.severity 2>/dev/null";
  std::vector<std::string> lines = Lines(RunCommand(command));
  RunCommand(std::string("rm -rf ") + dir);

  // The RED dissector lists the payload types of every block (the
  // redundant one first) in rtp.p_type after the header's.
  const std::vector<std::string> expected = {
      "65534|127,0|1|0||||||||",
      "65535|127,0,0|0|1,0|160|160||||||",
      "0|127,0,0|0|1,0|160|160||||||",
      // The event's first frame has duration 0 and sends nothing; then 160,
      // 320 and three end packets of 480.
      "1|101|1||||7|0|12|160||",
      "2|101|0||||7|0|12|320||",
      "3|101|0||||7|1|12|480||",
      "4|101|0||||7|1|12|480||",
      "5|101|0||||7|1|12|480||",
      // Audio again after the event, marked: the payload type changed.
      "6|0|1|||||||||",
  };
  ASSERT_EQ(expected.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(expected[i], lines[i]) << i;
}

}  // namespace
}  // namespace webrtc
