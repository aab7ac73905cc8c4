#include "webrtc/video_engine/vie_sync_module.h"

#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/system_wrappers/include/tick_util.h"
#include "webrtc/voice/include/voe_video_sync.h"

namespace webrtc {
namespace {

// The stream's latest packet and sender report into |stream|; -1 when
// either is missing or the report cannot be used.
int UpdateMeasurements(SyncStreamMeasurement* stream,
                       const ModuleRtpRtcpImpl& rtp_rtcp,
                       const RtpReceiver& receiver) {
  if (!receiver.Timestamp(&stream->latest_timestamp))
    return -1;
  if (!receiver.LastReceivedTimeMs(&stream->latest_receive_time_ms))
    return -1;
  uint32_t ntp_secs = 0;
  uint32_t ntp_frac = 0;
  uint32_t rtp_timestamp = 0;
  if (rtp_rtcp.RemoteNTP(&ntp_secs, &ntp_frac, nullptr, nullptr,
                         &rtp_timestamp) != 0) {
    // No sender report yet.
    return -1;
  }
  bool new_rtcp_sr = false;
  if (!UpdateRtcpList(ntp_secs, ntp_frac, rtp_timestamp, &stream->rtcp,
                      &new_rtcp_sr)) {
    return -1;
  }
  return 0;
}

}  // namespace

ViESyncModule::ViESyncModule(VideoCodingModule* vcm)
    : vcm_(vcm),
      video_receiver_(nullptr),
      video_rtp_rtcp_(nullptr),
      voe_channel_id_(-1),
      voe_sync_interface_(nullptr),
      last_sync_time_ms_(TickTime::MillisecondTimestamp()) {}

ViESyncModule::~ViESyncModule() {}

int ViESyncModule::ConfigureSync(int voe_channel_id,
                                 VoEVideoSync* voe_sync_interface,
                                 ModuleRtpRtcpImpl* video_rtcp_module,
                                 RtpReceiver* video_receiver) {
  rtc::CritScope lock(&data_cs_);
  if (voe_channel_id_ == voe_channel_id &&
      voe_sync_interface_ == voe_sync_interface &&
      video_receiver_ == video_receiver &&
      video_rtp_rtcp_ == video_rtcp_module) {
    // Nothing changed: the filter keeps its state.
    return 0;
  }
  voe_channel_id_ = voe_channel_id;
  voe_sync_interface_ = voe_sync_interface;
  video_receiver_ = video_receiver;
  video_rtp_rtcp_ = video_rtcp_module;
  sync_.reset(new SyncDelayCalculator(
      video_rtcp_module ? video_rtcp_module->SSRC() : 0, voe_channel_id));

  if (!voe_sync_interface) {
    voe_channel_id_ = -1;
    audio_measurement_ = SyncStreamMeasurement();
    // A voice channel without the interface to reach it is a caller's
    // mistake; no channel at all is the way to switch sync off.
    return voe_channel_id >= 0 ? -1 : 0;
  }
  return 0;
}

int64_t ViESyncModule::NextProcessDelayMs() {
  rtc::CritScope lock(&data_cs_);
  return last_sync_time_ms_ + kSyncIntervalMs -
         TickTime::MillisecondTimestamp();
}

int32_t ViESyncModule::Process() {
  rtc::CritScope lock(&data_cs_);
  last_sync_time_ms_ = TickTime::MillisecondTimestamp();

  const int current_video_delay_ms = vcm_->Delay();
  if (voe_channel_id_ == -1)
    return 0;

  int audio_jitter_buffer_delay_ms = 0;
  int playout_buffer_delay_ms = 0;
  if (voe_sync_interface_->GetDelayEstimate(voe_channel_id_,
                                            &audio_jitter_buffer_delay_ms,
                                            &playout_buffer_delay_ms) != 0) {
    return 0;
  }
  const int current_audio_delay_ms =
      audio_jitter_buffer_delay_ms + playout_buffer_delay_ms;

  ModuleRtpRtcpImpl* voice_rtp_rtcp = nullptr;
  RtpReceiver* voice_receiver = nullptr;
  if (voe_sync_interface_->GetRtpRtcp(voe_channel_id_, &voice_rtp_rtcp,
                                      &voice_receiver) != 0 ||
      !voice_rtp_rtcp || !voice_receiver || !video_rtp_rtcp_ ||
      !video_receiver_) {
    return 0;
  }

  if (UpdateMeasurements(&video_measurement_, *video_rtp_rtcp_,
                         *video_receiver_) != 0) {
    return 0;
  }
  if (UpdateMeasurements(&audio_measurement_, *voice_rtp_rtcp,
                         *voice_receiver) != 0) {
    return 0;
  }

  int relative_delay_ms = 0;
  if (!SyncDelayCalculator::ComputeRelativeDelay(
          audio_measurement_, video_measurement_, &relative_delay_ms)) {
    return 0;
  }

  TRACE_COUNTER1("webrtc", "SyncCurrentVideoDelay", current_video_delay_ms);
  TRACE_COUNTER1("webrtc", "SyncCurrentAudioDelay", current_audio_delay_ms);
  TRACE_COUNTER1("webrtc", "SyncRelativeDelay", relative_delay_ms);

  int target_audio_delay_ms = 0;
  int target_video_delay_ms = current_video_delay_ms;
  if (!sync_->ComputeDelays(relative_delay_ms, current_audio_delay_ms,
                            &target_audio_delay_ms, &target_video_delay_ms)) {
    return 0;
  }

  if (voe_sync_interface_->SetMinimumPlayoutDelay(
          voe_channel_id_, target_audio_delay_ms) == -1) {
    LOG(LS_ERROR) << "Error setting voice delay.";
  }
  vcm_->SetMinPlayoutDelay(target_video_delay_ms);

  const int diff = relative_delay_ms + current_video_delay_ms -
                   current_audio_delay_ms;
  LOG(LS_VERBOSE) << " relativeDelayMs = " << relative_delay_ms
                  << " currentAudioDelayMs = " << current_audio_delay_ms
                  << " currentVideoDelayMs = " << current_video_delay_ms
                  << " targetAudioDelayMs = " << target_audio_delay_ms
                  << " targetVideoDelayMs = " << target_video_delay_ms
                  << " diff  = " << diff
                  << (diff <= 0 ? ", audioDelay " : ", videoDelay ");
  return 0;
}

}  // namespace webrtc
