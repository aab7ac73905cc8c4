/*
 * Couples the capture side, the coding module vcm_ and the send side. DeliverFrame filters a frame
 * and hands it to vcm_, which returns the encoded result through SendData for routing. Rates flow
 * in from the allocator through BitrateObserver to OnNetworkChanged, which sets vcm_ and splits
 * the rate over the simulcast layers. data_cs_ guards the pause and padding state, frame counters
 * and SSRC maps; callback_cs_ guards the registered observers. The two locks are not nested, and
 * vcm_ is called with neither held, since it calls back into methods that take them. Init comes
 * first, and DetachSendPath must precede destruction.
 */
#include "webrtc/video_engine/vie_encoder.h"

#include <string.h>

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/base/timeutils.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_controller.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_processing/include/video_processing.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/tick_util.h"
#include "webrtc/video_engine/send_statistics_proxy.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/vie_encoder_observer.h"

namespace webrtc {

namespace {

// Key-frame requests for one SSRC closer together than this are answered
// by the first.
const int64_t kMinKeyFrameRequestIntervalMs = 300;
// Padding stops this long after the last frame: the sender has gone quiet.
const int64_t kStopPaddingThresholdMs = 2000;
// Unsigned 32-bit like the rtc::Time() values it is compared with, so the elapsed time stays right
// when that clock wraps.
const uint32_t kStatsLogIntervalMs = 3000;
// A shorter run leaves no histogram sample, as a few frames would make the key-frame share
// meaningless.
const int64_t kMinRunTimeForHistogramsMs = 10 * 1000;

// Reduces the codec's frame types to the three used for routing; a type that is neither key nor
// skip counts as a delta frame.
FrameType ToPacketFrameType(EncodedFrameType type) {
  switch (type) {
    case kKeyFrame:
      return kVideoFrameKey;
    case kSkipFrame:
      return kEmptyFrame;
    default:
      return kVideoFrameDelta;
  }
}

}  // namespace

// Media optimisation's choice of frame rate and size goes to the processing
// module.
class ViEEncoder::QmCallback : public VCMQMSettingsCallback {
 public:
  explicit QmCallback(VideoProcessingModule* vpm) : vpm_(vpm) {}
  ~QmCallback() override {}

  int32_t SetVideoQMSettings(const uint32_t frame_rate,
                             const uint32_t width,
                             const uint32_t height) override {
    // The order changes here: the callback gets the frame rate first, the processing module takes
    // it last. All three are plain integers, so a mix-up would compile.
    return vpm_->SetTargetResolution(width, height, frame_rate);
  }

 private:
  VideoProcessingModule* const vpm_;
};

// Adapter between the allocator and the encoder. Its address is also the identity under which
// SetEncoder adds and DetachSendPath removes the registration, so one instance lives as long as
// the encoder.
class ViEEncoder::BitrateObserver : public SendBitrateObserver {
 public:
  explicit BitrateObserver(ViEEncoder* owner) : owner_(owner) {}
  ~BitrateObserver() override {}

  void OnNetworkChanged(uint32_t bitrate_bps,
                        uint8_t fraction_lost,
                        int64_t rtt) override {
    owner_->OnNetworkChanged(bitrate_bps, fraction_lost, rtt);
  }
  // The SSRC is dropped: the rate is taken as the total for the whole encoder, and
  // OnNetworkChanged does the split over layers itself.
  void OnSsrcNetworkChanged(uint32_t /* ssrc */,
                            uint32_t bitrate_bps,
                            uint8_t fraction_lost,
                            int64_t rtt) override {
    owner_->OnNetworkChanged(bitrate_bps, fraction_lost, rtt);
  }

 private:
  ViEEncoder* const owner_;
};

// Members are built in declaration order, which matters here: vpm_ before the QmCallback that
// wraps it, and both before vcm_, which is given that callback. The pacer, allocator, controller
// and process thread are not owned and must stay valid while the encoder uses them; each may be
// null, and the calls to it are then skipped.
ViEEncoder::ViEEncoder(int32_t channel_id,
                       uint32_t number_of_cores,
                       ProcessThread* module_process_thread,
                       PacedSender* pacer,
                       BitrateDistributor* bitrate_allocator,
                       SendBitrateController* bitrate_controller,
                       bool disable_default_encoder)
    : channel_id_(channel_id),
      number_of_cores_(number_of_cores),
      disable_default_encoder_(disable_default_encoder),
      vpm_(VideoProcessingModule::Create()),
      qm_callback_(new QmCallback(vpm_.get())),
      vcm_(VideoCodingModule::Create(Clock::GetRealTimeClock(),
                                     this,
                                     qm_callback_.get())),
      callback_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      data_cs_(CriticalSectionWrapper::CreateCriticalSection()),
      bitrate_observer_(new BitrateObserver(this)),
      pacer_(pacer),
      bitrate_allocator_(bitrate_allocator),
      bitrate_controller_(bitrate_controller),
      time_of_last_incoming_frame_ms_(0),
      send_padding_(false),
      min_transmit_bitrate_kbps_(0),
      last_observed_bitrate_bps_(0),
      network_is_transmitting_(true),
      encoder_paused_(false),
      encoder_paused_and_dropped_frame_(false),
      fec_enabled_(false),
      nack_enabled_(false),
      codec_observer_(nullptr),
      module_process_thread_(module_process_thread),
      has_received_sli_(false),
      picture_id_sli_(0),
      has_received_rpsi_(false),
      picture_id_rpsi_(0),
      video_suspended_(false),
      pre_encode_callback_(nullptr),
      start_ms_(Clock::GetRealTimeClock()->TimeInMilliseconds()),
      send_statistics_proxy_(nullptr),
      frames_normal_(0),
      frames_paused_(0),
      frames_inactive_(0),
      last_log_time_ms_(0) {
  LOG(LS_INFO) << "webrtc::ViEEncoder::ViEEncoder" << ": " << " this=" << this;
}

ViEEncoder::~ViEEncoder() {
  LOG(LS_INFO) << "webrtc::ViEEncoder::~ViEEncoder" << ": " << " this=" << this;
  // Reads the frame counts out of vcm_, so it has to run before the reset. The reset in turn comes
  // before member destruction, which would otherwise take the locks and observers away while vcm_
  // still exists.
  UpdateHistograms();
  // The coding module calls back into this object; it goes first.
  vcm_.reset();
}

void ViEEncoder::UpdateHistograms() {
  const int64_t elapsed_ms =
      Clock::GetRealTimeClock()->TimeInMilliseconds() - start_ms_;
  if (elapsed_ms < kMinRunTimeForHistogramsMs)
    return;
  FrameCounts counts;
  vcm_->SentFrameCounts(&counts);
  const int total = counts.key_frames + counts.delta_frames;
  if (total > 0) {
    // Key frames per thousand frames, rounded to nearest by adding half the divisor. With 2 key
    // and 298 delta frames this is (2000 + 150) / 300 = 7, where plain division would give 6. The
    // total is known to be above zero here.
    metrics::AddHistogramSample(
        metrics::GetCountsHistogram("WebRTC.Video.KeyFramesSentInPermille", 0,
                                    1000, 50),
        "WebRTC.Video.KeyFramesSentInPermille",
        (counts.key_frames * 1000 + total / 2) / total);
  }
}

// Prepares both modules and must succeed before frames are delivered: without the payload sink,
// encoded frames would not come back to SendData. A false return can leave the earlier steps
// applied.
bool ViEEncoder::Init() {
  vpm_->EnableTemporalDecimation(true);
  vpm_->EnableContentAnalysis(false);
  vpm_->SetInputFrameResampleMode(kFastRescaling);

  // With the default encoder disabled, vcm_ gets no send codec here, and one has to come from
  // SetEncoder.
  if (!disable_default_encoder_) {
    VideoCodecSettings video_codec;
    if (VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &video_codec) !=
        VCM_OK) {
      return false;
    }
    {
      CriticalSectionScoped cs(data_cs_.get());
      // More than one stream means simulcast, which may need padding to reach its upper layers.
      // SetEncoder and DeRegisterExternalEncoder recompute this whenever they change the codec.
      send_padding_ = video_codec.numberOfSimulcastStreams > 1;
    }
    if (vcm_->SetSendCodec(
            &video_codec, number_of_cores_,
            static_cast<uint32_t>(
                SimulcastPayloadRouter::DefaultMaxPayloadLength())) != 0) {
      return false;
    }
  }
  if (vcm_->SetPayloadSink(this) != 0)
    return false;
  if (vcm_->SetSendStatsCallback(this) != 0)
    return false;
  return true;
}

void ViEEncoder::AttachSendPath(
    const rtc::scoped_refptr<SimulcastPayloadRouter>& send_payload_router,
    VCMProtectionCallback* protection_callback) {
  // The router and the protection callback are set before vcm_ is registered, because registration
  // lets the process thread start running the module.
  send_payload_router_ = send_payload_router;
  vcm_->SetProtectionCallback(protection_callback);
  if (module_process_thread_)
    module_process_thread_->RegisterModule(vcm_.get());
}

// Undoes the outside registrations. It must run before the encoder is destroyed: the allocator and
// the process thread were given plain pointers to members, and the destructor does not withdraw
// them.
void ViEEncoder::DetachSendPath() {
  if (bitrate_allocator_)
    bitrate_allocator_->RemoveObserver(bitrate_observer_.get());
  // The lowest SSRC is the key under which SetEncoder addresses the bitrate controller. A separate
  // flag marks an empty map, since 0 alone could not be told from a real value. Copying it out
  // lets the controller be called without the lock.
  uint32_t lowest_ssrc = 0;
  bool have_ssrc = false;
  {
    CriticalSectionScoped cs(data_cs_.get());
    if (!ssrc_streams_.empty()) {
      lowest_ssrc = ssrc_streams_.begin()->first;
      have_ssrc = true;
    }
  }
  if (bitrate_controller_ && have_ssrc)
    bitrate_controller_->DeactivateSsrc(lowest_ssrc);
  if (module_process_thread_) {
    module_process_thread_->DeRegisterModule(vcm_.get());
    module_process_thread_->DeRegisterModule(vpm_.get());
  }
}

// Applies a codec in a fixed order: processing target, allocator, vcm_, then bitrate controller.
// The allocator comes before vcm_ because it supplies the start bitrate the codec is set with.
// Codec bitrates are in kbps, while the allocator and controller take bps, hence the factors of
// 1000.
int32_t ViEEncoder::SetEncoder(const VideoCodecSettings& video_codec) {
  LOG(LS_INFO) << "webrtc::ViEEncoder::SetEncoder" << ": "
               << " codec, type=" << video_codec.codecType
               << ", width=" << video_codec.width
               << ",height=" << video_codec.height
               << ",maxfps=" << static_cast<int>(video_codec.maxFramerate)
               << ",this=" << this;
  if (vpm_->SetTargetResolution(video_codec.width, video_codec.height,
                                video_codec.maxFramerate) != VPM_OK) {
    return -1;
  }

  // Stays 0 while SetSsrcs has not filled the map. Otherwise it is the numerically lowest SSRC,
  // which need not belong to layer 0.
  uint32_t key_ssrc = 0;
  {
    CriticalSectionScoped cs(data_cs_.get());
    send_padding_ = video_codec.numberOfSimulcastStreams > 1;
    if (!ssrc_streams_.empty())
      key_ssrc = ssrc_streams_.begin()->first;
  }

  int start_bitrate_bps = 0;
  int allocated_bitrate_bps = 0;
  if (bitrate_allocator_) {
    allocated_bitrate_bps = bitrate_allocator_->AddObserver(
        bitrate_observer_.get(), key_ssrc, video_codec.startBitrate * 1000,
        video_codec.minBitrate * 1000, video_codec.maxBitrate * 1000,
        &start_bitrate_bps);
  } else {
    start_bitrate_bps = static_cast<int>(video_codec.startBitrate * 1000);
  }

  VideoCodecSettings modified = video_codec;
  // Back to kbps, rounding down: an allocated start of 300999 bps becomes 300.
  modified.startBitrate = static_cast<unsigned int>(start_bitrate_bps / 1000);

  // Compared after the start bitrate is replaced, so a repeated call that changes nothing does not
  // set the encoder up again.
  if (modified != vcm_->GetSendCodec()) {
    const size_t max_data_payload_length =
        send_payload_router_ ? send_payload_router_->MaxPayloadLength()
                             : SimulcastPayloadRouter::DefaultMaxPayloadLength();
    if (vcm_->SetSendCodec(&modified, number_of_cores_,
                           static_cast<uint32_t>(max_data_payload_length)) !=
        VCM_OK) {
      return -1;
    }
  }

  // A start bitrate of 0 means the caller has no rate to propose, so the controller keeps its
  // current start, minimum and maximum.
  if (video_codec.startBitrate == 0)
    return 0;

  if (bitrate_controller_) {
    if (allocated_bitrate_bps > 0) {
      uint32_t current_bitrate_bps = 0;
      bitrate_controller_->AvailableBandwidth(key_ssrc, &current_bitrate_bps);
      // Taking the larger value keeps a codec change from pulling down an estimate that has
      // already grown. With 800000 bps available and 300000 allocated, the start is 800000.
      bitrate_controller_->SetStartBitrate(
          key_ssrc, std::max(static_cast<int>(current_bitrate_bps),
                             allocated_bitrate_bps));
    }
    bitrate_controller_->SetMinMaxBitrate(key_ssrc,
                                          video_codec.minBitrate * 1000,
                                          video_codec.maxBitrate * 1000);
  }
  return 0;
}

int32_t ViEEncoder::GetEncoder(VideoCodecSettings* video_codec) {
  *video_codec = vcm_->GetSendCodec();
  return 0;
}

int32_t ViEEncoder::RegisterExternalEncoder(VideoEncoder* encoder,
                                            uint8_t pl_type,
                                            bool internal_source) {
  // Null is refused because a null encoder passed to vcm_ is how DeRegisterExternalEncoder removes
  // one.
  if (encoder == nullptr)
    return -1;
  if (vcm_->RegisterExternalEncoder(encoder, pl_type, internal_source) !=
      VCM_OK) {
    return -1;
  }
  return 0;
}

int32_t ViEEncoder::DeRegisterExternalEncoder(uint8_t pl_type) {
  // The codec is read before the external encoder is removed, so that its settings are still at
  // hand for setting up the internal encoder afterwards.
  VideoCodecSettings current_send_codec;
  if (vcm_->SendCodec(&current_send_codec) == VCM_OK) {
    if (current_send_codec.startBitrate == 0) {
      uint32_t current_bitrate_bps = 0;
      if (vcm_->SendBitrate(&current_bitrate_bps) != 0) {
        LOG(LS_WARNING) << "Failed to get the current encoder target bitrate.";
      }
      // Rounds to the nearest kbps, so 250600 bps gives 251. If the bitrate could not be read it
      // is still 0, and 500 / 1000 leaves the start bitrate at 0.
      current_send_codec.startBitrate = (current_bitrate_bps + 500) / 1000;
    }
  }

  if (vcm_->RegisterExternalEncoder(nullptr, pl_type, false) != VCM_OK)
    return -1;

  if (disable_default_encoder_)
    return 0;

  // An internal encoder needs setting up just when the removed one was in use; removing another
  // payload type leaves the running codec alone.
  if (current_send_codec.plType == pl_type) {
    {
      CriticalSectionScoped cs(data_cs_.get());
      send_padding_ = current_send_codec.numberOfSimulcastStreams > 1;
    }
    // Options meant for the external encoder must not reach the internal one that takes its place.
    current_send_codec.extra_options = nullptr;
    const size_t max_data_payload_length =
        send_payload_router_ ? send_payload_router_->MaxPayloadLength()
                             : SimulcastPayloadRouter::DefaultMaxPayloadLength();
    if (vcm_->SetSendCodec(&current_send_codec, number_of_cores_,
                           static_cast<uint32_t>(max_data_payload_length)) !=
        VCM_OK) {
      // Finding no internal encoder is not treated as an error: the removal itself worked, so the
      // method still returns 0.
      LOG(LS_INFO) << "De-registered the currently used external encoder ("
                   << static_cast<int>(pl_type) << ") and therefore tried to "
                   << "register the corresponding internal encoder, but none "
                   << "was supported.";
    }
  }
  return 0;
}

int32_t ViEEncoder::UpdateProtectionMethod(bool nack, bool fec) {
  if (fec_enabled_ == fec && nack_enabled_ == nack)
    return 0;
  fec_enabled_ = fec;
  nack_enabled_ = nack;

  // NACK together with FEC is a mode of its own in vcm_, not the sum of the two single modes. For
  // any other combination the combined mode is switched off and each single mode follows its flag.
  if (fec_enabled_ && nack_enabled_) {
    vcm_->SetProtection(kProtectionNackFEC, true);
  } else {
    vcm_->SetProtection(kProtectionFEC, fec_enabled_);
    vcm_->SetProtection(kProtectionNackSender, nack_enabled_);
    vcm_->SetProtection(kProtectionNackFEC, false);
  }

  if (!fec_enabled_ && !nack_enabled_)
    return 0;

  // With protection on, the codec is set again with the router's current payload limit. The start
  // bitrate is replaced by the present target so that the encoder resumes at the running rate and
  // not at the one it was first configured with.
  VideoCodecSettings codec;
  if (vcm_->SendCodec(&codec) != 0)
    return 0;
  uint32_t current_bitrate_bps = 0;
  if (vcm_->SendBitrate(&current_bitrate_bps) != 0) {
    LOG(LS_WARNING) << "webrtc::ViEEncoder::UpdateProtectionMethod" << ": "
                    << "Failed to get the current encoder target bitrate.";
    current_bitrate_bps = 0;
  }
  codec.startBitrate = (current_bitrate_bps + 500) / 1000;
  const size_t max_data_payload_length =
      send_payload_router_ ? send_payload_router_->MaxPayloadLength()
                           : SimulcastPayloadRouter::DefaultMaxPayloadLength();
  if (vcm_->SetSendCodec(&codec, number_of_cores_,
                         static_cast<uint32_t>(max_data_payload_length)) != 0) {
    return -1;
  }
  return 0;
}

// Stops new input only: DeliverFrame tests the flag under the same lock, while SendData does not
// look at it, so frames already being encoded still go out.
void ViEEncoder::Pause() {
  LOG(LS_INFO) << this << ": " << "webrtc::ViEEncoder::Pause" << ": ";
  CriticalSectionScoped cs(data_cs_.get());
  encoder_paused_ = true;
}

void ViEEncoder::Restart() {
  LOG(LS_INFO) << this << ": " << "webrtc::ViEEncoder::Restart" << ": ";
  CriticalSectionScoped cs(data_cs_.get());
  encoder_paused_ = false;
}

void ViEEncoder::SetNetworkTransmissionState(bool is_transmitting) {
  {
    CriticalSectionScoped cs(data_cs_.get());
    // Kept apart from encoder_paused_, so the network coming back does not undo an explicit Pause,
    // and Restart does not override a dead network.
    network_is_transmitting_ = is_transmitting;
  }
  if (pacer_) {
    if (is_transmitting)
      pacer_->Resume();
    else
      pacer_->Pause();
  }
}

void ViEEncoder::SetMinTransmitBitrate(int min_transmit_bitrate_kbps) {
  CriticalSectionScoped cs(data_cs_.get());
  min_transmit_bitrate_kbps_ = min_transmit_bitrate_kbps;
}

void ViEEncoder::SuspendBelowMinBitrate() {
  vcm_->SuspendBelowMinBitrate();
  // The allocator must be allowed to go below the stream's minimum; if it held the rate there,
  // vcm_ would not see a rate low enough to suspend on.
  if (bitrate_allocator_)
    bitrate_allocator_->EnforceMinBitrate(false);
}

// Maps each SSRC to its position in the list, which is the stream index later given to
// RequestIntraFrame. For {30, 10, 20} the map holds 10 to 1, 20 to 2 and 30 to 0, and its first
// entry is 10, not layer 0. A duplicate keeps its last position. The old key-frame request times
// are dropped along with the old SSRCs.
bool ViEEncoder::SetSsrcs(const std::vector<uint32_t>& ssrcs) {
  VideoCodecSettings codec;
  if (vcm_->SendCodec(&codec) != 0)
    return false;
  if (codec.numberOfSimulcastStreams > 0 &&
      ssrcs.size() != codec.numberOfSimulcastStreams) {
    return false;
  }
  CriticalSectionScoped cs(data_cs_.get());
  ssrc_streams_.clear();
  time_last_intra_request_ms_.clear();
  int idx = 0;
  for (uint32_t ssrc : ssrcs)
    ssrc_streams_[ssrc] = idx++;
  return true;
}

int32_t ViEEncoder::SendKeyFrame() {
  return vcm_->RequestIntraFrame(0);
}

int32_t ViEEncoder::RegisterCodecObserver(ViEEncoderObserver* observer) {
  CriticalSectionScoped cs(callback_cs_.get());
  // Replacing an observer takes two calls, first with null to clear it. Null is accepted at any
  // time.
  if (observer && codec_observer_) {
    LOG(LS_ERROR) << "webrtc::ViEEncoder::RegisterCodecObserver" << ": "
                  << "Observer already set.";
    return -1;
  }
  codec_observer_ = observer;
  return 0;
}

void ViEEncoder::RegisterPreEncodeCallback(
    I420FrameCallback* pre_encode_callback) {
  // The lock is also held while the callback runs in DeliverFrame, so once a call with null
  // returns, the old callback is no longer in use and can be destroyed.
  CriticalSectionScoped cs(callback_cs_.get());
  pre_encode_callback_ = pre_encode_callback;
}

void ViEEncoder::RegisterPostEncodeImageCallback(
    EncodedImageCallback* post_encode_callback) {
  vcm_->SetPostEncodeObserver(post_encode_callback);
}

void ViEEncoder::RegisterSendStatisticsProxy(
    SendStatisticsProxy* send_statistics_proxy) {
  CriticalSectionScoped cs(callback_cs_.get());
  send_statistics_proxy_ = send_statistics_proxy;
}

// Called with data_cs_ held, as it reads state guarded by it. The queue limit is exclusive: an
// expected 2000 ms still encodes, 2001 ms does not.
bool ViEEncoder::EncoderPaused() const {
  // The pacer's queue is the send side's congestion signal: frames encoded
  // now would only wait behind it.
  if (encoder_paused_)
    return true;
  if (pacer_ && pacer_->ExpectedQueueTimeMs() > kMaxPacerQueueMs)
    return true;
  return !network_is_transmitting_;
}

// The flag reduces a run of dropped frames to one start event; the next frame let through produces
// the matching end event through TraceFrameDropEnd.
void ViEEncoder::TraceFrameDropStart() {
  if (!encoder_paused_and_dropped_frame_)
    TRACE_EVENT_INSTANT0("webrtc", "EncoderPaused");
  encoder_paused_and_dropped_frame_ = true;
}

void ViEEncoder::TraceFrameDropEnd() {
  if (encoder_paused_and_dropped_frame_)
    TRACE_EVENT_INSTANT0("webrtc", "EncoderPausedEnd");
  encoder_paused_and_dropped_frame_ = false;
}

void ViEEncoder::GetFrameCounters(int* normal, int* paused,
                                  int* inactive) const {
  CriticalSectionScoped cs(data_cs_.get());
  *normal = frames_normal_;
  *paused = frames_paused_;
  *inactive = frames_inactive_;
}

void ViEEncoder::DeliverFrame(VideoFrame video_frame) {
  // Tested before the arrival time is stored, so frames that meet an inactive router do not count
  // as activity and do not keep padding going.
  if (!send_payload_router_ || !send_payload_router_->active()) {
    CriticalSectionScoped cs(data_cs_.get());
    ++frames_inactive_;
    return;
  }
  {
    CriticalSectionScoped cs(data_cs_.get());
    // Set before the pause test: a paused encoder that still receives frames counts as active, and
    // GetPaddingNeededBps may go on padding for it.
    time_of_last_incoming_frame_ms_ = TickTime::MillisecondTimestamp();
    if (EncoderPaused()) {
      TraceFrameDropStart();
      ++frames_paused_;
      return;
    }
    TraceFrameDropEnd();
  }

  TRACE_EVENT_INSTANT1("webrtc", "Encode", "render_time",
                       video_frame.render_time_ms());

  VideoFrame* decimated_frame = nullptr;
  // Frames with a native handle keep their pixels outside ordinary memory, so the processing
  // module is skipped. decimated_frame then stays null, which below means that the input frame is
  // used as it is.
  if (video_frame.native_handle() == nullptr) {
    const int32_t ret = vpm_->PreprocessFrame(video_frame, &decimated_frame);
    if (ret == VPM_DROP_FRAME)
      return;
    if (ret != VPM_OK) {
      LOG(LS_WARNING) << this << ": " << "webrtc::ViEEncoder::DeliverFrame"
                      << ": " << "PreprocessFrame return " << ret;
      return;
    }
  }

  // Declared outside the block because frame_to_encode may refer to it until AddFrame has
  // returned.
  VideoFrame copied_frame;
  {
    CriticalSectionScoped cs(callback_cs_.get());
    if (pre_encode_callback_) {
      // The callback gets a writable frame. Copying gives it one of its own, so its changes reach
      // the encoder but not the pixels the capture side may share.
      if (decimated_frame == nullptr) {
        copied_frame.CopyFrame(video_frame);
        decimated_frame = &copied_frame;
      }
      pre_encode_callback_->FrameCallback(decimated_frame);
    }
  }
  const VideoFrame& frame_to_encode =
      decimated_frame ? *decimated_frame : video_frame;

  if (vcm_->SendCodec() != kVideoCodecVP8) {
    int32_t normal = 0, paused = 0, inactive = 0;
    bool log = false;
    uint32_t elapsed = 0;
    {
      CriticalSectionScoped cs(data_cs_.get());
      ++frames_normal_;
      const uint32_t now = rtc::Time();
      // Unsigned subtraction survives the clock's wrap: a last time of 4294966296 and a present
      // time of 2500 give 3500.
      elapsed = now - last_log_time_ms_;
      if (elapsed > kStatsLogIntervalMs) {
        log = true;
        normal = frames_normal_;
        paused = frames_paused_;
        inactive = frames_inactive_;
        // Copied and cleared under one lock, so no frame is lost or counted twice between periods.
        // GetFrameCounters therefore shows counts since the last clearing, not totals.
        frames_normal_ = frames_paused_ = frames_inactive_ = 0;
        last_log_time_ms_ = now;
      }
    }
    if (log) {
      // Dividing by 3 turns counts over the three-second interval into frames per second, so 90
      // frames read as 30.
      LOG(LS_VERBOSE) << this << ": " << "webrtc::ViEEncoder::DeliverFrame"
                      << ": " << "fps normal: " << normal / 3
                      << " paused: " << paused / 3
                      << " noactive: " << inactive / 3 << " for last "
                      << elapsed;
    }
    vcm_->AddFrame(frame_to_encode, nullptr, nullptr);
    return;
  }

  CodecFrameInfo codec_specific_info;
  memset(&codec_specific_info, 0, sizeof(codec_specific_info));
  codec_specific_info.codecType = kVideoCodecVP8;
  {
    CriticalSectionScoped cs(data_cs_.get());
    codec_specific_info.codecSpecific.VP8.has_received_rpsi =
        has_received_rpsi_;
    codec_specific_info.codecSpecific.VP8.has_received_sli = has_received_sli_;
    codec_specific_info.codecSpecific.VP8.picture_id_rpsi = picture_id_rpsi_;
    codec_specific_info.codecSpecific.VP8.picture_id_sli = picture_id_sli_;
    // Clearing the flags hands each report to one frame only. The picture ids may stay, as they
    // count just when their flag is set.
    has_received_sli_ = false;
    has_received_rpsi_ = false;
  }
  vcm_->AddFrame(frame_to_encode, vpm_->ContentMetrics(), &codec_specific_info);
}

// Works in steps: find a target to pad up to, cancel it where padding is not wanted, raise it to
// the configured minimum, then cap it. State is copied under data_cs_ and the lock released before
// vcm_ is asked for the codec.
int ViEEncoder::GetPaddingNeededBps(int bitrate_bps) const {
  int64_t time_of_last_incoming_frame_ms;
  int min_transmit_bitrate_bps;
  {
    CriticalSectionScoped cs(data_cs_.get());
    const bool send_padding =
        send_padding_ || video_suspended_ || min_transmit_bitrate_kbps_ > 0;
    if (!send_padding)
      return 0;
    time_of_last_incoming_frame_ms = time_of_last_incoming_frame_ms_;
    min_transmit_bitrate_bps = 1000 * min_transmit_bitrate_kbps_;
  }

  VideoCodecSettings send_codec;
  if (vcm_->SendCodec(&send_codec) != 0)
    return 0;
  const std::vector<uint32_t> stream_bitrates = SplitStreamBitrates(
      static_cast<uint32_t>(bitrate_bps), send_codec.simulcastStream,
      send_codec.numberOfSimulcastStreams);
  const bool video_is_suspended = vcm_->IsSuspended();

  // Simulcast pads up to the lowest bitrate at which the highest layer is
  // sent; a single stream only pads while suspended.
  int pad_up_to_bitrate_bps = 0;
  if (send_codec.numberOfSimulcastStreams == 0) {
    pad_up_to_bitrate_bps = static_cast<int>(send_codec.minBitrate * 1000);
  } else {
    const int n = send_codec.numberOfSimulcastStreams;
    pad_up_to_bitrate_bps =
        static_cast<int>(send_codec.simulcastStream[n - 1].minBitrate * 1000);
    // Adds what the lower layers receive to the top layer's minimum. With 1000000 bps, lower
    // maxima of 200 and 500 kbps and a top minimum of 600 kbps, the sum is 600000 + 200000 +
    // 500000 = 1300000, which the final cap brings down to 1000000.
    for (int i = 0; i < n - 1; ++i)
      pad_up_to_bitrate_bps += static_cast<int>(stream_bitrates[i]);
  }

  if (!video_is_suspended && send_codec.numberOfSimulcastStreams <= 1)
    pad_up_to_bitrate_bps = 0;

  const int64_t now_ms = TickTime::MillisecondTimestamp();
  if (now_ms - time_of_last_incoming_frame_ms > kStopPaddingThresholdMs)
    pad_up_to_bitrate_bps = 0;

  // Applied after the cancelling steps, so a configured minimum transmit bitrate holds even for a
  // quiet or single-stream sender. The last line keeps the result within the bitrate on offer.
  pad_up_to_bitrate_bps =
      std::max(pad_up_to_bitrate_bps, min_transmit_bitrate_bps);
  return std::min(pad_up_to_bitrate_bps, bitrate_bps);
}

void ViEEncoder::OnReceivedIntraFrameRequest(uint32_t ssrc) {
  TRACE_EVENT0("webrtc", "OnKeyFrameRequest");
  int idx = 0;
  {
    CriticalSectionScoped cs(data_cs_.get());
    auto stream_it = ssrc_streams_.find(ssrc);
    if (stream_it == ssrc_streams_.end()) {
      LOG(LS_WARNING) << "webrtc::ViEEncoder::OnReceivedIntraFrameRequest"
                      << ": " << "ssrc not found: " << ssrc << ", map size "
                      << ssrc_streams_.size();
      return;
    }
    auto time_it = time_last_intra_request_ms_.find(ssrc);
    if (time_it == time_last_intra_request_ms_.end())
      time_it = time_last_intra_request_ms_.insert({ssrc, 0}).first;
    const int64_t now = TickTime::MillisecondTimestamp();
    // A request answered at 1000 suppresses those up to 1299, and one at 1300 passes. Suppressed
    // requests do not move the stored time, so a steady flood still gets a key frame about every
    // 300 ms.
    if (time_it->second + kMinKeyFrameRequestIntervalMs > now)
      return;
    time_it->second = now;
    idx = stream_it->second;
  }
  vcm_->RequestIntraFrame(idx);
}

void ViEEncoder::OnReceivedSLI(uint32_t /* ssrc */, uint8_t picture_id) {
  CriticalSectionScoped cs(data_cs_.get());
  // A newer report overwrites one not yet used; the next frame on DeliverFrame's VP8 path picks it
  // up.
  picture_id_sli_ = picture_id;
  has_received_sli_ = true;
}

void ViEEncoder::OnReceivedRPSI(uint32_t /* ssrc */, uint64_t picture_id) {
  CriticalSectionScoped cs(data_cs_.get());
  picture_id_rpsi_ = picture_id;
  has_received_rpsi_ = true;
}

// Moves the stream index and the last request time to the new SSRC, so the layer keeps its place
// and its key-frame throttling. An unknown old SSRC changes nothing. The index is read before the
// erase, which invalidates the iterator.
void ViEEncoder::OnLocalSsrcChanged(uint32_t old_ssrc, uint32_t new_ssrc) {
  CriticalSectionScoped cs(data_cs_.get());
  auto it = ssrc_streams_.find(old_ssrc);
  if (it == ssrc_streams_.end())
    return;
  const int idx = it->second;
  ssrc_streams_.erase(it);
  ssrc_streams_[new_ssrc] = idx;

  int64_t last_request_ms = 0;
  auto time_it = time_last_intra_request_ms_.find(old_ssrc);
  if (time_it != time_last_intra_request_ms_.end()) {
    last_request_ms = time_it->second;
    time_last_intra_request_ms_.erase(time_it);
  }
  time_last_intra_request_ms_[new_ssrc] = last_request_ms;
}

// Fills the streams in order, each up to its maximum. With maxima of 200, 500 and 1500 kbps,
// 1000000 bps becomes 200000, 500000 and 300000; from 3000000 bps, 800000 stay unassigned. Streams
// that get nothing still have a 0 entry, so callers can index the result by stream.
std::vector<uint32_t> ViEEncoder::SplitStreamBitrates(
    uint32_t total_bitrate_bps,
    const SimulcastStream* streams,
    size_t number_of_streams) {
  std::vector<uint32_t> bitrates;
  if (number_of_streams == 0) {
    bitrates.push_back(total_bitrate_bps);
    return bitrates;
  }
  uint32_t remaining = total_bitrate_bps;
  for (size_t i = 0; i < number_of_streams; ++i) {
    const uint32_t max_bps = streams[i].maxBitrate * 1000;
    const uint32_t share = std::min(max_bps, remaining);
    bitrates.push_back(share);
    remaining -= share;
  }
  return bitrates;
}

void ViEEncoder::OnNetworkChanged(uint32_t bitrate_bps,
                                  uint8_t fraction_lost,
                                  int64_t round_trip_time_ms) {
  LOG(LS_VERBOSE) << "webrtc::ViEEncoder::OnNetworkChanged" << ": "
                  << "OnNetworkChanged, bitrate " << bitrate_bps
                  << " packet loss " << static_cast<int>(fraction_lost)
                  << " rtt " << round_trip_time_ms << ",this = " << this;
  // Must come before IsSuspended, since the new rate is what may suspend or resume the video.
  vcm_->SetSendConditions(bitrate_bps, fraction_lost, round_trip_time_ms);
  const bool video_is_suspended = vcm_->IsSuspended();

  VideoCodecSettings send_codec;
  if (vcm_->SendCodec(&send_codec) != 0)
    return;
  const std::vector<uint32_t> stream_bitrates = SplitStreamBitrates(
      bitrate_bps, send_codec.simulcastStream,
      send_codec.numberOfSimulcastStreams);
  if (send_payload_router_)
    send_payload_router_->SetTargetSendBitrates(stream_bitrates);

  {
    CriticalSectionScoped cs(data_cs_.get());
    last_observed_bitrate_bps_ = bitrate_bps;
    // The observer hears of changes only, not of each estimate. It is called after data_cs_ is
    // released.
    if (video_suspended_ == video_is_suspended)
      return;
    video_suspended_ = video_is_suspended;
  }
  CriticalSectionScoped cs(callback_cs_.get());
  if (codec_observer_) {
    LOG(LS_INFO) << "Video suspended " << video_is_suspended
                 << " for channel " << channel_id_;
    codec_observer_->SuspendChange(channel_id_, video_is_suspended);
  }
}

int32_t ViEEncoder::SendData(uint8_t payload_type,
                             const EncodedImage& encoded_image,
                             const RTPFragmentationHeader& fragmentation_header,
                             const RtpVideoHeader* rtp_video_hdr) {
  {
    CriticalSectionScoped cs(data_cs_.get());
    // Encoded output counts as activity too, which covers encoders with an internal source whose
    // frames do not pass through DeliverFrame.
    time_of_last_incoming_frame_ms_ = TickTime::MillisecondTimestamp();
  }
  {
    CriticalSectionScoped cs(callback_cs_.get());
    // Statistics are taken before routing, so a frame the router then refuses is included.
    if (send_statistics_proxy_)
      send_statistics_proxy_->OnSendEncodedImage(encoded_image, rtp_video_hdr);
  }
  if (!send_payload_router_)
    return -1;
  return send_payload_router_->RoutePayload(
             ToPacketFrameType(encoded_image._frameType), payload_type,
             encoded_image._timeStamp, encoded_image.capture_time_ms_,
             encoded_image._buffer, encoded_image._length,
             &fragmentation_header, rtp_video_hdr)
             ? 0
             : -1;
}

int32_t ViEEncoder::SendStatistics(uint32_t bit_rate, uint32_t frame_rate) {
  CriticalSectionScoped cs(callback_cs_.get());
  // The observer takes the frame rate before the bitrate, the reverse of this method's parameters.
  if (codec_observer_)
    codec_observer_->OutgoingRate(channel_id_, frame_rate, bit_rate);
  return 0;
}

// Reached from vcm_, which was given this object as its rate observer on creation; without a
// registered proxy the rates are dropped.
void ViEEncoder::OnRatesChanged(int bitrate_bps, int framerate) {
  CriticalSectionScoped cs(callback_cs_.get());
  if (send_statistics_proxy_)
    send_statistics_proxy_->OnRatesChanged(bitrate_bps, framerate);
}

}  // namespace webrtc
