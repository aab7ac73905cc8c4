/*
 * Feeds a RembReporter hand-made bitrate estimates and checks which REMB data real RTP/RTCP
 * modules then put into their RTCP packets. A test wraps its modules in RembModule, registers them
 * with the reporter, advances the fake tick clock, passes an estimate to OnReceiveBitrateChanged
 * and reads the outcome with Sent. A module repeats its last REMB in later packets, so an
 * unchanged value in Sent means that no new report reached that module. A bitrate of 0 means that
 * it has had none so far.
 */
#include "webrtc/video_engine/remb_reporter.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_items.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

struct Remb {
  uint32_t bitrate_bps;
  std::vector<uint32_t> ssrcs;
};

// A real RTP/RTCP module whose REMB data are read back from the compound
// RTCP packet it sends.
class RembModule {
 public:
  RembModule(Clock* clock, uint32_t local_ssrc, uint32_t remote_ssrc) {
    ModuleRtpRtcpImpl::Configuration config;
    config.clock = clock;
    config.outgoing_transport = &transport_;
    module_.reset(ModuleRtpRtcpImpl::Create(config));
    module_->SetSSRC(local_ssrc);
    module_->SetRemoteSSRC(remote_ssrc);
    module_->SetRtcpMode(kRtcpModeCompound);
    module_->SetRembEnabled(true);
  }

  ModuleRtpRtcpImpl* get() { return module_.get(); }

  // The REMB of the next compound packet; bitrate 0 when it carries none.
  Remb Sent() {
    // Emptying the transport first leaves just the packets of this SendRTCP call, so a REMB from
    // an earlier call cannot be read again.
    transport_.Clear();
    module_->SendRTCP(kRtcpKindReport);
    Remb remb{0, {}};
    for (const auto& packet : transport_.rtcp_packets()) {
      for (const auto& item : testing::ParseRtcpItems(packet.data.data(),
                                                      packet.data.size())) {
        if (item.kind != kRtcpItemRembEntry)
          continue;
        remb.bitrate_bps = item.item.remb.bitrate_bps;
        // The SSRCs are copied out because the parsed item lives only for this loop step. Should
        // there be several REMB entries, the last one wins.
        remb.ssrcs.assign(item.item.remb.ssrcs,
                          item.item.remb.ssrcs + item.item.remb.number_of_ssrcs);
      }
    }
    return remb;
  }

 private:
  // Declared before module_, so it is destroyed after the module that holds a pointer to it.
  testing::FakeTransport transport_;
  std::unique_ptr<ModuleRtpRtcpImpl> module_;
};

class RembReporterTest : public ::testing::Test {
 protected:
  RembReporterTest() : sim_clock_(5000000) {}
  // Moves tick_ alone. sim_clock_, which the modules run on, stays at its starting value through
  // every test.
  void Advance(uint32_t ms) { tick_.AdvanceMs(ms); }

  rtc::ScopedFakeClock tick_;
  SimulatedClock sim_clock_;
};

TEST_F(RembReporterTest, ReportsAtMostEvery200MsAndOnlyWhenChanged) {
  RembModule receiver(&sim_clock_, 1, 0xAA);
  RembReporter reporter;
  reporter.AddReceiveChannel(receiver.get());
  const std::vector<uint32_t> ssrcs{0xAA};

  Advance(200);
  reporter.OnReceiveBitrateChanged(ssrcs, 500000);
  Remb remb = receiver.Sent();
  EXPECT_EQ(500000u, remb.bitrate_bps);
  EXPECT_EQ(std::vector<uint32_t>{0xAA}, remb.ssrcs);

  // 100 ms later: taken as current, not reported.
  Advance(100);
  // A rise, so the rule for sharp drops cannot apply, and the 200 ms interval decides. The packet
  // still carries the 500000 set before.
  reporter.OnReceiveBitrateChanged(ssrcs, 600000);
  EXPECT_EQ(500000u, receiver.Sent().bitrate_bps);

  // The next estimate after 200 ms reports the current one.
  Advance(100);
  reporter.OnReceiveBitrateChanged(ssrcs, 650000);
  // 650000 and not 600000: the estimate held back is replaced by the newer one, not sent late.
  EXPECT_EQ(650000u, receiver.Sent().bitrate_bps);

  // Unchanged: no new REMB data even after 200 ms (the module keeps
  // repeating the old value, so it is set to something else in between to
  // tell).
  receiver.get()->SetREMBData(1000, ssrcs);
  Advance(300);
  reporter.OnReceiveBitrateChanged(ssrcs, 650000);
  EXPECT_EQ(1000u, receiver.Sent().bitrate_bps);
}

TEST_F(RembReporterTest, SharpDropGoesOutAtOnce) {
  struct Case {
    uint32_t new_bps;
    bool reported;
  } cases[] = {{960000, true}, {980000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.new_bps);
    // A new module and reporter for each case, so that both start from a reported 1000000 and the
    // first case cannot affect the second.
    RembModule receiver(&sim_clock_, 1, 0xAA);
    RembReporter reporter;
    reporter.AddReceiveChannel(receiver.get());
    Advance(200);
    reporter.OnReceiveBitrateChanged({0xAA}, 1000000);
    ASSERT_EQ(1000000u, receiver.Sent().bitrate_bps);
    // 960000 is below 97 % of 1000000, 980000 is not.
    Advance(50);
    // 50 ms is well inside the 200 ms interval, so only the size of the drop can cause a report.
    // The limit is 970000.
    reporter.OnReceiveBitrateChanged({0xAA}, c.new_bps);
    EXPECT_EQ(c.reported ? c.new_bps : 1000000u, receiver.Sent().bitrate_bps);
  }
}

TEST_F(RembReporterTest, SharesEstimatePerSsrcAndReportsEachSsrcOnce) {
  RembModule sender(&sim_clock_, 1, 0xAA);
  RembModule same_stream(&sim_clock_, 2, 0xAA);
  RembModule other_stream(&sim_clock_, 3, 0xBB);
  RembModule no_remote(&sim_clock_, 4, 0);
  RembReporter reporter;
  reporter.AddRembSender(sender.get());
  reporter.AddReceiveChannel(same_stream.get());
  // Added a second time on purpose: a repeated registration must not change how the estimate is
  // shared.
  reporter.AddReceiveChannel(same_stream.get());
  reporter.AddReceiveChannel(other_stream.get());
  reporter.AddReceiveChannel(no_remote.get());

  Advance(200);
  // Two SSRCs share 1000000, which gives 500000 for each stream.
  reporter.OnReceiveBitrateChanged({0xAA, 0xBB}, 1000000);
  Remb by_sender = sender.Sent();
  EXPECT_EQ(500000u, by_sender.bitrate_bps);
  EXPECT_EQ(std::vector<uint32_t>{0xAA}, by_sender.ssrcs);
  // Its stream was reported by the sender module.
  EXPECT_EQ(0u, same_stream.Sent().bitrate_bps);
  Remb by_other = other_stream.Sent();
  EXPECT_EQ(500000u, by_other.bitrate_bps);
  EXPECT_EQ(std::vector<uint32_t>{0xBB}, by_other.ssrcs);
  // A module whose remote SSRC is 0 has no stream to report on, so it gets no REMB.
  EXPECT_EQ(0u, no_remote.Sent().bitrate_bps);
}

TEST_F(RembReporterTest, NothingWithoutReceiveModulesOrSsrcs) {
  RembModule sender(&sim_clock_, 1, 0xAA);
  RembReporter reporter;
  reporter.AddRembSender(sender.get());
  Advance(200);
  // Only a REMB sender is registered here. Without a receive module nothing is reported, even
  // though the SSRC matches the sender's remote one.
  reporter.OnReceiveBitrateChanged({0xAA}, 300000);
  EXPECT_EQ(0u, sender.Sent().bitrate_bps);

  RembModule receiver(&sim_clock_, 2, 0xCC);
  reporter.AddReceiveChannel(receiver.get());
  Advance(200);
  reporter.OnReceiveBitrateChanged({}, 300000);
  EXPECT_EQ(0u, receiver.Sent().bitrate_bps);

  // Removed modules hear nothing more.
  reporter.RemoveReceiveChannel(receiver.get());
  // Both modules are gone before the last estimate, which names the receiver's own SSRC 0xCC and
  // would otherwise concern it.
  reporter.RemoveRembSender(sender.get());
  Advance(200);
  reporter.OnReceiveBitrateChanged({0xCC}, 400000);
  EXPECT_EQ(0u, receiver.Sent().bitrate_bps);
}

}  // namespace
}  // namespace webrtc
