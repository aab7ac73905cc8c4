#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/bottleneck_link.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"

namespace webrtc {

class BitrateDistributor;
class ModuleRtpRtcpImpl;
class PacedPacketRouter;
class PacedSender;
class ReceiveStatistics;
class RemoteBitrateEstimatorAbsSendTime;
class RtcpBandwidthListener;
class RtpHeaderParser;
class WindowedRateCounter;

namespace testing {

class SimulatedVideoEncoder;

// A video call over a bottleneck on simulated time, for the congestion
// control, built from the real RTP/RTCP modules:
//
//   encoders → one sending ModuleRtpRtcpImpl per stream (absolute send
//   time written when the pacer releases a packet) → pacer and router →
//   bottleneck link (RTP and the senders' RTCP) → header parser, receive
//   statistics and the absolute-send-time estimator → the receiving
//   module's RTCP sender (receiver reports for every stream, REMB) → return
//   path (its propagation delay only) → every sending module's RTCP
//   receiver → its listener of the send bitrate controller → pacer rates
//   and the distributor's shares to the encoders.
//
// Round-trip times are what the sending modules measure from the receiver
// reports (the receiving module answers the first stream's sender
// reports). The channel-group stand-in turns the controller's SSRC-0 total
// into the pacer's rates and shares it among the encoders.
//
//   CongestionLoop loop(CongestionLoop::Config{});
//   loop.link()->ScheduleCapacity(loop.StartMs() + 30000, 500000);
//   loop.RunFor(60000);
//   ... loop.samples() ...
class CongestionLoop : public SendBitrateObserver, public RemoteRateObserver {
 public:
  static constexpr uint8_t kAbsSendTimeId = 3;
  static constexpr int8_t kVideoPayloadType = 96;
  static constexpr uint32_t kFirstSsrc = 1001;
  static constexpr uint32_t kReceiverSsrc = 2001;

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
    // Keeps this many of the first datagrams entering the link.
    size_t tapped_packets = 0;
  };

  // Taken every 100 ms.
  struct Sample {
    int64_t time_ms;            // since the start
    uint32_t capacity_bps;
    uint32_t send_rate_bps;     // bytes into the link over the last second
    uint32_t target_bps;        // sum of the encoders' targets
    uint32_t remb_bps;          // last REMB the receiver put into its RTCP
    int64_t queue_delay_ms;     // wait a packet entering now would have
    int64_t rtt_ms;             // last round-trip time the controller took
  };

  struct Remb {
    int64_t time_ms;  // since the start, when the estimator produced it
    uint32_t bitrate_bps;
  };

  // A datagram as it entered the link.
  struct Tapped {
    int64_t time_us;
    std::vector<uint8_t> bytes;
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
  const std::vector<Tapped>& tapped() const { return tapped_; }
  // The largest queueing delay a delivered packet saw.
  int64_t max_queue_delay_ms() const { return max_queue_delay_ms_; }
  ModuleRtpRtcpImpl* sender(int index) { return senders_[index].get(); }
  ModuleRtpRtcpImpl* receiver() { return receiver_.get(); }
  SendBitrateController* controller() { return controller_.get(); }
  // RTCP datagrams the receiving module sent back.
  int feedback_packets() const { return feedback_packets_; }

  // Channel group: the controller's notifications.
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t fraction_loss,
                        int64_t rtt_ms) override;
  void OnSsrcNetworkChanged(uint32_t ssrc, uint32_t bitrate_bps,
                            uint8_t fraction_loss, int64_t rtt_ms) override;
  // REMB: the remote estimator's notifications, for the receiving module.
  void OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs,
                               uint32_t bitrate_bps) override;

 private:
  // The senders' outgoing transport: RTP and RTCP into the bottleneck.
  class ForwardTransport : public Transport {
   public:
    explicit ForwardTransport(CongestionLoop* loop) : loop_(loop) {}
    int SendPacket(int, const void* data, size_t len) override;
    int SendRTCPPacket(int, const void* data, size_t len) override;

   private:
    CongestionLoop* const loop_;
  };
  // The receiver's outgoing transport: RTCP back over the return path.
  class ReturnTransport : public Transport {
   public:
    explicit ReturnTransport(CongestionLoop* loop) : loop_(loop) {}
    int SendPacket(int, const void*, size_t len) override {
      return static_cast<int>(len);
    }
    int SendRTCPPacket(int, const void* data, size_t len) override;

   private:
    CongestionLoop* const loop_;
  };

  struct Feedback {
    int64_t deliver_ms;
    std::vector<uint8_t> bytes;
  };

  void Step();
  void EnterLink(const void* data, size_t len);
  void ReceivePacket(const BottleneckLink::Delivery& delivery);
  void DeliverFeedback(int64_t now_ms);
  void TakeSample(int64_t now_ms);

  const Config config_;
  const bool installed_trial_;
  SimulatedClockPair clocks_;
  ManualProcessStepper stepper_;
  const int64_t start_ms_;
  std::vector<uint32_t> ssrcs_;
  ForwardTransport forward_transport_;
  ReturnTransport return_transport_;

  std::unique_ptr<BottleneckLink> link_;
  std::unique_ptr<PacedPacketRouter> router_;
  std::unique_ptr<PacedSender> pacer_;
  std::unique_ptr<BitrateDistributor> distributor_;
  std::unique_ptr<SendBitrateController> controller_;
  std::vector<std::unique_ptr<RtcpBandwidthListener>> listeners_;
  std::vector<std::unique_ptr<ModuleRtpRtcpImpl>> senders_;
  std::vector<std::unique_ptr<SimulatedVideoEncoder>> encoders_;
  uint8_t last_fraction_loss_;
  int64_t last_rtt_ms_;

  std::unique_ptr<RtpHeaderParser> parser_;
  std::unique_ptr<ReceiveStatistics> receive_statistics_;
  std::unique_ptr<RemoteBitrateEstimatorAbsSendTime> estimator_;
  std::unique_ptr<ModuleRtpRtcpImpl> receiver_;
  std::deque<Feedback> feedback_;
  int feedback_packets_;

  std::unique_ptr<WindowedRateCounter> send_rate_;
  std::vector<Sample> samples_;
  std::vector<Remb> rembs_;
  std::vector<Tapped> tapped_;
  uint32_t last_remb_bps_;
  int64_t next_sample_ms_;
  int64_t max_queue_delay_ms_;
};

}  // namespace testing
}  // namespace webrtc
