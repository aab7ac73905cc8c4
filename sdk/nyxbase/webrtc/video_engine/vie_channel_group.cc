#include "webrtc/video_engine/vie_channel_group.h"

#include <limits>

#include "webrtc/base/checks.h"
#include "webrtc/base/logging.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/video_engine/intra_frame_feedback_router.h"
#include "webrtc/video_engine/remb_reporter.h"
#include "webrtc/video_engine/rtt_statistics.h"
#include "webrtc/video_engine/vie_channel.h"
#include "webrtc/video_engine/vie_encoder.h"
#include "webrtc/video_engine/wrapping_bitrate_estimator.h"

namespace webrtc {

int ChannelGroup::PacerMaxKbps(uint32_t target_bitrate_bps) {
  // Single precision as the pacer's rule has it; a float beyond the int
  // range would make the conversion undefined, so clamp first.
  float max_kbps = static_cast<float>(target_bitrate_bps) * 2.5f / 1000;
  if (!(max_kbps < static_cast<float>(std::numeric_limits<int>::max())))
    return std::numeric_limits<int>::max();
  if (max_kbps < 0)
    return 0;
  return static_cast<int>(max_kbps);
}

ChannelGroup::ChannelGroup(ProcessThread* process_thread, Clock* clock,
                           ProcessThread* pacer_thread)
    : clock_(clock ? clock : Clock::GetRealTimeClock()),
      remb_(new RembReporter()),
      bitrate_allocator_(new BitrateDistributor()),
      call_stats_(new RttStatistics()),
      encoder_state_feedback_(new IntraFrameFeedbackRouter()),
      packet_router_(new PacedPacketRouter()),
      pacer_(new PacedSender(
          clock_, packet_router_.get(), kInitialPacerBitrateKbps,
          PacerMaxKbps(kInitialPacerBitrateKbps * 1000), 0)),
      encoder_map_crit_(CriticalSectionWrapper::CreateCriticalSection()),
      process_thread_(process_thread),
      own_pacer_thread_(pacer_thread ? nullptr : ProcessThread::Create()),
      pacer_thread_(pacer_thread ? pacer_thread : own_pacer_thread_.get()),
      bitrate_controller_(new SendBitrateController(clock_, this)) {
  remote_bitrate_estimator_.reset(new WrappingBitrateEstimator(
      remb_.get(), clock_, kRemoteBitrateEstimatorMinBitrateBps));
  call_stats_->RegisterStatsObserver(remote_bitrate_estimator_.get());

  // A receiver shows nothing of a stream before its first frame is whole:
  // that frame goes out as soon as the start probe is over.
  pacer_->SetFirstFrameBurst(true);
  pacer_thread_->RegisterModule(pacer_.get());
  if (own_pacer_thread_)
    own_pacer_thread_->Start();

  process_thread_->RegisterModule(remote_bitrate_estimator_.get());
  process_thread_->RegisterModule(call_stats_.get());
  process_thread_->RegisterModule(bitrate_controller_.get());
}

ChannelGroup::~ChannelGroup() {
  if (own_pacer_thread_)
    own_pacer_thread_->Stop();
  pacer_thread_->DeRegisterModule(pacer_.get());
  process_thread_->DeRegisterModule(bitrate_controller_.get());
  process_thread_->DeRegisterModule(call_stats_.get());
  process_thread_->DeRegisterModule(remote_bitrate_estimator_.get());
  call_stats_->DeregisterStatsObserver(remote_bitrate_estimator_.get());
  // The controller reports into this object; it goes first.
  bitrate_controller_.reset();
  own_pacer_thread_.reset();
  RTC_DCHECK(channel_map_.empty());
}

bool ChannelGroup::CreateSendChannel(int channel_id, int engine_id,
                                     Transport* transport, int number_of_cores,
                                     bool disable_default_encoder) {
  std::unique_ptr<ViEEncoder> vie_encoder(new ViEEncoder(
      channel_id, number_of_cores, process_thread_, pacer_.get(),
      bitrate_allocator_.get(), bitrate_controller_.get(),
      disable_default_encoder));
  if (!vie_encoder->Init())
    return false;
  ViEEncoder* encoder = vie_encoder.get();
  if (!CreateChannel(channel_id, engine_id, transport, number_of_cores,
                     encoder, true, disable_default_encoder)) {
    return false;
  }
  ViEChannel* channel = channel_map_[channel_id];
  vie_encoder.release();
  encoder->AttachSendPath(channel->send_payload_router(),
                          channel->vcm_protection_callback());

  unsigned int ssrc = 0;
  channel->GetLocalSSRC(0, &ssrc);
  encoder_state_feedback_->AddEncoder(ssrc, encoder);
  encoder->SetSsrcs(std::vector<uint32_t>(1, ssrc));
  return true;
}

bool ChannelGroup::CreateReceiveChannel(int channel_id, int engine_id,
                                        int base_channel_id,
                                        Transport* transport,
                                        int number_of_cores,
                                        bool disable_default_encoder) {
  ViEEncoder* encoder = GetEncoder(base_channel_id);
  return CreateChannel(channel_id, engine_id, transport, number_of_cores,
                       encoder, false, disable_default_encoder);
}

bool ChannelGroup::CreateChannel(int channel_id, int engine_id,
                                 Transport* transport, int number_of_cores,
                                 ViEEncoder* vie_encoder, bool sender,
                                 bool disable_default_encoder) {
  std::unique_ptr<ViEChannel> channel(new ViEChannel(
      channel_id, engine_id, number_of_cores, transport, process_thread_,
      encoder_state_feedback_->GetRtcpIntraFrameObserver(),
      bitrate_controller_->CreateRtcpBandwidthListener(),
      remote_bitrate_estimator_.get(), call_stats_->rtcp_rtt_stats(),
      pacer_.get(), packet_router_.get(), sender, disable_default_encoder,
      clock_));
  if (channel->Init() != 0)
    return false;
  if (!disable_default_encoder) {
    VideoCodecSettings encoder_settings;
    if (!vie_encoder || vie_encoder->GetEncoder(&encoder_settings) != 0)
      return false;
    if (sender && channel->SetSendCodec(encoder_settings) != 0)
      return false;
  }
  call_stats_->RegisterStatsObserver(channel->GetStatsObserver());

  channel_map_[channel_id] = channel.release();
  CriticalSectionScoped lock(encoder_map_crit_.get());
  vie_encoder_map_[channel_id] = vie_encoder;
  if (sender)
    send_encoders_[channel_id] = vie_encoder;
  return true;
}

void ChannelGroup::DeleteChannel(int channel_id) {
  ViEChannel* vie_channel = PopChannel(channel_id);
  if (!vie_channel)
    return;
  ViEEncoder* vie_encoder = GetEncoder(channel_id);

  call_stats_->DeregisterStatsObserver(vie_channel->GetStatsObserver());
  vie_channel->EnableRemb(false);
  remb_->RemoveRembSender(vie_channel->rtp_rtcp());
  remb_->RemoveReceiveChannel(vie_channel->rtp_rtcp());

  // A receive channel only borrows its base channel's pipeline.
  if (vie_encoder && vie_encoder->channel_id() == channel_id) {
    encoder_state_feedback_->RemoveEncoder(vie_encoder);
    vie_encoder->DetachSendPath();
  }

  uint32_t remote_ssrc = 0;
  vie_channel->GetRemoteSSRC(&remote_ssrc);
  remote_bitrate_estimator_->RemoveStream(remote_ssrc);

  bool other_user = OtherChannelUsingEncoder(channel_id);
  {
    CriticalSectionScoped lock(encoder_map_crit_.get());
    vie_encoder_map_.erase(channel_id);
    send_encoders_.erase(channel_id);
  }

  delete vie_channel;
  if (vie_encoder && !other_user)
    delete vie_encoder;
}

ViEChannel* ChannelGroup::GetChannel(int channel_id) const {
  ChannelMap::const_iterator it = channel_map_.find(channel_id);
  if (it == channel_map_.end()) {
    LOG(LS_ERROR) << "Channel doesn't exist " << channel_id;
    return nullptr;
  }
  return it->second;
}

ViEEncoder* ChannelGroup::GetEncoder(int channel_id) const {
  CriticalSectionScoped lock(encoder_map_crit_.get());
  EncoderMap::const_iterator it = vie_encoder_map_.find(channel_id);
  return it == vie_encoder_map_.end() ? nullptr : it->second;
}

ViEChannel* ChannelGroup::PopChannel(int channel_id) {
  ChannelMap::iterator it = channel_map_.find(channel_id);
  if (it == channel_map_.end())
    return nullptr;
  ViEChannel* channel = it->second;
  channel_map_.erase(it);
  return channel;
}

bool ChannelGroup::OtherChannelUsingEncoder(int channel_id) const {
  CriticalSectionScoped lock(encoder_map_crit_.get());
  EncoderMap::const_iterator own = vie_encoder_map_.find(channel_id);
  if (own == vie_encoder_map_.end())
    return false;
  for (const auto& entry : vie_encoder_map_) {
    if (entry.first != channel_id && entry.second == own->second)
      return true;
  }
  return false;
}

void ChannelGroup::SetChannelRembStatus(bool sender, bool receiver,
                                        ViEChannel* channel) {
  channel->EnableRemb(sender || receiver);
  if (sender)
    remb_->AddRembSender(channel->rtp_rtcp());
  else
    remb_->RemoveRembSender(channel->rtp_rtcp());
  if (receiver)
    remb_->AddReceiveChannel(channel->rtp_rtcp());
  else
    remb_->RemoveReceiveChannel(channel->rtp_rtcp());
}

SendBitrateController* ChannelGroup::GetBitrateController() const {
  return bitrate_controller_.get();
}

RemoteBitrateEstimator* ChannelGroup::GetRemoteBitrateEstimator() const {
  return remote_bitrate_estimator_.get();
}

WrappingBitrateEstimator* ChannelGroup::GetWrappingBitrateEstimator() const {
  return remote_bitrate_estimator_.get();
}

RttStatistics* ChannelGroup::GetRttStatistics() const {
  return call_stats_.get();
}

IntraFrameFeedbackRouter* ChannelGroup::GetIntraFrameFeedbackRouter() const {
  return encoder_state_feedback_.get();
}

int64_t ChannelGroup::GetPacerQueuingDelayMs() const {
  return pacer_->QueueInMs();
}

void ChannelGroup::SetPacerBitrate(int target_bitrate_bps, int min_bitrate_bps,
                                   int max_bitrate_bps) {
  pacer_->UpdateBitrate(static_cast<uint32_t>(target_bitrate_bps) / 1000,
                        static_cast<uint32_t>(max_bitrate_bps) / 1000,
                        static_cast<uint32_t>(min_bitrate_bps) / 1000);
}

void ChannelGroup::OnNetworkChanged(uint32_t target_bitrate_bps,
                                    uint8_t fraction_loss, int64_t rtt_ms) {
  bitrate_allocator_->OnNetworkChanged(target_bitrate_bps, fraction_loss,
                                       rtt_ms);
  int pad_up_to_bitrate_bps = 0;
  {
    CriticalSectionScoped lock(encoder_map_crit_.get());
    for (const auto& entry : send_encoders_)
      pad_up_to_bitrate_bps +=
          entry.second->PaddingBitrateNeeded(target_bitrate_bps);
  }
  pacer_->UpdateBitrate(target_bitrate_bps / 1000,
                        PacerMaxKbps(target_bitrate_bps),
                        pad_up_to_bitrate_bps / 1000);
}

void ChannelGroup::OnSsrcNetworkChanged(uint32_t ssrc,
                                        uint32_t target_bitrate_bps,
                                        uint8_t fraction_loss,
                                        int64_t rtt_ms) {
  if (ssrc == 0) {
    pacer_->UpdateBitrate(target_bitrate_bps / 1000,
                          PacerMaxKbps(target_bitrate_bps), 0);
    return;
  }
  bitrate_allocator_->OnSsrcNetworkChanged(ssrc, target_bitrate_bps,
                                           fraction_loss, rtt_ms);
}

}  // namespace webrtc
