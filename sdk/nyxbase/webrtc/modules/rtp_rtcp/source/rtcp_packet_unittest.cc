#include "webrtc/modules/rtp_rtcp/source/rtcp_packet.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_items.h"

namespace webrtc {
namespace {

class CollectingSink : public RtcpBufferSink {
 public:
  void OnPacketReady(uint8_t* data, size_t length) override {
    packets.emplace_back(data, data + length);
  }
  std::vector<std::vector<uint8_t>> packets;
};

TEST(RtcpPacketWriterTest, LimitsOf31) {
  rtc::LogCapture log(rtc::LS_WARNING);
  RtcpRrWriter rr;
  RtcpSrWriter sr;
  RtcpSdesWriter sdes;
  for (int i = 0; i < 31; ++i) {
    EXPECT_TRUE(rr.WithReportBlock(RtcpReportBlock()));
    EXPECT_TRUE(sr.WithReportBlock(RtcpReportBlock()));
    EXPECT_TRUE(sdes.WithCName(i, "c"));
  }
  EXPECT_FALSE(rr.WithReportBlock(RtcpReportBlock()));
  EXPECT_FALSE(sr.WithReportBlock(RtcpReportBlock()));
  EXPECT_EQ(2u, log.Count("Max report blocks reached."));
  EXPECT_FALSE(sdes.WithCName(31, "c"));
  EXPECT_TRUE(log.Contains("Max SDES chunks reached."));
  RtcpSdesWriter long_name;
  EXPECT_FALSE(long_name.WithCName(1, std::string(256, 'a')));
  EXPECT_TRUE(long_name.WithCName(1, std::string(255, 'a')));

  uint8_t buffer[IP_PACKET_SIZE];
  CollectingSink sink;
  ASSERT_TRUE(rr.BuildExternalBuffer(buffer, sizeof(buffer), &sink));
  ASSERT_EQ(1u, sink.packets.size());
  EXPECT_EQ(8u + 31u * 24u, sink.packets[0].size());
  EXPECT_EQ(0x80 + 31, sink.packets[0][0]);
  const auto kinds = testing::ParseRtcpKinds(sink.packets[0].data(),
                                             sink.packets[0].size());
  EXPECT_EQ(32u, kinds.size());
}

// SDES chunks end with 1 to 4 zero bytes so that each is a multiple of 4.
TEST(RtcpPacketWriterTest, SdesPadding) {
  for (size_t len = 0; len < 9; ++len) {
    SCOPED_TRACE(len);
    RtcpSdesWriter sdes;
    const std::string cname(len, 'q');
    ASSERT_TRUE(sdes.WithCName(0xAB, cname));
    const size_t zeros = 4 - (len + 2) % 4;
    EXPECT_EQ(4u + 6u + len + zeros, sdes.BlockLength());
    EXPECT_EQ(0u, sdes.BlockLength() % 4);
    uint8_t buffer[64];
    CollectingSink sink;
    ASSERT_TRUE(sdes.BuildExternalBuffer(buffer, sizeof(buffer), &sink));
    const auto items = testing::ParseRtcpItems(sink.packets[0].data(),
                                               sink.packets[0].size());
    if (len == 0) {
      // An empty CNAME is still a CNAME.
      ASSERT_EQ(2u, items.size());
    }
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(cname, items[1].item.cname.cname);
  }
}

// A compound that does not fit is handed to the sink in parts.
TEST(RtcpPacketWriterTest, AppendedPacketsFlushWhenFull) {
  RtcpSrWriter sr;
  sr.From(1);
  RtcpRrWriter rr;
  rr.From(2);
  rr.WithReportBlock(RtcpReportBlock());
  RtcpSdesWriter sdes;
  sdes.WithCName(1, "name");
  sr.Append(&rr);
  sr.Append(&sdes);
  uint8_t buffer[IP_PACKET_SIZE];
  CollectingSink sink;
  ASSERT_TRUE(sr.BuildExternalBuffer(buffer, sizeof(buffer), &sink));
  ASSERT_EQ(1u, sink.packets.size());
  EXPECT_EQ(28u + 32u + 16u, sink.packets[0].size());

  CollectingSink small;
  ASSERT_TRUE(sr.BuildExternalBuffer(buffer, 60, &small));
  ASSERT_EQ(2u, small.packets.size());
  EXPECT_EQ(60u, small.packets[0].size());  // SR + RR
  EXPECT_EQ(16u, small.packets[1].size());  // SDES

  CollectingSink none;
  EXPECT_FALSE(sr.BuildExternalBuffer(buffer, 27, &none));
  EXPECT_TRUE(none.packets.empty());
}

}  // namespace
}  // namespace webrtc
