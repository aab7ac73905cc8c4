#include <string>

#include "gtest/gtest.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/modules/rtp_rtcp/testing/trace_event_recorder.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace testing {
namespace {

TEST(FakeTransportTest, RecordsEachKindAndFailsWhenTold) {
  FakeTransport transport;
  const uint8_t rtp[] = {0x80, 96, 0, 1};
  EXPECT_EQ(4, transport.SendPacket(7, rtp, sizeof(rtp)));
  EXPECT_EQ(2, transport.SendRTCPPacket(8, rtp, 2));
  transport.set_fail(true);
  EXPECT_EQ(-1, transport.SendPacket(7, rtp, sizeof(rtp)));
  // Two RTP sends were made, but the one that failed must not be recorded.
  ASSERT_EQ(1u, transport.rtp_count());
  EXPECT_EQ(7, transport.rtp_packets()[0].channel);
  EXPECT_EQ(std::vector<uint8_t>(rtp, rtp + 4), transport.rtp_packets()[0].data);
  ASSERT_EQ(1u, transport.rtcp_count());
  EXPECT_EQ(2u, transport.rtcp_packets()[0].data.size());
}

TEST(TraceEventRecorderTest, KeepsEventsWithCategoryAndArguments) {
  {
    TraceEventRecorder recorder;
    TRACE_EVENT_INSTANT0("disabled-by-default-webrtc_rtp", "Instant");
    { TRACE_EVENT1("webrtc", "Scoped", "size", 1200); }
    const auto events = recorder.events();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ('I', events[0].phase);
    EXPECT_EQ("disabled-by-default-webrtc_rtp", events[0].category);
    EXPECT_EQ('B', events[1].phase);
    EXPECT_EQ("webrtc", events[1].category);
    EXPECT_EQ("1200", events[1].Arg("size"));
    EXPECT_EQ('E', events[2].phase);
    EXPECT_EQ(2u, recorder.Named("Scoped").size());
  }
  // Without a recorder the category is off again.
  EXPECT_EQ(0, *EventTracer::GetCategoryEnabled("webrtc"));
}

TEST(HistogramTest, LookupsAnswerNoneAndSamplesAreDropped) {
  metrics::Histogram* h = metrics::GetCountsHistogram("x", 1, 100, 50);
  EXPECT_EQ(nullptr, h);
  // The null handle from the lookup is passed straight on, so adding a sample must tolerate it.
  metrics::AddHistogramSample(h, "x", 3);
}

}  // namespace
}  // namespace testing
}  // namespace webrtc
