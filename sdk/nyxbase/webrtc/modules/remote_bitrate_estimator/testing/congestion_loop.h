#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <vector>

#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/bottleneck_link.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"

namespace webrtc {

class BitrateDistributor;
class PacedPacketRouter;
class PacedSender;
class ReceiveStatistics;
class RemoteBitrateEstimatorAbsSendTime;
class RtcpBandwidthListener;
class RtpHeaderParser;
class WindowedRateCounter;

namespace testing {

class SimulatedRtpSender;
class SimulatedVideoEncoder;

// A video call over a bottleneck on simulated time, for the congestion
// control: encoders → RTP senders → pacer (with its probe) → bottleneck
// link → header parser, receive statistics and the absolute-send-time
// estimator → REMB and receiver reports back over the return path (its
// propagation delay only) → send bitrate controller → pacer rates and the
// distributor's shares to the encoders.
//
// The call's estimate lives under the first stream's SSRC: the REMB names
// it first and the receiver report lists it last, so REMB and loss reach
// one estimator; the channel-group stand-in turns the controller's SSRC-0
// total into the pacer's rates and shares it among the encoders.
//
//   CongestionLoop loop(CongestionLoop::Config{});
//   loop.link()->ScheduleCapacity(loop.StartMs() + 30000, 500000);
//   loop.RunFor(60000);
//   ... loop.samples() ...
class CongestionLoop : public SendBitrateObserver, public RemoteRateObserver {
 public:
  struct Config {
    Config() {}
    int streams = 3;
    int frames_per_second = 30;
    uint32_t capacity_bps = 1000000;
    BottleneckLink::Config link;
    uint32_t start_bitrate_bps = 300000;
    uint32_t min_bitrate_per_stream_bps = 30000;
    uint32_t max_bitrate_per_stream_bps = 1500000;
    // Pads the initial probe when media runs short ("WebRTC-BitrateProbing").
    bool probing_trial = true;
    int64_t rtcp_interval_ms = 1000;
  };

  // Taken every 100 ms.
  struct Sample {
    int64_t time_ms;            // since the start
    uint32_t capacity_bps;
    uint32_t send_rate_bps;     // bytes into the link over the last second
    uint32_t target_bps;        // sum of the encoders' targets
    uint32_t remb_bps;          // last REMB the sender received
    int64_t queue_delay_ms;     // wait a packet entering now would have
  };

  struct Remb {
    int64_t time_ms;  // since the start, when the sender received it
    uint32_t bitrate_bps;
  };

  explicit CongestionLoop(const Config& config);
  ~CongestionLoop() override;

  // Runs the call for |ms| in steps of one millisecond.
  void RunFor(int64_t ms);

  int64_t StartMs() const { return start_ms_; }
  int64_t ElapsedMs() const;
  BottleneckLink* link() { return link_.get(); }
  const std::vector<Sample>& samples() const { return samples_; }
  const std::vector<Remb>& rembs() const { return rembs_; }
  // The largest queueing delay a delivered packet saw.
  int64_t max_queue_delay_ms() const { return max_queue_delay_ms_; }
  // The sender of stream |index|.
  SimulatedRtpSender* sender(int index) { return senders_[index].get(); }

  // Channel group: the controller's notifications.
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t fraction_loss,
                        int64_t rtt_ms) override;
  void OnSsrcNetworkChanged(uint32_t ssrc, uint32_t bitrate_bps,
                            uint8_t fraction_loss, int64_t rtt_ms) override;
  // REMB sender: the remote estimator's notifications.
  void OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs,
                               uint32_t bitrate_bps) override;

 private:
  struct Feedback {
    int64_t deliver_ms;
    bool remb;
    uint32_t ssrc;
    uint32_t bitrate_bps;
    std::vector<RtcpReportBlock> blocks;
  };

  void Step();
  void ReceivePacket(const BottleneckLink::Delivery& delivery);
  void SendReceiverReport(int64_t now_ms);
  void DeliverFeedback(int64_t now_ms);
  void TakeSample(int64_t now_ms);

  const Config config_;
  const bool installed_trial_;
  SimulatedClockPair clocks_;
  ManualProcessStepper stepper_;
  const int64_t start_ms_;
  std::vector<uint32_t> ssrcs_;

  std::unique_ptr<BottleneckLink> link_;
  std::unique_ptr<PacedPacketRouter> router_;
  std::unique_ptr<PacedSender> pacer_;
  std::unique_ptr<BitrateDistributor> distributor_;
  std::unique_ptr<SendBitrateController> controller_;
  std::unique_ptr<RtcpBandwidthListener> listener_;
  std::vector<std::unique_ptr<SimulatedRtpSender>> senders_;
  std::vector<std::unique_ptr<SimulatedVideoEncoder>> encoders_;
  uint8_t last_fraction_loss_;
  int64_t last_rtt_ms_;

  std::unique_ptr<RtpHeaderParser> parser_;
  std::unique_ptr<ReceiveStatistics> receive_statistics_;
  std::unique_ptr<RemoteBitrateEstimatorAbsSendTime> estimator_;
  std::deque<Feedback> feedback_;
  int64_t next_report_ms_;

  std::unique_ptr<WindowedRateCounter> send_rate_;
  std::vector<Sample> samples_;
  std::vector<Remb> rembs_;
  uint32_t last_remb_bps_;
  int64_t next_sample_ms_;
  int64_t max_queue_delay_ms_;
};

}  // namespace testing
}  // namespace webrtc
