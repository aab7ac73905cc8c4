// Congestion control across threads: packets and RTCP feedback arrive on
// a network thread while the process thread runs the estimator and the
// controller, and encoders come and go on a third. Run under
// ThreadSanitizer to check the locking.

#include <string.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/recording_rate_observer.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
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
  // The second stream's module: its reports go to the first stream's
  // estimator, which the REMB feeds.
  std::unique_ptr<RtcpBandwidthListener> second(controller.CreateRtcpBandwidthListener());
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
        block.sourceSSRC = 2;
        second->OnReceiverReports({block}, 0, now);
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

// A transport whose datagrams wait for the network thread.
class QueueTransport : public Transport {
 public:
  int SendPacket(int, const void* data, size_t len) override { return Push(data, len); }
  int SendRTCPPacket(int, const void* data, size_t len) override {
    return Push(data, len);
  }
  std::deque<std::vector<uint8_t>> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::deque<std::vector<uint8_t>> out;
    out.swap(queue_);
    return out;
  }
  // Packets pushed so far.
  int pushed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pushed_;
  }

 private:
  int Push(const void* data, size_t len) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(bytes, bytes + len);
    ++pushed_;
    return static_cast<int>(len);
  }
  std::mutex mutex_;
  int pushed_ = 0;
  std::deque<std::vector<uint8_t>> queue_;
};

// Hands the receive-side estimate to the receiving module's RTCP sender.
class RembToModule : public RemoteRateObserver {
 public:
  void OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs,
                               uint32_t bitrate_bps) override {
    ++count;
    ModuleRtpRtcpImpl* m = module.load();
    if (m)
      m->SetREMBData(bitrate_bps, ssrcs);
  }
  std::atomic<ModuleRtpRtcpImpl*> module{nullptr};
  std::atomic<int> count{0};
};

// The same loop with the RTP/RTCP modules: the senders' packets, the
// receiving module's RTCP and the senders' RTCP input all move on a network
// thread, encoders hand frames in on another, while the process thread
// steps the pacer, the modules, the estimator and the controller.
TEST(CongestionThreadsTest, ModulesFeedbackOnANetworkThreadWhileProcessThreadSteps) {
  const uint8_t kAbsSendTimeId = 3;
  testing::SimulatedClockPair clocks;
  Clock* clock = clocks.clock();
  BitrateDistributor distributor;
  TotalToDistributor group(&distributor);
  SendBitrateController controller(clock, &group);
  PacedPacketRouter router;
  PacedSender pacer(clock, &router, 1000, 2500, 0);
  QueueTransport forward;
  QueueTransport back;

  std::vector<std::unique_ptr<RtcpBandwidthListener>> listeners;
  std::vector<std::unique_ptr<ModuleRtpRtcpImpl>> senders;
  VideoCodec codec;
  strcpy(codec.plName, "I420");
  codec.plType = 96;
  for (uint32_t ssrc = 1; ssrc <= 3; ++ssrc) {
    listeners.emplace_back(controller.CreateRtcpBandwidthListener());
    ModuleRtpRtcpImpl::Configuration config;
    config.clock = clock;
    config.outgoing_transport = &forward;
    config.bandwidth_callback = listeners.back().get();
    config.paced_sender = &pacer;
    senders.emplace_back(ModuleRtpRtcpImpl::Create(config));
    ModuleRtpRtcpImpl* m = senders.back().get();
    m->SetSSRC(ssrc);
    m->SetRemoteSSRC(100);
    m->SetRtcpMode(kRtcpModeCompound);
    m->SetStorePacketsStatus(true, 1000);
    m->RegisterSendRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, kAbsSendTimeId);
    ASSERT_EQ(0, m->RegisterSendPayload(codec));
    m->SetSendingStatus(true);
    router.AddRtpModule(m);
  }
  controller.SetStartBitrate(1, 1000000);
  CountingEncoder steady;
  int start = 0;
  distributor.AddObserver(&steady, 1, 1000000, 30000, 2000000, &start);

  std::unique_ptr<ReceiveStatistics> statistics(ReceiveStatistics::Create(clock));
  RembToModule remb;
  RemoteBitrateEstimatorAbsSendTime estimator(&remb, clock, 30000);
  ModuleRtpRtcpImpl::Configuration receiver_config;
  receiver_config.clock = clock;
  receiver_config.receiver_only = true;
  receiver_config.receive_statistics = statistics.get();
  receiver_config.outgoing_transport = &back;
  std::unique_ptr<ModuleRtpRtcpImpl> receiver(ModuleRtpRtcpImpl::Create(receiver_config));
  receiver->SetSSRC(100);
  receiver->SetRemoteSSRC(1);
  receiver->SetRtcpMode(kRtcpModeCompound);
  receiver->SetRembEnabled(true);
  remb.module = receiver.get();

  testing::ManualProcessStepper stepper(&clocks);
  stepper.RegisterModule(&pacer);
  stepper.RegisterModule(&controller);
  stepper.RegisterModule(&estimator);
  stepper.RegisterModule(statistics.get());
  for (auto& m : senders)
    stepper.RegisterModule(m.get());
  stepper.RegisterModule(receiver.get());
  stepper.Start();

  std::atomic<bool> stop{false};
  std::atomic<int> rtp_packets{0};
  std::atomic<int> feedback{0};
  // Packets the network thread has handled, and frames asked of and
  // handled by the encoder thread: simulated time only moves on once both
  // threads caught up, so that a loaded machine starving them cannot let
  // seconds of simulated time pass without media (streams would time out
  // of the receive-side estimate and its REMB name another stream).
  std::atomic<int> handled{0};
  std::atomic<int> frames_wanted{0};
  std::atomic<int> frames_done{0};
  std::thread network([&] {
    std::unique_ptr<RtpHeaderParser> parser(RtpHeaderParser::Create());
    parser->RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, kAbsSendTimeId);
    while (!stop.load()) {
      for (const std::vector<uint8_t>& d : forward.Take()) {
        if (d.size() >= 8 && d[1] >= 192 && d[1] <= 223) {
          receiver->IncomingRtcpPacket(d.data(), d.size());
          ++handled;
          continue;
        }
        RTPHeader header;
        if (parser->Parse(d.data(), d.size(), &header)) {
          statistics->IncomingPacket(header, d.size(), false);
          estimator.IncomingPacket(clock->TimeInMilliseconds(),
                                   d.size() - header.headerLength, header, true);
          ++rtp_packets;
        }
        ++handled;
      }
      for (const std::vector<uint8_t>& d : back.Take()) {
        for (auto& m : senders)
          m->IncomingRtcpPacket(d.data(), d.size());
        ++feedback;
        ++handled;
      }
      std::this_thread::yield();
    }
  });
  std::thread encoder([&] {
    std::vector<uint8_t> frame(3000, 0x5A);
    int f = 0;
    while (!stop.load()) {
      if (frames_done.load() < frames_wanted.load()) {
        // A full pacer queue skips the frame, as an encoder would.
        if (pacer.QueueSizePackets() < 60) {
          const int64_t now = clock->TimeInMilliseconds();
          senders[f % 3]->SendOutgoingData(f < 3 ? kVideoFrameKey : kVideoFrameDelta, 96,
                                           static_cast<uint32_t>(now * 90), now,
                                           frame.data(), frame.size());
          ++f;
        }
        ++frames_done;
      }
      std::this_thread::yield();
    }
  });

  // At least 5 simulated seconds, and on until feedback has come back a
  // few times (at most 120 simulated seconds).
  // One frame every 10 ms (a frame of each stream every 30 ms).
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto caught_up = [&] {
    return frames_done.load() == frames_wanted.load() &&
           handled.load() == forward.pushed() + back.pushed();
  };
  for (int ms = 0; ms < 5000 || (feedback.load() < 5 && ms < 120000); ++ms) {
    if (ms % 10 == 0)
      ++frames_wanted;
    while (!caught_up() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::yield();
    if (!caught_up()) {
      ADD_FAILURE() << "the threads did not keep up within 60 s";
      break;
    }
    stepper.AdvanceTimeMilliseconds(1);
  }
  stop = true;
  network.join();
  encoder.join();
  stepper.Stop();
  stepper.DeRegisterModule(receiver.get());
  for (auto& m : senders) {
    stepper.DeRegisterModule(m.get());
    router.RemoveRtpModule(m.get());
  }
  stepper.DeRegisterModule(statistics.get());
  stepper.DeRegisterModule(&estimator);
  stepper.DeRegisterModule(&controller);
  stepper.DeRegisterModule(&pacer);

  EXPECT_GT(rtp_packets.load(), 0);
  EXPECT_GE(feedback.load(), 5);
  EXPECT_GT(group.count.load(), 0);
  // Only the first SSRC's estimator is in the totals: the others' reports
  // fed it instead of growing estimators of their own.
  uint32_t bw = 0;
  EXPECT_FALSE(controller.AvailableBandwidth(2, &bw));
  EXPECT_FALSE(controller.AvailableBandwidth(3, &bw));
}

}  // namespace
}  // namespace webrtc
