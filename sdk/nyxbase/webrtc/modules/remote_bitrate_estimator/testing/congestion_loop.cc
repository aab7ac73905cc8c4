#include "webrtc/modules/remote_bitrate_estimator/testing/congestion_loop.h"

#include <algorithm>
#include <utility>

#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/abs_send_time_rtp_source.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/simulated_video_encoder.h"
#include "webrtc/modules/remote_bitrate_estimator/windowed_rate_counter.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace testing {

namespace {
const char kProbingTrial[] = "WebRTC-BitrateProbing/Enabled/";
const int64_t kSampleIntervalMs = 100;
const uint32_t kFirstSsrc = 1001;
}  // namespace

CongestionLoop::CongestionLoop(const Config& config)
    : config_(config),
      installed_trial_(config.probing_trial &&
                       field_trial::GetFieldTrialString() == nullptr),
      stepper_(&clocks_),
      start_ms_(clocks_.TimeInMilliseconds()),
      link_(new BottleneckLink(config.capacity_bps, config.link)),
      router_(new PacedPacketRouter()),
      last_fraction_loss_(0),
      last_rtt_ms_(0),
      next_report_ms_(start_ms_ + config.rtcp_interval_ms),
      send_rate_(new WindowedRateCounter(1000, 8000)),
      last_remb_bps_(0),
      next_sample_ms_(start_ms_),
      max_queue_delay_ms_(0) {
  if (installed_trial_)
    field_trial::InitFieldTrialsFromString(kProbingTrial);
  Clock* clock = clocks_.clock();
  // The channel group's pacer: 300 kbit/s, a media budget of 2.5 times
  // that, no padding budget.
  const int start_kbps = static_cast<int>(config.start_bitrate_bps / 1000);
  pacer_.reset(new PacedSender(clock, router_.get(), start_kbps,
                               static_cast<int>(start_kbps * 2.5f), 0));
  distributor_.reset(new BitrateDistributor());
  for (int i = 0; i < config.streams; ++i) {
    const uint32_t ssrc = kFirstSsrc + i;
    ssrcs_.push_back(ssrc);
    senders_.emplace_back(new AbsSendTimeRtpSource(
        clock, ssrc, pacer_.get(), [this](std::vector<uint8_t> packet) {
          const int64_t now_us = clocks_.clock()->TimeInMicroseconds();
          send_rate_->Update(packet.size(), now_us / 1000);
          link_->Send(std::move(packet), now_us);
        }));
    router_->AddRtpModule(senders_.back().get());
    encoders_.emplace_back(
        new SimulatedVideoEncoder(senders_.back().get(), config.frames_per_second));
    int start_out = 0;
    distributor_->AddObserver(encoders_.back().get(), ssrc,
                              config.start_bitrate_bps / config.streams,
                              config.min_bitrate_per_stream_bps,
                              config.max_bitrate_per_stream_bps, &start_out);
  }

  parser_.reset(RtpHeaderParser::Create());
  parser_->RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime,
                                      AbsSendTimeRtpSource::kAbsSendTimeId);
  receive_statistics_.reset(ReceiveStatistics::Create(clock));
  estimator_.reset(new RemoteBitrateEstimatorAbsSendTime(this, clock, 30000));
  estimator_->OnRttUpdate(2 * config.link.propagation_delay_ms);

  controller_.reset(new SendBitrateController(clock, this));
  listener_.reset(controller_->CreateRtcpBandwidthListener());
  controller_->SetMinMaxBitrate(ssrcs_.front(),
                                static_cast<int>(config.min_bitrate_per_stream_bps *
                                                 config.streams),
                                0);
  controller_->SetStartBitrate(ssrcs_.front(),
                               static_cast<int>(config.start_bitrate_bps));

  stepper_.RegisterModule(pacer_.get());
  stepper_.RegisterModule(controller_.get());
  stepper_.RegisterModule(estimator_.get());
  stepper_.RegisterModule(receive_statistics_.get());
  stepper_.Start();
}

CongestionLoop::~CongestionLoop() {
  stepper_.Stop();
  stepper_.DeRegisterModule(receive_statistics_.get());
  stepper_.DeRegisterModule(estimator_.get());
  stepper_.DeRegisterModule(controller_.get());
  stepper_.DeRegisterModule(pacer_.get());
  for (auto& sender : senders_)
    router_->RemoveRtpModule(sender.get());
  if (installed_trial_)
    field_trial::InitFieldTrialsFromString(nullptr);
}

int64_t CongestionLoop::ElapsedMs() const {
  return clocks_.TimeInMilliseconds() - start_ms_;
}

void CongestionLoop::RunFor(int64_t ms) {
  for (int64_t i = 0; i < ms; ++i)
    Step();
}

void CongestionLoop::Step() {
  const int64_t now_us = clocks_.clock()->TimeInMicroseconds();
  const int64_t now_ms = now_us / 1000;
  for (auto& encoder : encoders_)
    encoder->Tick(now_us);
  stepper_.RunPass();
  for (const BottleneckLink::Delivery& delivery : link_->Deliver(now_us))
    ReceivePacket(delivery);
  if (now_ms >= next_report_ms_) {
    SendReceiverReport(now_ms);
    next_report_ms_ += config_.rtcp_interval_ms;
  }
  DeliverFeedback(now_ms);
  if (now_ms >= next_sample_ms_) {
    TakeSample(now_ms);
    next_sample_ms_ += kSampleIntervalMs;
  }
  clocks_.AdvanceTimeMilliseconds(1);
}

void CongestionLoop::ReceivePacket(const BottleneckLink::Delivery& delivery) {
  RTPHeader header;
  if (!parser_->Parse(delivery.bytes.data(), delivery.bytes.size(), &header))
    return;
  max_queue_delay_ms_ = std::max(max_queue_delay_ms_, delivery.queue_delay_ms);
  receive_statistics_->IncomingPacket(header, delivery.bytes.size(), false);
  // Every packet left through the pacer, so every one may be a probe.
  estimator_->IncomingPacket(delivery.arrival_ms,
                             delivery.bytes.size() - header.headerLength, header,
                             true);
}

void CongestionLoop::OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs,
                                             uint32_t bitrate_bps) {
  if (ssrcs.empty())
    return;
  Feedback remb;
  remb.deliver_ms = clocks_.TimeInMilliseconds() + config_.link.propagation_delay_ms;
  remb.remb = true;
  remb.ssrc = ssrcs.front();
  remb.bitrate_bps = bitrate_bps;
  feedback_.push_back(remb);
}

void CongestionLoop::SendReceiverReport(int64_t now_ms) {
  Feedback report;
  report.deliver_ms = now_ms + config_.link.propagation_delay_ms;
  report.remb = false;
  report.ssrc = 0;
  report.bitrate_bps = 0;
  // The first stream's block last: the controller applies the aggregate
  // loss to the SSRC of the last block.
  for (auto it = ssrcs_.rbegin(); it != ssrcs_.rend(); ++it) {
    StreamStatistician* statistician = receive_statistics_->GetStatistician(*it);
    RtcpStreamStats stats;
    if (!statistician || !statistician->GetStatistics(&stats, true))
      continue;
    RtcpReportBlock block;
    block.sourceSSRC = *it;
    block.fractionLost = stats.fraction_lost;
    block.cumulativeLost = stats.cumulative_lost;
    block.extendedHighSeqNum = stats.extended_max_sequence_number;
    block.jitter = stats.jitter;
    report.blocks.push_back(block);
  }
  if (!report.blocks.empty())
    feedback_.push_back(report);
}

void CongestionLoop::DeliverFeedback(int64_t now_ms) {
  while (!feedback_.empty() && feedback_.front().deliver_ms <= now_ms) {
    const Feedback f = feedback_.front();
    feedback_.pop_front();
    if (f.remb) {
      rembs_.push_back(Remb{now_ms - start_ms_, f.bitrate_bps});
      last_remb_bps_ = f.bitrate_bps;
      listener_->OnEstimatedBitrateForSsrc(f.ssrc, f.bitrate_bps);
    } else {
      listener_->OnReceiverReports(f.blocks, 2 * config_.link.propagation_delay_ms,
                                   now_ms);
    }
  }
}

void CongestionLoop::TakeSample(int64_t now_ms) {
  Sample s;
  s.time_ms = now_ms - start_ms_;
  s.capacity_bps = link_->CapacityAt(now_ms);
  s.send_rate_bps = send_rate_->Rate(now_ms);
  s.target_bps = 0;
  for (const auto& encoder : encoders_)
    s.target_bps += encoder->target_bps();
  s.remb_bps = last_remb_bps_;
  s.queue_delay_ms = link_->QueueDelayMs(now_ms * 1000);
  samples_.push_back(s);
}

void CongestionLoop::OnNetworkChanged(uint32_t bitrate_bps, uint8_t fraction_loss,
                                      int64_t rtt_ms) {
  OnSsrcNetworkChanged(0, bitrate_bps, fraction_loss, rtt_ms);
}

void CongestionLoop::OnSsrcNetworkChanged(uint32_t ssrc, uint32_t bitrate_bps,
                                          uint8_t fraction_loss, int64_t rtt_ms) {
  if (ssrc != 0) {
    if (ssrc == ssrcs_.front()) {
      last_fraction_loss_ = fraction_loss;
      last_rtt_ms_ = rtt_ms;
    }
    return;
  }
  pacer_->UpdateBitrate(static_cast<int>(bitrate_bps / 1000),
                        static_cast<int>(bitrate_bps * 2.5f / 1000), 0);
  distributor_->OnNetworkChanged(bitrate_bps, last_fraction_loss_, last_rtt_ms_);
}

}  // namespace testing
}  // namespace webrtc
