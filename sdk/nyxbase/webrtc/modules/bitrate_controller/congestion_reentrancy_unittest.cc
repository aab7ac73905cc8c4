// Observers that call back into the object notifying them: removing
// themselves or others, reading estimates, changing settings. None of this
// may deadlock, crash or call an observer already removed.

#include <stdlib.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/bitrate_controller/testing/recording_bitrate_observer.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/recording_rate_observer.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::AbsSendTime;
using testing::RecordingBitrateObserver;
using testing::RecordingRateObserver;

// Runs |body| on a thread of its own and fails the whole program if it
// does not finish: a deadlock must not hang the test run.
void RunWithin(std::function<void()> body) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([body, done] {
    body();
    done->set_value();
  }).detach();
  if (finished.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "deadlock: the notification never returned";
    _Exit(1);
  }
}

// Removes itself from the distributor and deletes itself inside its
// notification, touching nothing of its own afterwards.
class SelfDeletingObserver : public SendBitrateObserver {
 public:
  SelfDeletingObserver(BitrateDistributor* distributor, bool* deleted)
      : distributor_(distributor), deleted_(deleted) {}
  void OnNetworkChanged(uint32_t, uint8_t, int64_t) override {
    BitrateDistributor* distributor = distributor_;
    bool* deleted = deleted_;
    distributor->RemoveObserver(this);
    delete this;
    *deleted = true;
  }
  void OnSsrcNetworkChanged(uint32_t, uint32_t, uint8_t, int64_t) override {}

 private:
  BitrateDistributor* const distributor_;
  bool* const deleted_;
};

TEST(CongestionReentrancyTest, DistributorObserverRemovingItselfOrAnother) {
  RunWithin([] {
    BitrateDistributor distributor;
    RecordingBitrateObserver a, b, c;
    bool deleted = false;
    auto* self_removing = new SelfDeletingObserver(&distributor, &deleted);
    int start = 0;
    distributor.AddObserver(&a, 1, 0, 0, 1000000, &start);
    distributor.AddObserver(&b, 2, 0, 0, 1000000, &start);
    distributor.AddObserver(&c, 3, 0, 0, 1000000, &start);
    distributor.AddObserver(self_removing, 4, 0, 0, 1000000, &start);
    // Whoever is called first of a and c removes the other: the walk is
    // in observer-address order, so which one that is depends on memory.
    a.set_hook([&](const RecordingBitrateObserver::Note&) { distributor.RemoveObserver(&c); });
    c.set_hook([&](const RecordingBitrateObserver::Note&) { distributor.RemoveObserver(&a); });
    b.set_hook([&](const RecordingBitrateObserver::Note&) {
      distributor.RemoveObserver(&b);
      int s = 0;
      distributor.AddObserver(&b, 2, 0, 0, 1000000, &s);  // and back in
    });
    distributor.OnNetworkChanged(1000000, 0, 0);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(1u, a.notes().size() + c.notes().size());
    EXPECT_EQ(1u, b.notes().size());
    // The survivors go on being served.
    distributor.OnNetworkChanged(600000, 0, 0);
    EXPECT_EQ(2u, a.notes().size() + c.notes().size());
    EXPECT_EQ(2u, b.notes().size());
    // Per SSRC too.
    b.set_hook([&](const RecordingBitrateObserver::Note&) { distributor.RemoveObserver(&b); });
    distributor.OnSsrcNetworkChanged(2, 100000, 0, 0);
    distributor.OnSsrcNetworkChanged(2, 100000, 0, 0);
    EXPECT_EQ(3u, b.notes().size());
  });
}

TEST(CongestionReentrancyTest, ControllerObserverCallingBackIn) {
  RunWithin([] {
    SimulatedClock clock(1000000);
    RecordingBitrateObserver observer;
    SendBitrateController controller(&clock, &observer);
    std::unique_ptr<RtcpBandwidthListener> listener(controller.CreateRtcpBandwidthListener());
    int calls = 0;
    observer.set_hook([&](const RecordingBitrateObserver::Note& note) {
      if (note.ssrc != 0 || ++calls > 3)
        return;
      uint32_t bw = 0;
      controller.AvailableBandwidth(&bw);
      controller.DeactivateSsrc(2);
      controller.SetReservedBitrate(0, 1000u * calls);  // notifies again, nested
      listener->OnEstimatedBitrateForSsrc(1, 400000);
    });
    controller.SetStartBitrate(1, 300000);
    controller.SetStartBitrate(2, 300000);
    clock.AdvanceTimeMilliseconds(25);
    controller.Process();
    EXPECT_GE(calls, 1);
    uint32_t bw = 0;
    ASSERT_TRUE(controller.AvailableBandwidth(&bw));
    // SSRC 2 inactive; SSRC 1 took the REMB of 400000 at the update (start
    // phase), less the last reserve.
    EXPECT_EQ(400000u - 1000u * 3, bw);
  });
}

TEST(CongestionReentrancyTest, RemoteEstimatorObserverRemovingItsStreams) {
  RunWithin([] {
    SimulatedClock clock(100000000);
    RecordingRateObserver observer;
    RemoteBitrateEstimatorAbsSendTime abs(&observer, &clock, 10000);
    observer.set_hook([&](const std::vector<uint32_t>& ssrcs, uint32_t) {
      std::vector<uint32_t> seen;
      uint32_t bitrate = 0;
      abs.LatestEstimate(&seen, &bitrate);
      for (uint32_t ssrc : ssrcs)
        abs.RemoveStream(ssrc);
      abs.OnRttUpdate(50);
    });
    for (int i = 0; i < 5; ++i) {
      clock.AdvanceTimeMilliseconds(10);
      RTPHeader header;
      header.ssrc = 1 + (i % 2);
      header.extension.hasAbsoluteSendTime = true;
      header.extension.absoluteSendTime = AbsSendTime(1000 + i * 10);
      abs.IncomingPacket(clock.TimeInMilliseconds(), 1200, header, true);
    }
    abs.Process();
    ASSERT_EQ(1u, observer.reports().size());
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), observer.reports()[0].ssrcs);
    std::vector<uint32_t> ssrcs;
    uint32_t bitrate = 0;
    ASSERT_TRUE(abs.LatestEstimate(&ssrcs, &bitrate));
    EXPECT_TRUE(ssrcs.empty());

    RecordingRateObserver single_observer;
    RemoteBitrateEstimatorSingleStream single(&single_observer, &clock, 10000);
    single_observer.set_hook([&](const std::vector<uint32_t>& ssrcs, uint32_t) {
      for (uint32_t ssrc : ssrcs)
        single.RemoveStream(ssrc);
    });
    for (int i = 0; i < 200; ++i) {
      clock.AdvanceTimeMilliseconds(33);
      for (uint32_t ssrc = 1; ssrc <= 3; ++ssrc) {
        RTPHeader header;
        header.ssrc = ssrc;
        header.timestamp = 3000 * i;
        single.IncomingPacket(clock.TimeInMilliseconds(), 1000, header, false);
      }
      if (single.TimeUntilNextProcess() <= 0)
        single.Process();
    }
    EXPECT_FALSE(single_observer.reports().empty());
  });
}

}  // namespace
}  // namespace webrtc
