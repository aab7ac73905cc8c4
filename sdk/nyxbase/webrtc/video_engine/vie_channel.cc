#include "webrtc/video_engine/vie_channel.h"

#include <algorithm>
#include <vector>

#include "webrtc/base/refcount.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/remote_bitrate_estimator/include/remote_bitrate_estimator.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_render/incoming_video_stream.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/logging.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/thread_wrapper.h"
#include "webrtc/video_engine/rtt_statistics.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/vie_decoder_observer.h"

#define VIE_LOG(sev) ::webrtc::LogMessage(__FILE__, __LINE__, ::rtc::sev).stream()
#define VIE_LOG_F(sev) VIE_LOG(sev) << "webrtc::ViEChannel::" << __func__ << ": "

namespace webrtc {
namespace {

// Sums counters; the first-packet time is the earliest one that is set.
void AddCounters(const StreamDataCounters& other, StreamDataCounters* sum) {
  sum->transmitted.Add(other.transmitted);
  sum->retransmitted.Add(other.retransmitted);
  sum->fec.Add(other.fec);
  if (other.first_packet_time_ms != -1 &&
      (sum->first_packet_time_ms == -1 ||
       other.first_packet_time_ms < sum->first_packet_time_ms)) {
    sum->first_packet_time_ms = other.first_packet_time_ms;
  }
}

void AddCounters(const RtcpPacketCounters& other, RtcpPacketCounters* sum) {
  sum->nack_packets += other.nack_packets;
  sum->fir_packets += other.fir_packets;
  sum->pli_packets += other.pli_packets;
  sum->nack_requests += other.nack_requests;
  sum->unique_nack_requests += other.unique_nack_requests;
  if (other.first_packet_time_ms != -1 &&
      (sum->first_packet_time_ms == -1 ||
       other.first_packet_time_ms < sum->first_packet_time_ms)) {
    sum->first_packet_time_ms = other.first_packet_time_ms;
  }
}

FecProtectionParams ToRtpFecParams(const FecParameters& params) {
  FecProtectionParams rtp_params;
  rtp_params.fec_rate = params.fec_rate;
  rtp_params.use_uep_protection = params.use_uep_protection;
  rtp_params.max_fec_frames = params.max_fec_frames;
  rtp_params.fec_mask_type = params.fec_mask_type;
  return rtp_params;
}

}  // namespace

// The observer slots the RTP modules report into: each forwards under its
// own lock to a target that may come and go.
class ViEChannel::BitrateSlot : public BitrateStatisticsObserver {
 public:
  void Set(BitrateStatisticsObserver* target) {
    rtc::CritScope lock(&crit_);
    target_ = target;
  }
  void Notify(const BitrateStatistics& total,
              const BitrateStatistics& retransmit, uint32_t ssrc) override {
    rtc::CritScope lock(&crit_);
    if (target_)
      target_->Notify(total, retransmit, ssrc);
  }

 private:
  rtc::CriticalSection crit_;
  BitrateStatisticsObserver* target_ = nullptr;
};

class ViEChannel::FrameCountSlot : public FrameCountObserver {
 public:
  void Set(FrameCountObserver* target) {
    rtc::CritScope lock(&crit_);
    target_ = target;
  }
  void FrameCountUpdated(const FrameCounts& frame_counts,
                         uint32_t ssrc) override {
    rtc::CritScope lock(&crit_);
    if (target_)
      target_->FrameCountUpdated(frame_counts, ssrc);
  }

 private:
  rtc::CriticalSection crit_;
  FrameCountObserver* target_ = nullptr;
};

class ViEChannel::SendSideDelaySlot : public SendSideDelayObserver {
 public:
  void Set(SendSideDelayObserver* target) {
    rtc::CritScope lock(&crit_);
    target_ = target;
  }
  void SendSideDelayUpdated(int avg_delay_ms, int max_delay_ms,
                            uint32_t ssrc) override {
    rtc::CritScope lock(&crit_);
    if (target_)
      target_->SendSideDelayUpdated(avg_delay_ms, max_delay_ms, ssrc);
  }

 private:
  rtc::CriticalSection crit_;
  SendSideDelayObserver* target_ = nullptr;
};

// Keeps the last RTCP packet-type counter of every SSRC for the channel's
// statistics.
class ViEChannel::RtcpPacketTypeCounterSlot : public RtcpPacketCountListener {
 public:
  void Set(RtcpPacketCountListener* target) {
    rtc::CritScope lock(&crit_);
    target_ = target;
  }
  void CountersUpdated(uint32_t ssrc,
                       const RtcpPacketCounters& counters) override {
    rtc::CritScope lock(&crit_);
    if (target_)
      target_->CountersUpdated(ssrc, counters);
    counter_map_[ssrc] = counters;
  }
  std::map<uint32_t, RtcpPacketCounters> GetPacketTypeCounterMap() const {
    rtc::CritScope lock(&crit_);
    return counter_map_;
  }

 private:
  mutable rtc::CriticalSection crit_;
  RtcpPacketCountListener* target_ = nullptr;
  std::map<uint32_t, RtcpPacketCounters> counter_map_;
};

// The receive-side estimate as the default module's TMMBR source.
class ViEChannel::EstimateSource : public RemoteEstimateSource {
 public:
  explicit EstimateSource(RemoteBitrateEstimator* estimator)
      : estimator_(estimator) {}
  bool LatestEstimate(std::vector<uint32_t>* ssrcs,
                      uint32_t* bitrate_bps) const override {
    return estimator_ && estimator_->LatestEstimate(ssrcs, bitrate_bps);
  }

 private:
  RemoteBitrateEstimator* const estimator_;
};

class ViEChannel::ProtectionCallback : public VCMProtectionCallback {
 public:
  explicit ProtectionCallback(ViEChannel* owner) : owner_(owner) {}
  int ProtectionRequest(const FecParameters* delta_params,
                        const FecParameters* key_params,
                        uint32_t* sent_video_rate_bps,
                        uint32_t* sent_nack_rate_bps,
                        uint32_t* sent_fec_rate_bps) override {
    return owner_->ProtectionRequest(delta_params, key_params,
                                     sent_video_rate_bps, sent_nack_rate_bps,
                                     sent_fec_rate_bps);
  }

 private:
  ViEChannel* const owner_;
};

// Hands the call's RTT to the receive-side coding module.
class ViEChannel::ChannelStatsObserver : public CallStatsObserver {
 public:
  explicit ChannelStatsObserver(ViEChannel* owner) : owner_(owner) {}
  void OnRttUpdate(int64_t rtt_ms) override {
    owner_->vcm_->SetReceiveRtt(rtt_ms);
  }

 private:
  ViEChannel* const owner_;
};

ViEChannel::ViEChannel(int32_t channel_id, int32_t engine_id,
                       uint32_t number_of_cores, Transport* transport,
                       ProcessThread* module_process_thread,
                       RtcpKeyFrameListener* intra_frame_observer,
                       RtcpBandwidthListener* bandwidth_observer,
                       RemoteBitrateEstimator* remote_bitrate_estimator,
                       RttObserver* rtt_stats, PacedSender* paced_sender,
                       PacedPacketRouter* packet_router, bool sender,
                       bool disable_default_encoder, Clock* clock)
    : channel_id_(channel_id),
      engine_id_(engine_id),
      number_of_cores_(number_of_cores),
      clock_(clock ? clock : Clock::GetRealTimeClock()),
      send_bitrate_observer_(new BitrateSlot()),
      send_frame_count_observer_(new FrameCountSlot()),
      send_side_delay_observer_(new SendSideDelaySlot()),
      rtcp_packet_type_counter_observer_(new RtcpPacketTypeCounterSlot()),
      estimate_source_(new EstimateSource(remote_bitrate_estimator)),
      send_payload_router_(new rtc::RefCountedObject<SimulcastPayloadRouter>()),
      vcm_protection_callback_(new ProtectionCallback(this)),
      vcm_(VideoCodingModule::Create(clock_, nullptr, nullptr)),
      vie_receiver_(channel_id, vcm_, remote_bitrate_estimator, this, clock_),
      vie_sync_(vcm_),
      stats_observer_(new ChannelStatsObserver(this)),
      vcm_receive_stats_callback_(nullptr),
      incoming_video_stream_(nullptr),
      module_process_thread_(module_process_thread),
      codec_observer_(nullptr),
      do_key_frame_callback_request_(false),
      intra_frame_observer_(intra_frame_observer),
      rtt_stats_(rtt_stats),
      paced_sender_(paced_sender),
      packet_router_(packet_router),
      bandwidth_observer_(bandwidth_observer),
      send_timestamp_extension_id_(0),
      absolute_send_time_extension_id_(0),
      video_rotation_extension_id_(0),
      external_transport_(transport),
      decoder_reset_(true),
      wait_for_key_frame_(false),
      mtu_(0),
      sender_(sender),
      disable_default_encoder_(disable_default_encoder),
      nack_history_size_sender_(kSendSidePacketHistorySize),
      max_nack_reordering_threshold_(kMaxNackReorderingThreshold),
      pre_render_callback_(nullptr),
      report_block_stats_sender_(new ReportBlockLossStats()) {
  rtp_rtcp_.reset(CreateRtpRtcpModule());
  vie_receiver_.SetRtpRtcpModule(rtp_rtcp_.get());
  vcm_->SetNackLimits(kMaxNackListSize, max_nack_reordering_threshold_,
                      kMaxIncompleteTimeMs);
}

ModuleRtpRtcpImpl* ViEChannel::CreateRtpRtcpModule() {
  ModuleRtpRtcpImpl::Configuration config;
  config.id = (engine_id_ << 16) + (channel_id_ == -1 ? 0xFFFF : channel_id_);
  config.audio = false;
  config.receiver_only = !sender_;
  config.clock = clock_;
  config.outgoing_transport = external_transport_;
  config.intra_frame_callback = sender_ ? intra_frame_observer_ : nullptr;
  config.bandwidth_callback = sender_ ? bandwidth_observer_.get() : nullptr;
  config.rtt_stats = rtt_stats_;
  config.rtcp_packet_type_counter_observer =
      rtcp_packet_type_counter_observer_.get();
  config.paced_sender = paced_sender_;
  config.send_bitrate_observer = send_bitrate_observer_.get();
  config.send_frame_count_observer = send_frame_count_observer_.get();
  config.send_side_delay_observer = send_side_delay_observer_.get();
  // Only the default module estimates and counts what is received.
  if (!rtp_rtcp_) {
    config.remote_bitrate_estimator = estimate_source_.get();
    config.receive_statistics = vie_receiver_.GetReceiveStatistics();
  }
  return ModuleRtpRtcpImpl::Create(config);
}

int32_t ViEChannel::Init() {
  module_process_thread_->RegisterModule(vie_receiver_.GetReceiveStatistics());

  rtp_rtcp_->SetSendingMediaStatus(false);
  module_process_thread_->RegisterModule(rtp_rtcp_.get());
  rtp_rtcp_->SetKeyFrameRequestMethod(kKeyFrameRequestFirRtp);
  rtp_rtcp_->SetRtcpMode(kRtcpModeCompound);
  if (paced_sender_)
    rtp_rtcp_->SetStorePacketsStatus(true, nack_history_size_sender_);
  if (sender_) {
    if (packet_router_)
      packet_router_->AddRtpModule(rtp_rtcp_.get());
    send_payload_router_->SetSendingRtpModules(
        std::vector<ModuleRtpRtcpImpl*>(1, rtp_rtcp_.get()));
  }

  if (vcm_->SetProtection(kProtectionKeyOnLoss, true) != VCM_OK)
    return -1;
  if (vcm_->SetRenderCallback(this) != VCM_OK)
    return -1;
  vcm_->SetFrameRequestCallback(this);
  vcm_->SetReceiveStatsCallback(this);
  vcm_->SetDecoderTimingCallback(this);
  vcm_->SetRenderDelayMs(kDefaultRenderDelayMs);

  module_process_thread_->RegisterModule(vcm_);
  module_process_thread_->RegisterModule(&vie_sync_);

  if (!disable_default_encoder_) {
    // VP9 is offered only on request.
    const VideoCodecType kDefaultCodecs[] = {kVideoCodecVP8, kVideoCodecH264,
                                             kVideoCodecH265};
    for (VideoCodecType type : kDefaultCodecs) {
      VideoCodecSettings codec;
      if (VideoCodingModule::DefaultCodecSettings(type, &codec) != VCM_OK)
        continue;
      rtp_rtcp_->RegisterSendPayload(codec);
      if (!vie_receiver_.RegisterPayload(codec))
        return -1;
      vcm_->AddReceiveCodec(&codec, number_of_cores_, false);
      vcm_->SetSendCodec(&codec, number_of_cores_,
                         rtp_rtcp_->MaxDataPayloadLength());
    }
  }
  return 0;
}

ViEChannel::~ViEChannel() {
  UpdateHistograms();
  // No packet may reach the coding module or a module once teardown began,
  // and the decoding thread must be gone before the modules it calls.
  vie_receiver_.StopReceive();
  StopDecodeThread();

  module_process_thread_->DeRegisterModule(
      vie_receiver_.GetReceiveStatistics());
  module_process_thread_->DeRegisterModule(rtp_rtcp_.get());
  module_process_thread_->DeRegisterModule(vcm_);
  module_process_thread_->DeRegisterModule(&vie_sync_);
  send_payload_router_->SetSendingRtpModules(std::vector<ModuleRtpRtcpImpl*>());
  if (packet_router_)
    packet_router_->RemoveRtpModule(rtp_rtcp_.get());
  vie_receiver_.RegisterSimulcastRtpRtcpModules(
      std::list<ModuleRtpRtcpImpl*>());
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_) {
    if (packet_router_)
      packet_router_->RemoveRtpModule(module);
    module_process_thread_->DeRegisterModule(module);
    delete module;
  }
  simulcast_rtp_rtcp_.clear();
  for (ModuleRtpRtcpImpl* module : removed_rtp_rtcp_)
    delete module;
  removed_rtp_rtcp_.clear();
  VideoCodingModule::Destroy(vcm_);
}

namespace {

// Histograms of a channel that ran long enough to say something.
const int64_t kMinRunTimeInSeconds = 10;

void AddSample(const char* name, int sample) {
  metrics::AddHistogramSample(
      metrics::GetCountsHistogram(name, 1, 100000, 50), name, sample);
}

}  // namespace

void ViEChannel::UpdateHistograms() {
  const int64_t now = clock_->TimeInMilliseconds();
  if (sender_) {
    UpdateHistogramsAsSender(now);
  } else if (vie_receiver_.GetRemoteSsrc() > 0) {
    UpdateHistogramsAsReceiver(now);
  }
}

void ViEChannel::UpdateHistogramsAsSender(int64_t now) {
  RtcpPacketCounters rtcp_counter;
  GetSendRtcpPacketTypeCounter(&rtcp_counter);
  const int64_t rtcp_elapsed_sec =
      rtcp_counter.first_packet_time_ms == -1
          ? 0
          : (now - rtcp_counter.first_packet_time_ms) / 1000;
  if (rtcp_elapsed_sec > kMinRunTimeInSeconds) {
    AddSample("WebRTC.Video.NackPacketsReceivedPerMinute",
              static_cast<int>(rtcp_counter.nack_packets * 60 /
                               rtcp_elapsed_sec));
    AddSample("WebRTC.Video.FirPacketsReceivedPerMinute",
              static_cast<int>(rtcp_counter.fir_packets * 60 /
                               rtcp_elapsed_sec));
    AddSample("WebRTC.Video.PliPacketsReceivedPerMinute",
              static_cast<int>(rtcp_counter.pli_packets * 60 /
                               rtcp_elapsed_sec));
    if (rtcp_counter.nack_requests > 0) {
      AddSample("WebRTC.Video.UniqueNackRequestsReceivedInPercent",
                static_cast<int>(rtcp_counter.unique_nack_requests * 100 /
                                 rtcp_counter.nack_requests));
    }
    const int fraction_lost =
        report_block_stats_sender_->FractionLostInPercent();
    if (fraction_lost != -1)
      AddSample("WebRTC.Video.SentPacketsLostInPercent", fraction_lost);
  }

  StreamDataCounters rtp;
  StreamDataCounters rtx;
  GetSendStreamDataCounters(&rtp, &rtx);
  StreamDataCounters rtp_rtx = rtp;
  AddCounters(rtx, &rtp_rtx);
  const int64_t elapsed_sec = rtp_rtx.first_packet_time_ms == -1
                                  ? 0
                                  : (now - rtp_rtx.first_packet_time_ms) / 1000;
  if (elapsed_sec > kMinRunTimeInSeconds) {
    auto kbps = [elapsed_sec](uint64_t bytes) {
      return static_cast<int>(bytes * 8 / elapsed_sec / 1000);
    };
    AddSample("WebRTC.Video.BitrateSentInKbps",
              kbps(rtp_rtx.transmitted.TotalBytes()));
    AddSample("WebRTC.Video.MediaBitrateSentInKbps",
              kbps(rtp.transmitted.payload_bytes -
                   rtp.retransmitted.payload_bytes - rtp.fec.payload_bytes));
    AddSample("WebRTC.Video.PaddingBitrateSentInKbps",
              kbps(rtp_rtx.transmitted.padding_bytes));
    AddSample("WebRTC.Video.RetransmittedBitrateSentInKbps",
              kbps(rtp_rtx.retransmitted.TotalBytes()));
    if (rtp_rtcp_->RtxSendStatus() != kRtxOff) {
      AddSample("WebRTC.Video.RtxBitrateSentInKbps",
                kbps(rtx.transmitted.TotalBytes()));
    }
    bool fec_enabled = false;
    uint8_t pltype_red = 0;
    uint8_t pltype_fec = 0;
    rtp_rtcp_->GenericFECStatus(&fec_enabled, &pltype_red, &pltype_fec);
    if (fec_enabled) {
      AddSample("WebRTC.Video.FecBitrateSentInKbps",
                kbps(rtp_rtx.fec.TotalBytes()));
    }
  }
}

void ViEChannel::UpdateHistogramsAsReceiver(int64_t now) {
  RtcpPacketCounters rtcp_counter;
  GetReceiveRtcpPacketTypeCounter(&rtcp_counter);
  const int64_t rtcp_elapsed_sec =
      rtcp_counter.first_packet_time_ms == -1
          ? 0
          : (now - rtcp_counter.first_packet_time_ms) / 1000;
  if (rtcp_elapsed_sec > kMinRunTimeInSeconds) {
    AddSample("WebRTC.Video.NackPacketsSentPerMinute",
              static_cast<int>(rtcp_counter.nack_packets * 60 /
                               rtcp_elapsed_sec));
    AddSample("WebRTC.Video.FirPacketsSentPerMinute",
              static_cast<int>(rtcp_counter.fir_packets * 60 /
                               rtcp_elapsed_sec));
    AddSample("WebRTC.Video.PliPacketsSentPerMinute",
              static_cast<int>(rtcp_counter.pli_packets * 60 /
                               rtcp_elapsed_sec));
    if (rtcp_counter.nack_requests > 0) {
      AddSample("WebRTC.Video.UniqueNackRequestsSentInPercent",
                static_cast<int>(rtcp_counter.unique_nack_requests * 100 /
                                 rtcp_counter.nack_requests));
    }
  }

  StreamDataCounters rtp;
  StreamDataCounters rtx;
  GetReceiveStreamDataCounters(&rtp, &rtx);
  StreamDataCounters rtp_rtx = rtp;
  AddCounters(rtx, &rtp_rtx);
  const int64_t elapsed_sec = rtp_rtx.first_packet_time_ms == -1
                                  ? 0
                                  : (now - rtp_rtx.first_packet_time_ms) / 1000;
  if (elapsed_sec > kMinRunTimeInSeconds) {
    auto kbps = [elapsed_sec](uint64_t bytes) {
      return static_cast<int>(bytes * 8 / elapsed_sec / 1000);
    };
    AddSample("WebRTC.Video.BitrateReceivedInKbps",
              kbps(rtp_rtx.transmitted.TotalBytes()));
    AddSample("WebRTC.Video.MediaBitrateReceivedInKbps",
              kbps(rtp.transmitted.payload_bytes -
                   rtp.retransmitted.payload_bytes - rtp.fec.payload_bytes));
    AddSample("WebRTC.Video.PaddingBitrateReceivedInKbps",
              kbps(rtp_rtx.transmitted.padding_bytes));
    AddSample("WebRTC.Video.RetransmittedBitrateReceivedInKbps",
              kbps(rtp_rtx.retransmitted.TotalBytes()));
    uint32_t rtx_ssrc = 0;
    if (vie_receiver_.GetRtxSsrc(&rtx_ssrc)) {
      AddSample("WebRTC.Video.RtxBitrateReceivedInKbps",
                kbps(rtx.transmitted.TotalBytes()));
    }
    if (vie_receiver_.IsFecEnabled()) {
      AddSample("WebRTC.Video.FecBitrateReceivedInKbps",
                kbps(rtp_rtx.fec.TotalBytes()));
    }
  }
}

void ViEChannel::StopAndPark(ModuleRtpRtcpImpl* module) {
  module->SetSendingStatus(false);
  module->SetSendingMediaStatus(false);
  module->RegisterRtcpStatisticsCallback(nullptr);
  module->RegisterSendChannelRtpStatisticsCallback(nullptr);
  removed_rtp_rtcp_.push_front(module);
}

int32_t ViEChannel::SetSendCodec(const VideoCodecSettings& video_codec,
                                 bool new_stream) {
  if (video_codec.codecType == kVideoCodecRED ||
      video_codec.codecType == kVideoCodecULPFEC) {
    VIE_LOG_F(LS_ERROR) << "Not a valid send codec "
                        << static_cast<int>(video_codec.codecType);
    return -1;
  }
  if (video_codec.numberOfSimulcastStreams > kMaxSimulcastStreams) {
    VIE_LOG_F(LS_ERROR) << "Incorrect config "
                        << static_cast<int>(
                               video_codec.numberOfSimulcastStreams);
    return -1;
  }

  std::list<ModuleRtpRtcpImpl*> registered_modules;
  std::list<ModuleRtpRtcpImpl*> deregistered_modules;
  const bool router_was_active = send_payload_router_->active();
  send_payload_router_->set_active(false);
  send_payload_router_->SetSendingRtpModules(std::vector<ModuleRtpRtcpImpl*>());
  if (packet_router_) {
    packet_router_->RemoveRtpModule(rtp_rtcp_.get());
    rtc::CritScope lock(&rtp_rtcp_cs_);
    for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
      packet_router_->RemoveRtpModule(module);
  }

  bool restart_rtp = false;
  if (rtp_rtcp_->Sending() && new_stream) {
    restart_rtp = true;
    rtp_rtcp_->SetSendingStatus(false);
    rtc::CritScope lock(&rtp_rtcp_cs_);
    for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_) {
      module->SetSendingStatus(false);
      module->SetSendingMediaStatus(false);
    }
  }

  bool fec_enabled = false;
  uint8_t payload_type_red = 0;
  uint8_t payload_type_fec = 0;
  rtp_rtcp_->GenericFECStatus(&fec_enabled, &payload_type_red,
                              &payload_type_fec);

  {
    rtc::CritScope lock(&rtp_rtcp_cs_);
    const size_t num_streams = video_codec.numberOfSimulcastStreams;
    if (num_streams > 0) {
      int num_modules_to_add = static_cast<int>(num_streams) - 1 -
                               static_cast<int>(simulcast_rtp_rtcp_.size());
      std::list<ModuleRtpRtcpImpl*> new_modules;
      while (!removed_rtp_rtcp_.empty() && num_modules_to_add > 0) {
        new_modules.push_back(removed_rtp_rtcp_.front());
        removed_rtp_rtcp_.pop_front();
        --num_modules_to_add;
      }
      for (; num_modules_to_add > 0; --num_modules_to_add)
        new_modules.push_back(CreateRtpRtcpModule());

      const std::pair<int, int> rtx_payload = rtp_rtcp_->RtxSendPayloadType();
      for (ModuleRtpRtcpImpl* module : new_modules) {
        registered_modules.push_back(module);
        module->SetRtcpMode(rtp_rtcp_->GetRtcpMode());
        if (rtp_rtcp_->StorePackets() || paced_sender_)
          module->SetStorePacketsStatus(true, nack_history_size_sender_);
        if (fec_enabled) {
          module->SetGenericFECStatus(fec_enabled, payload_type_red,
                                      payload_type_fec);
        }
        module->SetSendingStatus(rtp_rtcp_->Sending());
        module->SetSendingMediaStatus(rtp_rtcp_->SendingMedia());
        if (rtx_payload.first >= 0)
          module->SetRtxSendPayloadType(rtx_payload.first, rtx_payload.second);
        module->SetRtxSendStatus(rtp_rtcp_->RtxSendStatus());
        simulcast_rtp_rtcp_.push_back(module);
      }

      // Layers no longer used go to the front of the removed list, so that
      // they come back at the same index with their SSRCs.
      while (simulcast_rtp_rtcp_.size() > num_streams - 1) {
        ModuleRtpRtcpImpl* module = simulcast_rtp_rtcp_.back();
        deregistered_modules.push_back(module);
        simulcast_rtp_rtcp_.pop_back();
        StopAndPark(module);
      }

      for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_) {
        module->DeRegisterSendPayload(video_codec.plType);
        if (module->RegisterSendPayload(video_codec) != 0)
          return -1;
        if (mtu_ != 0)
          module->SetMaxTransferUnit(mtu_);
        if (restart_rtp) {
          module->SetSendingStatus(true);
          module->SetSendingMediaStatus(true);
        }
        module->DeregisterSendRtpHeaderExtension(
            kRtpExtensionTransmissionTimeOffset);
        if (send_timestamp_extension_id_ != 0 &&
            module->RegisterSendRtpHeaderExtension(
                kRtpExtensionTransmissionTimeOffset,
                send_timestamp_extension_id_) != 0) {
          VIE_LOG(LS_WARNING) << "Register Transmission Time Offset failed";
        }
        module->DeregisterSendRtpHeaderExtension(kRtpExtensionAbsoluteSendTime);
        if (absolute_send_time_extension_id_ != 0 &&
            module->RegisterSendRtpHeaderExtension(
                kRtpExtensionAbsoluteSendTime,
                absolute_send_time_extension_id_) != 0) {
          VIE_LOG(LS_WARNING) << "Register Absolute Send Time failed";
        }
        module->DeregisterSendRtpHeaderExtension(kRtpExtensionVideoRotation);
        if (video_rotation_extension_id_ != 0 &&
            module->RegisterSendRtpHeaderExtension(
                kRtpExtensionVideoRotation, video_rotation_extension_id_) != 0) {
          VIE_LOG(LS_WARNING) << "Register VideoRotation extension failed";
        }
        module->RegisterRtcpStatisticsCallback(
            rtp_rtcp_->GetRtcpStatisticsCallback());
        module->RegisterSendChannelRtpStatisticsCallback(
            rtp_rtcp_->GetSendChannelRtpStatisticsCallback());
      }
      vie_receiver_.RegisterSimulcastRtpRtcpModules(simulcast_rtp_rtcp_);
    } else {
      while (!simulcast_rtp_rtcp_.empty()) {
        ModuleRtpRtcpImpl* module = simulcast_rtp_rtcp_.back();
        deregistered_modules.push_back(module);
        simulcast_rtp_rtcp_.pop_back();
        StopAndPark(module);
      }
      vie_receiver_.RegisterSimulcastRtpRtcpModules(simulcast_rtp_rtcp_);
    }

    rtp_rtcp_->DeRegisterSendPayload(video_codec.plType);
    if (rtp_rtcp_->RegisterSendPayload(video_codec) != 0)
      return -1;
    if (restart_rtp) {
      rtp_rtcp_->SetSendingStatus(true);
      for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_) {
        module->SetSendingStatus(true);
        module->SetSendingMediaStatus(true);
      }
    }

    std::vector<ModuleRtpRtcpImpl*> sending_modules(1, rtp_rtcp_.get());
    if (packet_router_)
      packet_router_->AddRtpModule(rtp_rtcp_.get());
    for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_) {
      if (packet_router_)
        packet_router_->AddRtpModule(module);
      sending_modules.push_back(module);
    }
    send_payload_router_->SetSendingRtpModules(sending_modules);
    if (router_was_active)
      send_payload_router_->set_active(true);
  }

  // The process thread may call into the RTP module lock's holders; it is
  // touched only after the lock is released.
  for (ModuleRtpRtcpImpl* module : registered_modules)
    module_process_thread_->RegisterModule(module);
  for (ModuleRtpRtcpImpl* module : deregistered_modules)
    module_process_thread_->DeRegisterModule(module);
  return 0;
}

int32_t ViEChannel::SetReceiveCodec(const VideoCodecSettings& video_codec) {
  if (!vie_receiver_.SetReceiveCodec(video_codec))
    return -1;
  if (video_codec.codecType != kVideoCodecRED &&
      video_codec.codecType != kVideoCodecULPFEC) {
    if (vcm_->AddReceiveCodec(&video_codec, number_of_cores_,
                              wait_for_key_frame_) != VCM_OK) {
      return -1;
    }
  }
  return 0;
}

int32_t ViEChannel::RegisterExternalDecoder(uint8_t pl_type,
                                            VideoDecoder* decoder,
                                            bool buffered_rendering,
                                            int32_t render_delay) {
  const int32_t result =
      vcm_->RegisterExternalDecoder(decoder, pl_type, buffered_rendering);
  if (result != VCM_OK) {
    VIE_LOG_F(LS_ERROR) << "RegisterExternalDecoder result=" << result
                        << ",pl_type=" << static_cast<int>(pl_type)
                        << ",decoder=" << static_cast<const void*>(decoder)
                        << ",render_delay=" << render_delay;
    return result;
  }
  return vcm_->SetRenderDelayMs(render_delay);
}

int32_t ViEChannel::DeRegisterExternalDecoder(uint8_t pl_type) {
  VideoCodecSettings current_receive_codec;
  const int32_t have_codec = vcm_->CurrentReceiveCodec(&current_receive_codec);
  if (vcm_->RegisterExternalDecoder(nullptr, pl_type, false) != VCM_OK)
    return -1;
  int32_t result = 0;
  if (have_codec == VCM_OK && current_receive_codec.plType == pl_type) {
    // The internal decoder takes over again.
    result = vcm_->AddReceiveCodec(&current_receive_codec, number_of_cores_,
                                   wait_for_key_frame_);
  }
  return result;
}

int32_t ViEChannel::RegisterCodecObserver(ViEDecoderObserver* observer) {
  rtc::CritScope lock(&callback_cs_);
  if (observer) {
    if (codec_observer_) {
      VIE_LOG_F(LS_ERROR) << "Observer already registered.";
      return -1;
    }
    codec_observer_ = observer;
  } else {
    codec_observer_ = nullptr;
  }
  return 0;
}

ModuleRtpRtcpImpl* ViEChannel::GetRtpRtcpModule(size_t index) const {
  if (index == 0)
    return rtp_rtcp_.get();
  if (index <= simulcast_rtp_rtcp_.size()) {
    auto it = simulcast_rtp_rtcp_.begin();
    std::advance(it, index - 1);
    return *it;
  }
  index -= 1 + simulcast_rtp_rtcp_.size();
  if (index < removed_rtp_rtcp_.size()) {
    auto it = removed_rtp_rtcp_.begin();
    std::advance(it, index);
    return *it;
  }
  return nullptr;
}

void ViEChannel::ReserveRtpRtcpModules(size_t total_modules) {
  while (1 + simulcast_rtp_rtcp_.size() + removed_rtp_rtcp_.size() <
         total_modules) {
    ModuleRtpRtcpImpl* module = CreateRtpRtcpModule();
    module->SetSendingStatus(false);
    module->SetSendingMediaStatus(false);
    module->RegisterRtcpStatisticsCallback(nullptr);
    module->RegisterSendChannelRtpStatisticsCallback(nullptr);
    removed_rtp_rtcp_.push_back(module);
  }
}

int32_t ViEChannel::SetSSRC(uint32_t ssrc, StreamType usage,
                            uint8_t simulcast_idx) {
  rtc::CritScope lock(&rtp_rtcp_cs_);
  ReserveRtpRtcpModules(static_cast<size_t>(simulcast_idx) + 1);
  ModuleRtpRtcpImpl* module = GetRtpRtcpModule(simulcast_idx);
  if (!module)
    return -1;
  if (usage == kViEStreamTypeRtx)
    module->SetRtxSsrc(ssrc);
  else
    module->SetSSRC(ssrc);
  return 0;
}

int32_t ViEChannel::GetLocalSSRC(uint8_t idx, unsigned int* ssrc) {
  rtc::CritScope lock(&rtp_rtcp_cs_);
  ModuleRtpRtcpImpl* module = GetRtpRtcpModule(idx);
  if (!module)
    return -1;
  *ssrc = module->SSRC();
  return 0;
}

int32_t ViEChannel::GetRemoteSSRC(uint32_t* ssrc) {
  *ssrc = vie_receiver_.GetRemoteSsrc();
  return 0;
}

void ViEChannel::SetRtpStateForSsrc(uint32_t ssrc, const RtpState& rtp_state) {
  if (rtp_rtcp_->SetRtpStateForSsrc(ssrc, rtp_state))
    return;
  rtc::CritScope lock(&rtp_rtcp_cs_);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_) {
    if (module->SetRtpStateForSsrc(ssrc, rtp_state))
      return;
  }
  for (ModuleRtpRtcpImpl* module : removed_rtp_rtcp_) {
    if (module->SetRtpStateForSsrc(ssrc, rtp_state))
      return;
  }
}

RtpState ViEChannel::GetRtpStateForSsrc(uint32_t ssrc) {
  RtpState rtp_state;
  if (rtp_rtcp_->GetRtpStateForSsrc(ssrc, &rtp_state))
    return rtp_state;
  rtc::CritScope lock(&rtp_rtcp_cs_);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_) {
    if (module->GetRtpStateForSsrc(ssrc, &rtp_state))
      return rtp_state;
  }
  for (ModuleRtpRtcpImpl* module : removed_rtp_rtcp_) {
    if (module->GetRtpStateForSsrc(ssrc, &rtp_state))
      return rtp_state;
  }
  VIE_LOG(LS_ERROR) << "Couldn't get RTP state for ssrc: " << ssrc;
  return RtpState();
}

int ViEChannel::SetRtxSendPayloadType(int payload_type,
                                      int associated_payload_type) {
  rtp_rtcp_->SetRtxSendPayloadType(payload_type, associated_payload_type);
  rtc::CritScope lock(&rtp_rtcp_cs_);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
    module->SetRtxSendPayloadType(payload_type, associated_payload_type);
  const int mode = kRtxRetransmitted | kRtxRedundantPayloads;
  rtp_rtcp_->SetRtxSendStatus(mode);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
    module->SetRtxSendStatus(mode);
  return 0;
}

void ViEChannel::SetRtxReceivePayloadType(int payload_type,
                                          int associated_payload_type) {
  vie_receiver_.SetRtxPayloadType(payload_type, associated_payload_type);
}

int32_t ViEChannel::SetRtxReceiveSsrc(StreamType, uint32_t ssrc) {
  vie_receiver_.SetRtxSsrc(ssrc);
  return 0;
}

int32_t ViEChannel::SetMTU(uint16_t mtu) {
  if (rtp_rtcp_->SetMaxTransferUnit(mtu) != 0)
    return -1;
  rtc::CritScope lock(&rtp_rtcp_cs_);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
    module->SetMaxTransferUnit(mtu);
  mtu_ = mtu;
  return 0;
}

int32_t ViEChannel::SetNACKStatus(bool enable) {
  if (vcm_->SetProtection(kProtectionNack, enable) != VCM_OK)
    return -1;
  if (enable) {
    // NACK alone: FEC goes off on every module.
    SetFECStatus(false, 0, 0);
  }
  if (vcm_->SetProtection(kProtectionNack, enable) != VCM_OK)
    return -1;
  return ApplyNackSetting(enable);
}

int32_t ViEChannel::SetFECStatus(bool enable, unsigned char payload_typeRED,
                                 unsigned char payload_typeFEC) {
  if (enable)
    SetNACKStatus(false);
  return ApplyFecSetting(enable, payload_typeRED, payload_typeFEC);
}

int32_t ViEChannel::SetNackAndFecStatus(bool enable,
                                        unsigned char payload_typeRED,
                                        unsigned char payload_typeFEC) {
  if (vcm_->SetProtection(kProtectionNackFEC, enable) != VCM_OK)
    return -1;
  const int32_t ret = ApplyNackSetting(enable);
  if (ret < 0)
    return ret;
  return ApplyFecSetting(enable, payload_typeRED, payload_typeFEC);
}

int32_t ViEChannel::ApplyNackSetting(bool enable) {
  if (enable) {
    if (rtp_rtcp_->GetRtcpMode() == kRtcpModeOff)
      return -1;
    vie_receiver_.SetNackStatus(true, max_nack_reordering_threshold_);
    rtp_rtcp_->SetStorePacketsStatus(true, nack_history_size_sender_);
    vcm_->SetNackRequestCallback(this);
    rtc::CritScope lock(&rtp_rtcp_cs_);
    for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
      module->SetStorePacketsStatus(true, nack_history_size_sender_);
    vcm_->SetErrorMode(kNoErrors);
    return 0;
  }
  // The pacer needs the stored packets whatever NACK says.
  if (!paced_sender_) {
    rtc::CritScope lock(&rtp_rtcp_cs_);
    for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
      module->SetStorePacketsStatus(false, 0);
  }
  // Not under the module list's lock: the coding module's process lock is
  // held while it reports to this channel, which takes its locks then.
  vcm_->SetNackRequestCallback(nullptr);
  if (!paced_sender_)
    rtp_rtcp_->SetStorePacketsStatus(false, 0);
  vie_receiver_.SetNackStatus(false, max_nack_reordering_threshold_);
  vcm_->SetErrorMode(kWithErrors);
  return 0;
}

int32_t ViEChannel::ApplyFecSetting(bool enable, unsigned char payload_typeRED,
                                    unsigned char payload_typeFEC) {
  if (rtp_rtcp_->SetGenericFECStatus(enable, payload_typeRED,
                                     payload_typeFEC) != 0) {
    return -1;
  }
  rtc::CritScope lock(&rtp_rtcp_cs_);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
    module->SetGenericFECStatus(enable, payload_typeRED, payload_typeFEC);
  return 0;
}

bool ViEChannel::IsSendingFecEnabled() {
  bool fec_enabled = false;
  uint8_t pltype_red = 0;
  uint8_t pltype_fec = 0;
  rtp_rtcp_->GenericFECStatus(&fec_enabled, &pltype_red, &pltype_fec);
  if (fec_enabled)
    return true;
  rtc::CritScope lock(&rtp_rtcp_cs_);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_) {
    module->GenericFECStatus(&fec_enabled, &pltype_red, &pltype_fec);
    if (fec_enabled)
      return true;
  }
  return false;
}

int32_t ViEChannel::SetRTCPMode(RtcpMode rtcp_mode) {
  rtc::CritScope lock(&rtp_rtcp_cs_);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
    module->SetRtcpMode(rtcp_mode);
  return rtp_rtcp_->SetRtcpMode(rtcp_mode);
}

int32_t ViEChannel::SetRTCPCName(const char* rtcp_cname) {
  if (rtp_rtcp_->Sending())
    return -1;
  return rtp_rtcp_->SetCNAME(rtcp_cname);
}

int32_t ViEChannel::SetKeyFrameRequestMethod(int method) {
  return rtp_rtcp_->SetKeyFrameRequestMethod(
      static_cast<KeyFrameRequestMethod>(method));
}

void ViEChannel::EnableRemb(bool enable) {
  rtp_rtcp_->SetRembEnabled(enable);
}

void ViEChannel::SetRtcpXrRrtrStatus(bool enable) {
  rtc::CritScope lock(&rtp_rtcp_cs_);
  rtp_rtcp_->SetRtcpXrRrtrStatus(enable);
}

void ViEChannel::SetPacingStatus(bool enable) {
  if (paced_sender_)
    paced_sender_->SetEnabled(enable);
}

int32_t ViEChannel::SetVoiceChannel(int32_t ve_channel_id,
                                    VoEVideoSync* ve_sync_interface) {
  return vie_sync_.ConfigureSync(ve_channel_id, ve_sync_interface,
                                 rtp_rtcp_.get(),
                                 vie_receiver_.GetRtpReceiver());
}

int ViEChannel::SetSendExtension(RTPExtensionType type, bool enable, int id,
                                 int* remembered_id) {
  rtc::CritScope lock(&rtp_rtcp_cs_);
  std::vector<ModuleRtpRtcpImpl*> modules(1, rtp_rtcp_.get());
  modules.insert(modules.end(), simulcast_rtp_rtcp_.begin(),
                 simulcast_rtp_rtcp_.end());
  if (enable) {
    if (remembered_id)
      *remembered_id = id;
    int error = 0;
    for (ModuleRtpRtcpImpl* module : modules) {
      module->DeregisterSendRtpHeaderExtension(type);
      error |= module->RegisterSendRtpHeaderExtension(
          type, static_cast<uint8_t>(id));
    }
    return error;
  }
  if (remembered_id)
    *remembered_id = 0;
  for (ModuleRtpRtcpImpl* module : modules)
    module->DeregisterSendRtpHeaderExtension(type);
  return 0;
}

int ViEChannel::SetSendTimestampOffsetStatus(bool enable, int id) {
  return SetSendExtension(kRtpExtensionTransmissionTimeOffset, enable, id,
                          &send_timestamp_extension_id_);
}

int ViEChannel::SetSendAbsoluteSendTimeStatus(bool enable, int id) {
  return SetSendExtension(kRtpExtensionAbsoluteSendTime, enable, id,
                          &absolute_send_time_extension_id_);
}

int ViEChannel::SetSendVideoRotationStatus(bool enable, int id) {
  return SetSendExtension(kRtpExtensionVideoRotation, enable, id,
                          &video_rotation_extension_id_);
}

int ViEChannel::SetSendVideoSvcLayerStatus(bool enable, int id) {
  return SetSendExtension(kRtpExtensionVideoSvcLayer, enable, id, nullptr);
}

int ViEChannel::SetReceiveTimestampOffsetStatus(bool enable, int id) {
  return vie_receiver_.SetReceiveTimestampOffsetStatus(enable, id) ? 0 : -1;
}

int ViEChannel::SetReceiveAbsoluteSendTimeStatus(bool enable, int id) {
  return vie_receiver_.SetReceiveAbsoluteSendTimeStatus(enable, id) ? 0 : -1;
}

int ViEChannel::SetReceiveVideoRotationStatus(bool enable, int id) {
  return vie_receiver_.SetReceiveVideoRotationStatus(enable, id) ? 0 : -1;
}

int ViEChannel::SetReceiveVideoSvcLayerStatus(bool enable, int id) {
  return vie_receiver_.SetReceiveVideoSvcLayerStatus(enable, id) ? 0 : -1;
}

int32_t ViEChannel::StartSend() {
  rtc::CritScope lock(&callback_cs_);
  rtp_rtcp_->SetSendingMediaStatus(true);
  if (rtp_rtcp_->Sending())
    return -1;
  if (rtp_rtcp_->SetSendingStatus(true) != 0)
    return -1;
  rtc::CritScope rtp_lock(&rtp_rtcp_cs_);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_) {
    module->SetSendingMediaStatus(true);
    module->SetSendingStatus(true);
  }
  send_payload_router_->set_active(true);
  return 0;
}

int32_t ViEChannel::StopSend() {
  send_payload_router_->set_active(false);
  rtc::CritScope lock(&rtp_rtcp_cs_);
  rtp_rtcp_->SetSendingMediaStatus(false);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
    module->SetSendingMediaStatus(false);
  if (!rtp_rtcp_->Sending())
    return -1;
  if (rtp_rtcp_->SetSendingStatus(false) != 0)
    return -1;
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
    module->SetSendingStatus(false);
  return 0;
}

int32_t ViEChannel::StartReceive() {
  if (!sender_)
    StartDecodeThread();
  vie_receiver_.StartReceive();
  return 0;
}

int32_t ViEChannel::StopReceive() {
  vie_receiver_.StopReceive();
  if (!sender_) {
    StopDecodeThread();
    vcm_->RestartDecoding();
  }
  return 0;
}

int32_t ViEChannel::ReceivedRTPPacket(const void* rtp_packet,
                                      size_t rtp_packet_length,
                                      int64_t packet_time_us) {
  return vie_receiver_.ReceivedRTPPacket(
      static_cast<const uint8_t*>(rtp_packet), rtp_packet_length,
      packet_time_us);
}

int32_t ViEChannel::ReceivedRTCPPacket(const void* rtcp_packet,
                                       size_t rtcp_packet_length) {
  return vie_receiver_.ReceivedRTCPPacket(
      static_cast<const uint8_t*>(rtcp_packet), rtcp_packet_length);
}

void ViEChannel::SetIncomingVideoStream(
    IncomingVideoStream* incoming_video_stream) {
  rtc::CritScope lock(&callback_cs_);
  incoming_video_stream_ = incoming_video_stream;
}

void ViEChannel::RegisterPreRenderCallback(
    I420FrameCallback* pre_render_callback) {
  rtc::CritScope lock(&callback_cs_);
  pre_render_callback_ = pre_render_callback;
}

void ViEChannel::RegisterPreDecodeImageCallback(
    EncodedImageCallback* pre_decode_callback, bool decode) {
  vcm_->SetPreDecodeObserver(pre_decode_callback, decode);
}

void ViEChannel::RegisterReceiveStatisticsProxy(
    VCMReceiveStatsCallback* proxy) {
  rtc::CritScope lock(&callback_cs_);
  vcm_receive_stats_callback_ = proxy;
}

void ViEChannel::RegisterRtcpPacketTypeCounterObserver(
    RtcpPacketCountListener* observer) {
  rtcp_packet_type_counter_observer_->Set(observer);
}

void ViEChannel::RegisterSendBitrateObserver(
    BitrateStatisticsObserver* observer) {
  send_bitrate_observer_->Set(observer);
}

void ViEChannel::RegisterSendFrameCountObserver(FrameCountObserver* observer) {
  send_frame_count_observer_->Set(observer);
}

void ViEChannel::RegisterSendSideDelayObserver(
    SendSideDelayObserver* observer) {
  send_side_delay_observer_->Set(observer);
}

void ViEChannel::RegisterSendChannelRtcpStatisticsCallback(
    RtcpStatsListener* callback) {
  rtp_rtcp_->RegisterRtcpStatisticsCallback(callback);
  rtc::CritScope lock(&rtp_rtcp_cs_);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
    module->RegisterRtcpStatisticsCallback(callback);
}

void ViEChannel::RegisterSendChannelRtpStatisticsCallback(
    StreamDataCountersListener* callback) {
  rtp_rtcp_->RegisterSendChannelRtpStatisticsCallback(callback);
  rtc::CritScope lock(&rtp_rtcp_cs_);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
    module->RegisterSendChannelRtpStatisticsCallback(callback);
}

void ViEChannel::RegisterReceiveChannelRtcpStatisticsCallback(
    RtcpStatsListener* callback) {
  vie_receiver_.GetReceiveStatistics()->RegisterRtcpStatisticsCallback(
      callback);
  rtp_rtcp_->RegisterRtcpStatisticsCallback(callback);
}

void ViEChannel::RegisterReceiveChannelRtpStatisticsCallback(
    StreamDataCountersListener* callback) {
  vie_receiver_.GetReceiveStatistics()->RegisterRtpStatisticsCallback(
      callback);
}

int32_t ViEChannel::GetSendRtcpStatistics(uint16_t* fraction_lost,
                                          uint32_t* cumulative_lost,
                                          uint32_t* extended_max,
                                          uint32_t* jitter_samples,
                                          int64_t* rtt_ms) {
  std::vector<RtcpReportBlock> report_blocks;
  rtp_rtcp_->RemoteRTCPReportBlocks(&report_blocks);
  {
    rtc::CritScope lock(&rtp_rtcp_cs_);
    for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
      module->RemoteRTCPReportBlocks(&report_blocks);
  }
  if (report_blocks.empty())
    return -1;

  uint32_t remote_ssrc = vie_receiver_.GetRemoteSsrc();
  auto it = std::find_if(report_blocks.begin(), report_blocks.end(),
                         [remote_ssrc](const RtcpReportBlock& block) {
                           return block.remoteSSRC == remote_ssrc;
                         });
  if (it == report_blocks.end())
    remote_ssrc = report_blocks[0].remoteSSRC;

  const RtcpReportBlock report =
      report_block_stats_sender_->AggregateBlocks(report_blocks);
  *fraction_lost = report.fractionLost;
  *cumulative_lost = report.cumulativeLost;
  *extended_max = report.extendedHighSeqNum;
  *jitter_samples = report.jitter;

  int64_t dummy = 0;
  int64_t rtt = 0;
  if (rtp_rtcp_->RTT(remote_ssrc, &rtt, &dummy, &dummy, &dummy) != 0)
    return -1;
  *rtt_ms = rtt;
  return 0;
}

void ViEChannel::GetSendStreamDataCounters(
    StreamDataCounters* rtp_counters, StreamDataCounters* rtx_counters) const {
  *rtp_counters = StreamDataCounters();
  *rtx_counters = StreamDataCounters();
  rtp_rtcp_->GetSendStreamDataCounters(rtp_counters, rtx_counters);
  rtc::CritScope lock(&rtp_rtcp_cs_);
  auto add = [rtp_counters, rtx_counters](const ModuleRtpRtcpImpl* module) {
    StreamDataCounters rtp;
    StreamDataCounters rtx;
    module->GetSendStreamDataCounters(&rtp, &rtx);
    AddCounters(rtp, rtp_counters);
    AddCounters(rtx, rtx_counters);
  };
  for (const ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
    add(module);
  for (const ModuleRtpRtcpImpl* module : removed_rtp_rtcp_)
    add(module);
}

void ViEChannel::GetReceiveStreamDataCounters(
    StreamDataCounters* rtp_counters, StreamDataCounters* rtx_counters) const {
  *rtp_counters = StreamDataCounters();
  *rtx_counters = StreamDataCounters();
  ReceiveStatistics* statistics = vie_receiver_.GetReceiveStatistics();
  StreamStatistician* statistician =
      statistics->GetStatistician(vie_receiver_.GetRemoteSsrc());
  if (statistician)
    statistician->GetReceiveStreamDataCounters(rtp_counters);
  uint32_t rtx_ssrc = 0;
  if (vie_receiver_.GetRtxSsrc(&rtx_ssrc)) {
    StreamStatistician* rtx_statistician =
        statistics->GetStatistician(rtx_ssrc);
    if (rtx_statistician)
      rtx_statistician->GetReceiveStreamDataCounters(rtx_counters);
  }
}

void ViEChannel::GetSendRtcpPacketTypeCounter(
    RtcpPacketCounters* packet_counter) const {
  const std::map<uint32_t, RtcpPacketCounters> counter_map =
      rtcp_packet_type_counter_observer_->GetPacketTypeCounterMap();
  RtcpPacketCounters counter;
  auto add = [&counter, &counter_map](uint32_t ssrc) {
    auto it = counter_map.find(ssrc);
    if (it != counter_map.end())
      AddCounters(it->second, &counter);
  };
  add(rtp_rtcp_->SSRC());
  {
    rtc::CritScope lock(&rtp_rtcp_cs_);
    for (const ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_)
      add(module->SSRC());
    for (const ModuleRtpRtcpImpl* module : removed_rtp_rtcp_)
      add(module->SSRC());
  }
  *packet_counter = counter;
}

void ViEChannel::GetReceiveRtcpPacketTypeCounter(
    RtcpPacketCounters* packet_counter) const {
  const std::map<uint32_t, RtcpPacketCounters> counter_map =
      rtcp_packet_type_counter_observer_->GetPacketTypeCounterMap();
  auto it = counter_map.find(vie_receiver_.GetRemoteSsrc());
  *packet_counter = it != counter_map.end() ? it->second : RtcpPacketCounters();
}

rtc::scoped_refptr<SimulcastPayloadRouter> ViEChannel::send_payload_router() {
  return send_payload_router_;
}

VCMProtectionCallback* ViEChannel::vcm_protection_callback() {
  return vcm_protection_callback_.get();
}

CallStatsObserver* ViEChannel::GetStatsObserver() {
  return stats_observer_.get();
}

int ViEChannel::ProtectionRequest(const FecParameters* delta_fec_params,
                                  const FecParameters* key_fec_params,
                                  uint32_t* video_rate_bps,
                                  uint32_t* nack_rate_bps,
                                  uint32_t* fec_rate_bps) {
  const FecProtectionParams delta = ToRtpFecParams(*delta_fec_params);
  const FecProtectionParams key = ToRtpFecParams(*key_fec_params);
  rtp_rtcp_->SetFecParameters(&delta, &key);
  uint32_t total = 0;
  rtp_rtcp_->BitrateSent(&total, video_rate_bps, fec_rate_bps, nack_rate_bps);
  rtc::CritScope lock(&rtp_rtcp_cs_);
  for (ModuleRtpRtcpImpl* module : simulcast_rtp_rtcp_) {
    uint32_t video = 0;
    uint32_t fec = 0;
    uint32_t nack = 0;
    module->SetFecParameters(&delta, &key);
    module->BitrateSent(&total, &video, &fec, &nack);
    *video_rate_bps += video;
    *fec_rate_bps += fec;
    *nack_rate_bps += nack;
  }
  return 0;
}

int32_t ViEChannel::RequestKeyFrame() {
  {
    rtc::CritScope lock(&callback_cs_);
    if (codec_observer_ && do_key_frame_callback_request_)
      codec_observer_->RequestNewKeyFrame(channel_id_);
  }
  return rtp_rtcp_->RequestKeyFrame();
}

int32_t ViEChannel::OnSliRequest(const uint64_t picture_id) {
  return rtp_rtcp_->SendRTCPSliceLossIndication(
      static_cast<uint8_t>(picture_id));
}

int32_t ViEChannel::OnReferenceFrame(const uint64_t picture_id) {
  return rtp_rtcp_->SendRTCPReferencePictureSelection(picture_id);
}

int32_t ViEChannel::RequestRetransmission(const uint16_t* sequence_numbers,
                                          uint16_t length) {
  return rtp_rtcp_->SendNACK(sequence_numbers, length);
}

int32_t ViEChannel::OnFrameToRender(VideoFrame& video_frame) {
  rtc::CritScope lock(&callback_cs_);
  if (decoder_reset_) {
    // The first frame after a decoder re-initialisation tells the codec
    // observer the stream's real size.
    if (codec_observer_) {
      receive_codec_.width = static_cast<unsigned short>(video_frame.width());
      receive_codec_.height = static_cast<unsigned short>(video_frame.height());
      codec_observer_->IncomingCodecChanged(channel_id_, receive_codec_);
    }
    decoder_reset_ = false;
  }
  if (pre_render_callback_)
    pre_render_callback_->FrameCallback(&video_frame);
  if (incoming_video_stream_)
    incoming_video_stream_->RenderFrame(channel_id_, video_frame);
  return 0;
}

void ViEChannel::OnReceiveCodecChanged(const VideoCodecSettings& codec) {
  rtc::CritScope lock(&callback_cs_);
  receive_codec_ = codec;
}

void ViEChannel::OnReceiveRates(uint32_t bit_rate, uint32_t frame_rate) {
  rtc::CritScope lock(&callback_cs_);
  if (codec_observer_)
    codec_observer_->IncomingRate(channel_id_, frame_rate, bit_rate);
}

void ViEChannel::OnDiscardedPackets(int discarded_packets) {
  rtc::CritScope lock(&callback_cs_);
  if (vcm_receive_stats_callback_)
    vcm_receive_stats_callback_->OnDiscardedPackets(discarded_packets);
}

void ViEChannel::OnFrameCounts(const FrameCounts& frame_counts) {
  rtc::CritScope lock(&callback_cs_);
  receive_frame_counts_ = frame_counts;
  if (vcm_receive_stats_callback_)
    vcm_receive_stats_callback_->OnFrameCounts(frame_counts);
}

void ViEChannel::OnTimingReport(int decode_ms, int max_decode_ms,
                                int current_delay_ms, int target_delay_ms,
                                int jitter_buffer_ms, int min_playout_delay_ms,
                                int render_delay_ms) {
  rtc::CritScope lock(&callback_cs_);
  if (codec_observer_) {
    codec_observer_->DecoderTiming(decode_ms, max_decode_ms, current_delay_ms,
                                   target_delay_ms, jitter_buffer_ms,
                                   min_playout_delay_ms, render_delay_ms);
  }
}

int32_t ViEChannel::OnInitializeDecoder(int32_t, int8_t payload_type,
                                        const char* payload_name, int,
                                        uint8_t, uint32_t) {
  VIE_LOG(LS_INFO) << "OnInitializeDecoder " << static_cast<int>(payload_type)
                   << " " << payload_name;
  vcm_->RestartDecoding();
  rtc::CritScope lock(&callback_cs_);
  decoder_reset_ = true;
  return 0;
}

void ViEChannel::OnIncomingSSRCChanged(int32_t, uint32_t ssrc) {
  rtp_rtcp_->SetRemoteSSRC(ssrc);
}

void ViEChannel::OnIncomingCSRCChanged(int32_t, uint32_t, bool) {}

void ViEChannel::StartDecodeThread() {
  if (decode_thread_)
    return;
  decode_thread_.reset(ThreadWrapper::CreateThread(ChannelDecodeThreadFunction,
                                                   this, "DecodingThread"));
  decode_thread_->Start();
  // Raising the priority may be refused to an unprivileged process; the
  // thread decodes either way.
  decode_thread_->SetPriority(kHighestPriority);
}

void ViEChannel::StopDecodeThread() {
  if (!decode_thread_)
    return;
  vcm_->WakeDecoderForShutdown();
  decode_thread_->Stop();
  decode_thread_.reset();
}

bool ViEChannel::ChannelDecodeThreadFunction(void* obj) {
  return static_cast<ViEChannel*>(obj)->ChannelDecodeProcess();
}

bool ViEChannel::ChannelDecodeProcess() {
  vcm_->Decode(kMaxDecodeWaitTimeMs);
  return true;
}

}  // namespace webrtc
