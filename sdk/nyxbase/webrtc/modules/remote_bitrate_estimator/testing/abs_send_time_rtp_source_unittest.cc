#include "webrtc/modules/remote_bitrate_estimator/testing/abs_send_time_rtp_source.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"

namespace webrtc {
namespace testing {
namespace {

TEST(AbsSendTimeRtpSourceTest, PacketsCarryTheSendTimeOfTheirRelease) {
  SimulatedClockPair clocks;
  ManualProcessStepper stepper(&clocks);
  PacedPacketRouter router;
  // 120 kbit/s: one 1220-byte packet about every 80 ms.
  PacedSender pacer(clocks.clock(), &router, 120, 120, 0);
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> sent;
  AbsSendTimeRtpSource source(clocks.clock(), 7, &pacer,
                              [&](std::vector<uint8_t> packet) {
                                sent.push_back(std::make_pair(
                                    clocks.clock()->TimeInMicroseconds(), packet));
                              });
  router.AddRtpModule(&source);
  stepper.RegisterModule(&pacer);
  // 2500 bytes: three packets of 834, 833 and 833 payload bytes.
  source.SendFrame(2500, clocks.TimeInMilliseconds());
  stepper.AdvanceTimeMilliseconds(500);
  ASSERT_EQ(3u, sent.size());
  std::unique_ptr<RtpHeaderParser> parser(RtpHeaderParser::Create());
  parser->RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 3);
  const size_t payloads[] = {834, 833, 833};
  for (size_t i = 0; i < sent.size(); ++i) {
    RTPHeader header;
    ASSERT_TRUE(parser->Parse(sent[i].second.data(), sent[i].second.size(), &header));
    EXPECT_EQ(7u, header.ssrc);
    EXPECT_EQ(96, header.payloadType);
    EXPECT_EQ(20, header.headerLength);
    EXPECT_EQ(payloads[i], sent[i].second.size() - header.headerLength);
    ASSERT_TRUE(header.extension.hasAbsoluteSendTime);
    // 6.18 fixed point seconds of the clock when the pacer let it go.
    const uint32_t expected =
        static_cast<uint32_t>(((sent[i].first << 18) / 1000000) & 0xFFFFFF);
    EXPECT_EQ(expected, header.extension.absoluteSendTime);
    if (i > 0) {
      EXPECT_GT(sent[i].first, sent[i - 1].first);  // paced, not in one burst
    }
  }
  // Padding: one packet of the size asked for, up to 1220 bytes.
  EXPECT_EQ(520u, source.TimeToSendPadding(520));
  EXPECT_EQ(1220u, source.TimeToSendPadding(5000));
  EXPECT_EQ(0u, source.TimeToSendPadding(0));
  RTPHeader padding;
  ASSERT_TRUE(parser->Parse(sent.back().second.data(), sent.back().second.size(), &padding));
  EXPECT_EQ(127, padding.payloadType);
  EXPECT_TRUE(padding.extension.hasAbsoluteSendTime);
  stepper.DeRegisterModule(&pacer);
  router.RemoveRtpModule(&source);
}

}  // namespace
}  // namespace testing
}  // namespace webrtc
