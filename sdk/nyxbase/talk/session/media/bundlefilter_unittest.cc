#include "talk/session/media/bundlefilter.h"

#include <gtest/gtest.h>

#include <string>

#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

std::string Rtp(int payload_type, size_t size = 12, uint8_t first = 0x80) {
  std::string packet(size, '\0');
  packet[0] = static_cast<char>(first);
  if (size > 1)
    packet[1] = static_cast<char>(payload_type);
  return packet;
}

StreamParams Stream(const std::string& id, std::vector<uint32_t> ssrcs) {
  StreamParams sp;
  sp.id = id;
  sp.ssrcs = ssrcs;
  return sp;
}

TEST(BundleFilterTest, DemuxByPayloadType) {
  BundleFilter filter;
  EXPECT_FALSE(filter.DemuxPacket(Rtp(111).data(), 12));
  filter.AddPayloadType(111);
  filter.AddPayloadType(111);
  filter.AddPayloadType(96);
  struct {
    std::string packet;
    bool ours;
  } const cases[] = {
      {Rtp(111), true},
      {Rtp(111 | 0x80), true},  // marker set
      {Rtp(96, 1200), true},
      {Rtp(0), false},
      {Rtp(100), false},
      {Rtp(111, 11), false},        // short of a header
      {Rtp(111, 12, 0x40), false},  // version 1
      {Rtp(111, 12, 0x00), false},  // version 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ours, filter.DemuxPacket(c.packet.data(), c.packet.size()))
        << +static_cast<uint8_t>(c.packet[1]) << " size " << c.packet.size();
  }
  EXPECT_FALSE(filter.DemuxPacket(nullptr, 0));
}

TEST(BundleFilterTest, StreamsByAnySsrc) {
  rtc::LogCapture log;
  BundleFilter filter;
  EXPECT_TRUE(filter.AddStream(Stream("a", {1000, 1001})));
  // First SSRC held as another stream's second one.
  EXPECT_FALSE(filter.AddStream(Stream("b", {1001})));
  EXPECT_TRUE(log.Contains("Stream already added to filter"));
  EXPECT_TRUE(filter.AddStream(Stream("c", {2000, 1001})));
  EXPECT_TRUE(filter.FindStream(2000));
  // Both streams holding 1001 go.
  EXPECT_TRUE(filter.RemoveStream(1001));
  EXPECT_TRUE(filter.streams().empty());
  EXPECT_FALSE(filter.RemoveStream(1001));
  // A stream without SSRCs is looked up as SSRC 0, which only a stream
  // holding 0 itself blocks.
  EXPECT_TRUE(filter.AddStream(Stream("d", {})));
  EXPECT_TRUE(filter.AddStream(Stream("e", {0})));
  EXPECT_FALSE(filter.AddStream(Stream("f", {})));
}

}  // namespace
}  // namespace cricket
