#include "webrtc/modules/remote_bitrate_estimator/testing/congestion_loop.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/simulated_video_encoder.h"
#include "webrtc/modules/remote_bitrate_estimator/windowed_rate_counter.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {
namespace testing {

namespace {
const char kProbingTrial[] = "WebRTC-BitrateProbing/Enabled/";
const int64_t kSampleIntervalMs = 100;
const uint16_t kPacketsToStore = 1000;

// RTP and RTCP share the path (RFC 5761): the second byte of RTCP is a
// packet type of 192..223, which an RTP marker bit and payload type never
// give with our dynamic payload types.
bool IsRtcp(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 8 && bytes[1] >= 192 && bytes[1] <= 223;
}
}  // namespace

constexpr uint8_t CongestionLoop::kAbsSendTimeId;
constexpr int8_t CongestionLoop::kVideoPayloadType;
constexpr uint32_t CongestionLoop::kFirstSsrc;
constexpr uint32_t CongestionLoop::kReceiverSsrc;

int CongestionLoop::ForwardTransport::SendPacket(int, const void* data, size_t len) {
  loop_->EnterLink(data, len);
  return static_cast<int>(len);
}

int CongestionLoop::ForwardTransport::SendRTCPPacket(int, const void* data,
                                                     size_t len) {
  loop_->EnterLink(data, len);
  return static_cast<int>(len);
}

int CongestionLoop::ReturnTransport::SendRTCPPacket(int, const void* data,
                                                    size_t len) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  Feedback f;
  f.deliver_ms = loop_->clocks_.TimeInMilliseconds() +
                 loop_->config_.link.propagation_delay_ms;
  f.bytes.assign(bytes, bytes + len);
  loop_->feedback_.push_back(std::move(f));
  ++loop_->feedback_packets_;
  return static_cast<int>(len);
}

CongestionLoop::CongestionLoop(const Config& config)
    : config_(config),
      installed_trial_(config.probing_trial &&
                       field_trial::GetFieldTrialString() == nullptr),
      stepper_(&clocks_),
      start_ms_(clocks_.TimeInMilliseconds()),
      forward_transport_(this),
      return_transport_(this),
      link_(new BottleneckLink(config.capacity_bps, config.link)),
      router_(new PacedPacketRouter()),
      last_fraction_loss_(0),
      last_rtt_ms_(0),
      feedback_packets_(0),
      send_rate_(new WindowedRateCounter(1000, 8000)),
      last_remb_bps_(0),
      next_sample_ms_(start_ms_),
      max_queue_delay_ms_(0) {
  if (installed_trial_)
    field_trial::InitFieldTrialsFromString(kProbingTrial);
  Clock* clock = clocks_.clock();
  // The channel group's pacer: the start rate, a media budget of 2.5 times
  // that, no padding budget.
  const int start_kbps = static_cast<int>(config.start_bitrate_bps / 1000);
  pacer_.reset(new PacedSender(clock, router_.get(), start_kbps,
                               static_cast<int>(start_kbps * 2.5f), 0));
  distributor_.reset(new BitrateDistributor());
  controller_.reset(new SendBitrateController(clock, this));

  VideoCodec codec;
  strcpy(codec.plName, "I420");
  codec.plType = kVideoPayloadType;
  for (int i = 0; i < config.streams; ++i) {
    const uint32_t ssrc = kFirstSsrc + i;
    ssrcs_.push_back(ssrc);
    // Each module's RTCP receiver reports to a listener of its own, as
    // each video channel of a group asks the controller for one.
    listeners_.emplace_back(controller_->CreateRtcpBandwidthListener());
    ModuleRtpRtcpImpl::Configuration module_config;
    module_config.clock = clock;
    module_config.outgoing_transport = &forward_transport_;
    module_config.bandwidth_callback = listeners_.back().get();
    module_config.paced_sender = pacer_.get();
    senders_.emplace_back(ModuleRtpRtcpImpl::Create(module_config));
    ModuleRtpRtcpImpl* module = senders_.back().get();
    module->SetSSRC(ssrc);
    module->SetRemoteSSRC(kReceiverSsrc);
    module->SetRtcpMode(kRtcpModeCompound);
    module->SetStorePacketsStatus(true, kPacketsToStore);
    module->RegisterSendRtpHeaderExtension(kRtpExtensionAbsoluteSendTime,
                                           kAbsSendTimeId);
    module->RegisterSendPayload(codec);
    module->SetSendingStatus(true);
    module->SetSendingMediaStatus(true);
    router_->AddRtpModule(module);
    encoders_.emplace_back(new SimulatedVideoEncoder(module, kVideoPayloadType,
                                                     config.frames_per_second));
    int start_out = 0;
    distributor_->AddObserver(encoders_.back().get(), ssrc,
                              config.start_bitrate_bps / config.streams,
                              config.min_bitrate_per_stream_bps,
                              config.max_bitrate_per_stream_bps, &start_out);
  }

  parser_.reset(RtpHeaderParser::Create());
  parser_->RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, kAbsSendTimeId);
  receive_statistics_.reset(ReceiveStatistics::Create(clock));
  estimator_.reset(new RemoteBitrateEstimatorAbsSendTime(this, clock, 30000));
  estimator_->OnRttUpdate(2 * config.link.propagation_delay_ms);

  // The receiving side: reports on every stream it hears and the REMB, and
  // answers the first stream's sender reports so that its sender can
  // measure the round trip.
  ModuleRtpRtcpImpl::Configuration receiver_config;
  receiver_config.clock = clock;
  receiver_config.receiver_only = true;
  receiver_config.receive_statistics = receive_statistics_.get();
  receiver_config.outgoing_transport = &return_transport_;
  receiver_.reset(ModuleRtpRtcpImpl::Create(receiver_config));
  receiver_->SetSSRC(kReceiverSsrc);
  receiver_->SetRemoteSSRC(ssrcs_.front());
  receiver_->SetRtcpMode(kRtcpModeCompound);
  receiver_->SetRembEnabled(true);

  // The group's limits and start rate live under its first SSRC, the one
  // the REMB names first.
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
  for (auto& sender : senders_)
    stepper_.RegisterModule(sender.get());
  stepper_.RegisterModule(receiver_.get());
  stepper_.Start();
}

CongestionLoop::~CongestionLoop() {
  stepper_.Stop();
  stepper_.DeRegisterModule(receiver_.get());
  for (auto& sender : senders_)
    stepper_.DeRegisterModule(sender.get());
  stepper_.DeRegisterModule(receive_statistics_.get());
  stepper_.DeRegisterModule(estimator_.get());
  stepper_.DeRegisterModule(controller_.get());
  stepper_.DeRegisterModule(pacer_.get());
  for (auto& sender : senders_)
    router_->RemoveRtpModule(sender.get());
  // The modules hold the listeners; the listeners must go before the
  // controller.
  receiver_.reset();
  senders_.clear();
  listeners_.clear();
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
  DeliverFeedback(now_ms);
  if (now_ms >= next_sample_ms_) {
    TakeSample(now_ms);
    next_sample_ms_ += kSampleIntervalMs;
  }
  clocks_.AdvanceTimeMilliseconds(1);
}

void CongestionLoop::EnterLink(const void* data, size_t len) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const int64_t now_us = clocks_.clock()->TimeInMicroseconds();
  std::vector<uint8_t> packet(bytes, bytes + len);
  if (tapped_.size() < config_.tapped_packets)
    tapped_.push_back(Tapped{now_us, packet});
  send_rate_->Update(len, now_us / 1000);
  link_->Send(std::move(packet), now_us);
}

void CongestionLoop::ReceivePacket(const BottleneckLink::Delivery& delivery) {
  if (IsRtcp(delivery.bytes)) {
    receiver_->IncomingRtcpPacket(delivery.bytes.data(), delivery.bytes.size());
    return;
  }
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
  rembs_.push_back(Remb{ElapsedMs(), bitrate_bps});
  last_remb_bps_ = bitrate_bps;
  // The next compound packet of the receiving module carries it; setting
  // the data also sends one at the module's next pass.
  receiver_->SetREMBData(bitrate_bps, ssrcs);
}

void CongestionLoop::DeliverFeedback(int64_t now_ms) {
  while (!feedback_.empty() && feedback_.front().deliver_ms <= now_ms) {
    const Feedback f = std::move(feedback_.front());
    feedback_.pop_front();
    // One datagram, heard by every sending module of the session.
    for (auto& sender : senders_)
      sender->IncomingRtcpPacket(f.bytes.data(), f.bytes.size());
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
  s.rtt_ms = last_rtt_ms_;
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
