/*
 * Checks the parser through its public interface: extensions are reported only while their id is
 * registered, and registration may run alongside parsing. Packets come from a builder and are
 * parsed repeatedly as the registrations change, so the same bytes give different results.
 */
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"

#include <atomic>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"

namespace webrtc {
namespace {

using testing::RtpPacketBuilder;

TEST(RtpHeaderParserTest, ParsesWithRegisteredExtensionsOnly) {
  std::unique_ptr<RtpHeaderParser> parser(RtpHeaderParser::Create());
  const std::vector<uint8_t> p = RtpPacketBuilder()
                                     .Seq(9)
                                     .Element(1, {0x85})
                                     .Element(3, {1, 2, 3})
                                     .Payload(50)
                                     .Build();
  RTPHeader h;
  // Stale values that the packet does not carry; they must be gone after the parse.
  h.ssrc = 77;
  h.extension.hasTemporalLayer = true;
  ASSERT_TRUE(parser->Parse(p.data(), p.size(), &h));
  EXPECT_EQ(0u, h.ssrc);  // the record was reset before the parse
  EXPECT_FALSE(h.extension.hasTemporalLayer);
  EXPECT_EQ(9, h.sequenceNumber);
  // The element is in the packet, but its id has no type yet, so the parse succeeds without
  // reporting it.
  EXPECT_FALSE(h.extension.hasAudioLevel);

  EXPECT_TRUE(parser->RegisterRtpHeaderExtension(kRtpExtensionAudioLevel, 1));
  // Refused because id 1 already holds another type; the next call fails because 15 is out of
  // range.
  EXPECT_FALSE(parser->RegisterRtpHeaderExtension(kRtpExtensionVideoRotation, 1));
  EXPECT_FALSE(parser->RegisterRtpHeaderExtension(kRtpExtensionVideoRotation, 15));
  ASSERT_TRUE(parser->Parse(p.data(), p.size(), &h));
  EXPECT_TRUE(h.extension.hasAudioLevel);
  EXPECT_EQ(0x85, h.extension.audioLevel);
  EXPECT_FALSE(h.extension.hasAbsoluteSendTime);

  EXPECT_TRUE(parser->DeregisterRtpHeaderExtension(kRtpExtensionAudioLevel));
  EXPECT_TRUE(parser->DeregisterRtpHeaderExtension(kRtpExtensionAudioLevel));
  ASSERT_TRUE(parser->Parse(p.data(), p.size(), &h));
  EXPECT_FALSE(h.extension.hasAudioLevel);

  // The second byte, 200, is the RTCP packet type of a sender report.
  const uint8_t sr[] = {0x80, 200, 0, 6};
  EXPECT_TRUE(RtpHeaderParser::IsRtcp(sr, sizeof(sr)));
  EXPECT_FALSE(RtpHeaderParser::IsRtcp(p.data(), p.size()));
}

// Registration on one thread while another parses: every parse sees either
// the extension or not, never a torn map.
TEST(RtpHeaderParserTest, ParseWhileRegistering) {
  std::unique_ptr<RtpHeaderParser> parser(RtpHeaderParser::Create());
  const std::vector<uint8_t> p =
      RtpPacketBuilder().Element(3, {1, 2, 3}).Payload(50).Build();
  std::atomic<bool> stop(false);
  // Toggles the very extension the packet carries, so parses can meet both states of the table.
  std::thread registrar([&] {
    while (!stop) {
      parser->RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 3);
      parser->DeregisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime);
    }
  });
  for (int i = 0; i < 20000; ++i) {
    RTPHeader h;
    ASSERT_TRUE(parser->Parse(p.data(), p.size(), &h));
    if (h.extension.hasAbsoluteSendTime) {
      // Element bytes 1, 2, 3 are read high byte first. Whether the extension shows up depends on
      // timing, so only its value is checked.
      ASSERT_EQ(0x010203u, h.extension.absoluteSendTime);
    }
  }
  // Must precede the join, since the registrar loops until it sees the flag.
  stop = true;
  registrar.join();
}

}  // namespace
}  // namespace webrtc
