// Congestion control across threads: packets and RTCP feedback arrive on
// a network thread while the process thread runs the estimator and the
// controller, and encoders come and go on a third. Run under
// ThreadSanitizer to check the locking.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/recording_rate_observer.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"

namespace webrtc {
namespace {

using testing::AbsSendTime;

// Hands every receive-side estimate to the controller as a REMB, from
// whichever thread the estimator notifies on.
class RembToController : public RemoteRateObserver {
 public:
  explicit RembToController(RtcpBandwidthListener* listener) : listener_(listener) {}
  void OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs,
                               uint32_t bitrate_bps) override {
    ++count;
    if (!ssrcs.empty())
      listener_->OnEstimatedBitrateForSsrc(ssrcs.front(), bitrate_bps);
  }
  std::atomic<int> count{0};

 private:
  RtcpBandwidthListener* const listener_;
};

// The channel group: totals to the distributor.
class TotalToDistributor : public SendBitrateObserver {
 public:
  explicit TotalToDistributor(BitrateDistributor* distributor)
      : distributor_(distributor) {}
  void OnNetworkChanged(uint32_t, uint8_t, int64_t) override {}
  void OnSsrcNetworkChanged(uint32_t ssrc, uint32_t bitrate_bps, uint8_t loss,
                            int64_t rtt_ms) override {
    ++count;
    if (ssrc == 0)
      distributor_->OnNetworkChanged(bitrate_bps, loss, rtt_ms);
    else
      distributor_->OnSsrcNetworkChanged(ssrc, bitrate_bps, loss, rtt_ms);
  }
  std::atomic<int> count{0};

 private:
  BitrateDistributor* const distributor_;
};

class CountingEncoder : public SendBitrateObserver {
 public:
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t, int64_t) override {
    last = bitrate_bps;
    ++count;
  }
  void OnSsrcNetworkChanged(uint32_t, uint32_t bitrate_bps, uint8_t, int64_t) override {
    last = bitrate_bps;
    ++count;
  }
  std::atomic<uint32_t> last{0};
  std::atomic<int> count{0};
};

TEST(CongestionThreadsTest, NetworkThreadFeedsWhileProcessThreadSteps) {
  testing::SimulatedClockPair clocks;
  Clock* clock = clocks.clock();
  BitrateDistributor distributor;
  TotalToDistributor group(&distributor);
  SendBitrateController controller(clock, &group);
  std::unique_ptr<RtcpBandwidthListener> listener(controller.CreateRtcpBandwidthListener());
  RembToController remb(listener.get());
  RemoteBitrateEstimatorAbsSendTime abs_estimator(&remb, clock, 30000);
  RemoteBitrateEstimatorSingleStream single_estimator(&remb, clock, 30000);
  controller.SetStartBitrate(1, 300000);

  testing::ManualProcessStepper stepper(&clocks);
  stepper.RegisterModule(&abs_estimator);
  stepper.RegisterModule(&single_estimator);
  stepper.RegisterModule(&controller);
  stepper.Start();

  CountingEncoder steady;
  int start = 0;
  distributor.AddObserver(&steady, 1, 300000, 30000, 2000000, &start);

  std::atomic<bool> stop{false};
  std::atomic<int> packets{0};
  // Network: RTP for three streams as fast as it comes, receiver reports
  // and reordered or crafted probe packets now and then.
  std::thread network([&] {
    uint32_t seq = 0;
    while (!stop.load()) {
      const int64_t now = clock->TimeInMilliseconds();
      for (uint32_t ssrc = 1; ssrc <= 3; ++ssrc) {
        RTPHeader header;
        header.ssrc = ssrc;
        header.timestamp = static_cast<uint32_t>(now * 90);
        header.extension.hasAbsoluteSendTime = true;
        // Every 50th packet claims a send time from the past.
        header.extension.absoluteSendTime =
            AbsSendTime(seq % 50 == 49 ? now - 500 : now);
        abs_estimator.IncomingPacket(now, 1000, header, seq % 3 == 0);
        single_estimator.IncomingPacket(now, 1000, header, false);
        ++packets;
      }
      if (++seq % 20 == 0) {
        RtcpReportBlock block;
        block.sourceSSRC = 1;
        block.extendedHighSeqNum = seq;
        block.fractionLost = static_cast<uint8_t>(seq % 40);
        listener->OnReceiverReports({block}, 50, now);
        std::vector<uint32_t> ssrcs;
        uint32_t bitrate = 0;
        abs_estimator.LatestEstimate(&ssrcs, &bitrate);
        ReceiveBandwidthStats stats;
        abs_estimator.GetStats(&stats);
      }
      std::this_thread::yield();
    }
  });
  // Encoders: register and leave.
  std::thread encoders([&] {
    std::vector<std::unique_ptr<CountingEncoder>> pool;
    for (int i = 0; i < 4; ++i)
      pool.emplace_back(new CountingEncoder);
    int round = 0;
    while (!stop.load()) {
      CountingEncoder* e = pool[round % pool.size()].get();
      int s = 0;
      distributor.AddObserver(e, 2 + round % 3, 100000, 30000, 1000000, &s);
      int min_sum = 0, max_sum = 0;
      distributor.GetMinMaxBitrateSumBps(&min_sum, &max_sum);
      distributor.RemoveObserver(e);
      controller.SetMinMaxBitrate(1, 30000, 3000000);
      uint32_t bw = 0;
      controller.AvailableBandwidth(&bw);
      ++round;
      std::this_thread::yield();
    }
  });

  // Process thread: at least 20 simulated seconds in 1 ms steps, and on
  // until the network thread has fed 20000 packets meanwhile (at most 300
  // simulated seconds).
  for (int ms = 0; ms < 20000 || (packets.load() < 20000 && ms < 300000); ++ms) {
    stepper.AdvanceTimeMilliseconds(1);
    if (ms % 1000 == 0)
      abs_estimator.OnRttUpdate(40 + ms / 1000);
  }
  stop = true;
  network.join();
  encoders.join();
  stepper.Stop();
  stepper.DeRegisterModule(&controller);
  stepper.DeRegisterModule(&single_estimator);
  stepper.DeRegisterModule(&abs_estimator);

  EXPECT_GT(group.count.load(), 0);
  EXPECT_GT(steady.count.load(), 0);
  EXPECT_GT(steady.last.load(), 0u);
}

}  // namespace
}  // namespace webrtc
