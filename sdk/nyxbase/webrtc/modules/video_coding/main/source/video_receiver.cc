/*
 * Moves RTP payloads into the jitter buffer behind receiver_ and takes frames out again for the
 * decoder that the codec database picks by payload type. OnRtpPayload inserts; Decode waits for a
 * frame, adjusts timing_ and calls DecodeFrame. Trouble in decoding only sets
 * schedule_key_request_, which Process later turns into a request through the registered callback.
 * The decoder, the codec database and the key request mode are used under the receive lock, the
 * callbacks and the request state under the process lock. Decoding takes the process lock while
 * holding the receive lock, so code holding the process lock must not take the receive lock.
 */
#include "webrtc/modules/video_coding/main/source/video_receiver.h"

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/modules/video_coding/main/interface/video_coding_results.h"
#include "webrtc/modules/video_coding/main/source/coded_frame.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace vcm {

// receiver_ and decoded_frame_callback_ are handed the address of timing_, so timing_ has to stay
// declared before them. A last_key_request_ms_ of -1 makes the first request due at once, and a
// max_nack_list_size_ of 0 keeps NACK requests off until SetNackLimits supplies a size.
VideoReceiver::VideoReceiver(Clock* clock, EventFactory* event_factory)
    : clock_(clock),
      process_crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      receive_crit_sect_(CriticalSectionWrapper::CreateCriticalSection()),
      timing_(clock_),
      receiver_(&timing_, clock_, event_factory),
      decoded_frame_callback_(&timing_, clock_),
      frame_request_callback_(nullptr),
      receive_stats_callback_(nullptr),
      decoder_timing_callback_(nullptr),
      nack_callback_(nullptr),
      render_buffer_callback_(nullptr),
      decoder_(nullptr),
      key_request_mode_(kKeyOnError),
      schedule_key_request_(false),
      last_key_request_ms_(-1),
      max_nack_list_size_(0),
      pre_decode_image_callback_(nullptr),
      decode_after_callback_(true),
      codec_data_base_(nullptr),
      receive_stats_timer_(1000, clock_),
      retransmission_timer_(10, clock_),
      key_request_timer_(kKeyRequestPeriodMs, clock_) {}

VideoReceiver::~VideoReceiver() {}

// Runs whichever of the three timers has expired; each is checked on its own, so one call may do
// all three jobs. The statistics do not affect the result. A failed key frame request does, and
// the first failure is the one reported.
int32_t VideoReceiver::Process() {
  int32_t return_value = VCM_OK;

  if (receive_stats_timer_.TimeUntilProcess() == 0) {
    receive_stats_timer_.Processed();
    // Held across the callbacks, so none of them can be replaced while it is being called.
    CriticalSectionScoped cs(process_crit_sect_.get());
    if (receive_stats_callback_) {
      uint32_t bit_rate = 0, frame_rate = 0;
      receiver_.IncomingRates(&bit_rate, &frame_rate);
      receive_stats_callback_->OnReceiveRates(bit_rate, frame_rate);
    }
    if (decoder_timing_callback_) {
      int decode_ms, max_decode_ms, current_delay_ms, target_delay_ms,
          jitter_buffer_ms, min_playout_delay_ms, render_delay_ms;
      timing_.TimingSnapshot(&decode_ms, &max_decode_ms, &current_delay_ms,
                             &target_delay_ms, &jitter_buffer_ms,
                             &min_playout_delay_ms, &render_delay_ms);
      decoder_timing_callback_->OnTimingReport(
          decode_ms, max_decode_ms, current_delay_ms, target_delay_ms,
          jitter_buffer_ms, min_playout_delay_ms, render_delay_ms);
    }
    if (render_buffer_callback_)
      render_buffer_callback_->RenderSpanMs(receiver_.RenderSpanMs());
  }

  // A request that fails leaves schedule_key_request_ set, so it is tried again when this timer
  // next expires.
  if (key_request_timer_.TimeUntilProcess() == 0) {
    key_request_timer_.Processed();
    bool request_key_frame = false;
    {
      // Only the decision is made under this scope. RequestKeyFrame takes the lock itself and
      // checks the callback again, since it may have been removed in between.
      CriticalSectionScoped cs(process_crit_sect_.get());
      request_key_frame = schedule_key_request_ && frame_request_callback_;
    }
    if (request_key_frame)
      return_value = RequestKeyFrame();
  }

  if (retransmission_timer_.TimeUntilProcess() == 0) {
    retransmission_timer_.Processed();
    bool callback_registered = false;
    size_t length;
    {
      // Copied out so that the NACK list is built with the process lock released.
      CriticalSectionScoped cs(process_crit_sect_.get());
      callback_registered = nack_callback_ != nullptr;
      length = max_nack_list_size_;
    }
    // The length serves only as a switch here; the limit itself is passed to receiver_ in
    // SetNackLimits.
    if (callback_registered && length > 0) {
      bool request_key_frame = false;
      std::vector<uint16_t> nack_list = receiver_.NackList(&request_key_frame);
      int32_t ret = VCM_OK;
      // The list asks every 10 ms for as long as it waits for a key frame;
      // one request a period is enough for the key frame to come, and
      // repeats one that was lost.
      if (request_key_frame && KeyRequestDue()) {
        ret = RequestKeyFrame();
        if (ret != VCM_OK && return_value == VCM_OK)
          return_value = ret;
      }
      // A key frame request that failed in this round holds the list back. One that was merely not
      // due leaves ret at VCM_OK, so the list still goes out.
      if (ret == VCM_OK && !nack_list.empty()) {
        CriticalSectionScoped cs(process_crit_sect_.get());
        // Checked again because the lock was released while the list was built.
        if (nack_callback_) {
          nack_callback_->RequestRetransmission(
              nack_list.data(), static_cast<uint16_t>(nack_list.size()));
        }
      }
    }
  }
  return return_value;
}

// The retransmission timer counts only while NACK is on, which spares the process thread a wakeup
// every 10 ms otherwise. With 400 ms left for statistics, 120 for key requests and 7 for
// retransmission, the result is 7 with NACK and 120 without.
int64_t VideoReceiver::NextProcessDelayMs() {
  int64_t timeout = std::min(receive_stats_timer_.TimeUntilProcess(),
                             key_request_timer_.TimeUntilProcess());
  if (receiver_.NackMode() != kNoNack)
    timeout = std::min(timeout, retransmission_timer_.TimeUntilProcess());
  return timeout;
}

int32_t VideoReceiver::SetReceiveRtt(int64_t rtt) {
  receiver_.SetRoundTripTime(rtt);
  return 0;
}

// Applies the receiver's share of a protection method. The decode error mode is put back to
// kNoErrors on each call, whatever the method, so a mode set earlier through SetErrorMode does not
// survive; enabling kProtectionKeyOnLoss then switches to kWithErrors.
int32_t VideoReceiver::SetProtection(VCMProtectionMethodEnum method,
                                     bool enable) {
  // By default, do not decode with errors.
  receiver_.SetDecodeErrorMode(kNoErrors);
  switch (method) {
    case kProtectionNack:
    case kProtectionNackReceiver: {
      CriticalSectionScoped cs(receive_crit_sect_.get());
      if (enable)
        receiver_.SetNackMode(kNack, -1, -1);
      else
        receiver_.SetNackMode(kNoNack, -1, -1);
      break;
    }
    case kProtectionNackFEC: {
      CriticalSectionScoped cs(receive_crit_sect_.get());
      if (enable) {
        // NACK only while the round trip is short enough; FEC beyond.
        receiver_.SetNackMode(kNack, 20, -1);
        receiver_.SetDecodeErrorMode(kNoErrors);
      } else {
        receiver_.SetNackMode(kNoNack, -1, -1);
      }
      break;
    }
    case kProtectionKeyOnLoss: {
      CriticalSectionScoped cs(receive_crit_sect_.get());
      if (enable) {
        key_request_mode_ = kKeyOnLoss;
        receiver_.SetDecodeErrorMode(kWithErrors);
      } else if (key_request_mode_ == kKeyOnLoss) {
        key_request_mode_ = kKeyOnError;
      } else {
        // Disabling is refused unless this mode is the active one, so switching off one key
        // request mode cannot cancel another. kProtectionKeyOnKeyLoss below follows the same rule.
        return VCM_PARAMETER_ERROR;
      }
      break;
    }
    case kProtectionKeyOnKeyLoss: {
      CriticalSectionScoped cs(receive_crit_sect_.get());
      if (enable) {
        key_request_mode_ = kKeyOnKeyLoss;
      } else if (key_request_mode_ == kKeyOnKeyLoss) {
        key_request_mode_ = kKeyOnError;
      } else {
        return VCM_PARAMETER_ERROR;
      }
      break;
    }
    default:
      // The send side's methods.
      break;
  }
  return VCM_OK;
}

// Takes the receive lock, which Decode holds while it decodes, so the render callback does not
// change in the middle of a frame.
int32_t VideoReceiver::SetRenderCallback(VCMRenderCallback* receive_callback) {
  CriticalSectionScoped cs(receive_crit_sect_.get());
  decoded_frame_callback_.SetUserReceiveCallback(receive_callback);
  return VCM_OK;
}

int32_t VideoReceiver::SetReceiveStatsCallback(
    VCMReceiveStatsCallback* callback) {
  // Process calls the callbacks with this lock held. Once a setter called from another thread
  // returns, Process is no longer inside the previous callback; the setters below rely on the same
  // lock.
  CriticalSectionScoped cs(process_crit_sect_.get());
  receiver_.RegisterStatsCallback(callback);
  receive_stats_callback_ = callback;
  return VCM_OK;
}

int32_t VideoReceiver::SetDecoderTimingCallback(
    VCMDecoderTimingCallback* callback) {
  CriticalSectionScoped cs(process_crit_sect_.get());
  decoder_timing_callback_ = callback;
  return VCM_OK;
}

int32_t VideoReceiver::SetFrameRequestCallback(
    VCMFrameRequestCallback* callback) {
  CriticalSectionScoped cs(process_crit_sect_.get());
  frame_request_callback_ = callback;
  return VCM_OK;
}

int32_t VideoReceiver::SetNackRequestCallback(VCMNackRequestCallback* callback) {
  CriticalSectionScoped cs(process_crit_sect_.get());
  nack_callback_ = callback;
  return VCM_OK;
}

int32_t VideoReceiver::SetRenderBufferCallback(
    VCMRenderBufferCallback* callback) {
  CriticalSectionScoped cs(process_crit_sect_.get());
  render_buffer_callback_ = callback;
  return VCM_OK;
}

void VideoReceiver::WakeDecoderForShutdown() {
  receiver_.WakeDecoderForShutdown();
}

// Waits up to max_wait_time_ms for a frame, then shows it to the observer, decodes it and hands it
// back. VCM_FRAME_NOT_READY means that no frame came out of the wait, for example after
// WakeDecoderForShutdown.
int32_t VideoReceiver::Decode(uint16_t max_wait_time_ms) {
  int64_t next_render_time_ms;
  bool supports_render_scheduling;
  {
    // Released before the wait below; held through it, the lock would block codec changes and
    // decoder resets for as long as no frame arrives.
    CriticalSectionScoped cs(receive_crit_sect_.get());
    supports_render_scheduling = codec_data_base_.SupportsRenderTiming();
  }
  VCMCodedFrame* frame = receiver_.NextFrameToDecode(
      max_wait_time_ms, &next_render_time_ms, supports_render_scheduling);
  if (!frame)
    return VCM_FRAME_NOT_READY;

  // The codec may have changed during the wait, which is harmless because DecodeFrame looks the
  // decoder up anew for each frame.
  CriticalSectionScoped cs(receive_crit_sect_.get());
  timing_.AdjustCurrentDelay(frame->RenderTimeMs(),
                             clock_->TimeInMilliseconds());
  if (pre_decode_image_callback_) {
    // A separate EncodedImage, so the render time can be put into ntp_time_ms_ without touching
    // the frame that is decoded next.
    EncodedImage encoded_image(*frame);
    encoded_image.ntp_time_ms_ = frame->RenderTimeMs();
    pre_decode_image_callback_->OnEncodedImage(
        encoded_image, &frame->CodecSpecific(), &frame->FragmentationHeader());
  }
  int32_t ret = VCM_OK;
  // With decoding switched off the frame ends at the observer and the call still returns VCM_OK.
  if (decode_after_callback_)
    ret = DecodeFrame(*frame);
  // Reached whether decoding succeeded or not. A new early return between NextFrameToDecode and
  // this line would keep the frame from going back to receiver_.
  receiver_.ReturnFrame(frame);
  return ret;
}

int32_t VideoReceiver::RequestSli(uint64_t picture_id) {
  TRACE_EVENT1("webrtc", "RequestSLI", "picture_id", picture_id);
  CriticalSectionScoped cs(process_crit_sect_.get());
  if (!frame_request_callback_)
    return VCM_MISSING_CALLBACK;
  const int32_t ret = frame_request_callback_->OnSliRequest(picture_id);
  if (ret < 0)
    return ret;
  return VCM_OK;
}

// Asks the sender for a key frame right away. The pending flag is cleared and the time noted only
// on success, so a failed attempt neither cancels a scheduled request nor delays the next one in
// KeyRequestDue.
int32_t VideoReceiver::RequestKeyFrame() {
  TRACE_EVENT0("webrtc", "RequestKeyFrame");
  CriticalSectionScoped cs(process_crit_sect_.get());
  if (!frame_request_callback_)
    return VCM_MISSING_CALLBACK;
  const int32_t ret = frame_request_callback_->RequestKeyFrame();
  if (ret < 0)
    return ret;
  schedule_key_request_ = false;
  last_key_request_ms_ = clock_->TimeInMilliseconds();
  return VCM_OK;
}

// After a request that succeeded at 1000 ms, NACK rounds at 1010 to 1490 ms are turned down and
// the one at 1500 ms passes. Requests sent from the other paths count too, as RequestKeyFrame
// notes the time for all of them.
bool VideoReceiver::KeyRequestDue() {
  CriticalSectionScoped cs(process_crit_sect_.get());
  return last_key_request_ms_ < 0 ||
         clock_->TimeInMilliseconds() - last_key_request_ms_ >=
             kKeyRequestPeriodMs;
}

// Only sets a flag, so several bad frames within one timer period lead to a single request from
// Process.
void VideoReceiver::ScheduleKeyRequest() {
  CriticalSectionScoped cs(process_crit_sect_.get());
  schedule_key_request_ = true;
}

// Expects the receive lock to be held, as it uses decoder_ and the codec database. Turns the
// decoder's result and the frame's completeness into a slice or key frame request.
int32_t VideoReceiver::DecodeFrame(const VCMCodedFrame& frame) {
  TRACE_EVENT_INSTANT1("webrtc", "Decode", "type", frame._frameType);
  // Read before the lookup, because DecoderForPayload may switch to another decoder when the
  // payload type changes.
  const bool render_timing_before = codec_data_base_.SupportsRenderTiming();
  decoder_ = codec_data_base_.DecoderForPayload(frame.PayloadType(),
                                                &decoded_frame_callback_);
  if (render_timing_before != codec_data_base_.SupportsRenderTiming()) {
    // Another kind of decoder: its decode times do not apply.
    timing_.ResetDecodeTime();
  }
  if (!decoder_)
    return VCM_NO_CODEC_REGISTERED;

  int32_t ret = decoder_->Decode(frame, clock_->TimeInMilliseconds());
  bool request_key_frame = false;
  if (ret < 0) {
    // This error is answered with a slice request alone and leaves at once, so no key frame is
    // scheduled. VCM_REQUEST_SLI, which is not negative, also asks for a slice but goes on to the
    // loss check below. After picture 41 both ask for 42.
    if (ret == VCM_ERROR_REQUEST_SLI) {
      return RequestSli(decoded_frame_callback_.LastReceivedPictureID() + 1);
    }
    request_key_frame = true;
  } else if (ret == VCM_REQUEST_SLI) {
    ret = RequestSli(decoded_frame_callback_.LastReceivedPictureID() + 1);
  }
  // The frame went through the decoder although parts were missing. Under kKeyOnError nothing is
  // added here: only a decoder error has asked for a key frame.
  if (!frame._completeFrame || frame.MissingFrame()) {
    switch (key_request_mode_) {
      case kKeyOnKeyLoss:
        if (frame._frameType == kKeyFrame) {
          request_key_frame = true;
          // The request covers the damaged key frame, so a decoder error on it is not passed to
          // the caller. kKeyOnLoss below leaves ret as it is.
          ret = VCM_OK;
        }
        break;
      case kKeyOnLoss:
        request_key_frame = true;
        break;
      default:
        break;
    }
  }
  if (request_key_frame)
    ScheduleKeyRequest();
  TRACE_EVENT_INSTANT1("webrtc", "Video", "timestamp", frame.TimeStamp());
  return ret;
}

// Empties the jitter buffer and resets timing and decoder together, but only once a decoder
// exists. The two locks are taken one after the other, and a key request still pending from before
// the restart is dropped.
int32_t VideoReceiver::RestartDecoding() {
  {
    CriticalSectionScoped cs(receive_crit_sect_.get());
    if (decoder_) {
      receiver_.Reset();
      timing_.Reset();
      decoder_->Reset();
    }
  }
  CriticalSectionScoped cs(process_crit_sect_.get());
  schedule_key_request_ = false;
  return VCM_OK;
}

int32_t VideoReceiver::AddReceiveCodec(const VideoCodecSettings* receive_codec,
                                       int32_t number_of_cores,
                                       bool require_key_frame) {
  CriticalSectionScoped cs(receive_crit_sect_.get());
  if (!receive_codec)
    return VCM_PARAMETER_ERROR;
  if (!codec_data_base_.AddReceiveCodec(receive_codec, number_of_cores,
                                        require_key_frame))
    return VCM_GENERAL_ERROR;
  return VCM_OK;
}

int32_t VideoReceiver::RegisterExternalDecoder(VideoDecoder* external_decoder,
                                               uint8_t payload_type,
                                               bool internal_render_timing) {
  CriticalSectionScoped cs(receive_crit_sect_.get());
  if (!external_decoder) {
    // Cleared before the removal, since it may point to the decoder being removed. The next frame
    // looks one up again; until then ResetDecoder and RestartDecoding have nothing to reset.
    decoder_ = nullptr;
    return codec_data_base_.RemoveExternalDecoder(payload_type)
               ? VCM_OK
               : VCM_GENERAL_ERROR;
  }
  return codec_data_base_.RegisterExternalDecoder(
             external_decoder, payload_type, internal_render_timing)
             ? VCM_OK
             : VCM_GENERAL_ERROR;
}

int32_t VideoReceiver::CurrentReceiveCodec(VideoCodecSettings* current) const {
  CriticalSectionScoped cs(receive_crit_sect_.get());
  if (!current)
    return VCM_PARAMETER_ERROR;
  return codec_data_base_.CurrentReceiveCodec(current) ? VCM_OK
                                                       : VCM_GENERAL_ERROR;
}

VideoCodecType VideoReceiver::CurrentReceiveCodec() const {
  CriticalSectionScoped cs(receive_crit_sect_.get());
  return codec_data_base_.CurrentReceiveCodec();
}

// Wraps the payload and inserts it into the jitter buffer without taking the receive lock, so
// packets keep coming in while a frame is decoded. Negative results are passed on, any other
// becomes VCM_OK.
int32_t VideoReceiver::OnRtpPayload(const uint8_t* payload,
                                    size_t payload_length,
                                    const WebRtcRTPHeader& rtp_info) {
  if (rtp_info.frameType == kVideoFrameKey) {
    TRACE_EVENT_INSTANT1("webrtc", "VCM::PacketKeyFrame", "seqnum",
                         rtp_info.header.sequenceNumber);
  }
  // A null payload counts as an empty packet whatever length came with it.
  if (!payload)
    payload_length = 0;
  const VCMRtpPacket packet(payload, payload_length, rtp_info);
  int32_t ret = receiver_.InsertPacket(packet, rtp_info.type.Video.width,
                                       rtp_info.type.Video.height);
  if (ret == VCM_FLUSH_INDICATOR) {
    // The buffer gave up on what it held: only a key frame helps now.
    RequestKeyFrame();
    // Takes the receive lock, so it waits for a frame being decoded. The request above goes out
    // first and does not wait for the 500 ms timer, yet its time holds back those the NACK list
    // asks for.
    ResetDecoder();
    return VCM_OK;
  }
  if (ret < 0)
    return ret;
  return VCM_OK;
}

void VideoReceiver::ResetDecoder() {
  CriticalSectionScoped cs(receive_crit_sect_.get());
  if (decoder_)
    decoder_->Reset();
}

int32_t VideoReceiver::SetMinPlayoutDelay(uint32_t min_playout_delay_ms) {
  timing_.set_min_playout_delay(min_playout_delay_ms);
  return VCM_OK;
}

int32_t VideoReceiver::SetRenderDelayMs(uint32_t time_ms) {
  timing_.set_render_delay(time_ms);
  return VCM_OK;
}

int32_t VideoReceiver::Delay() const {
  return static_cast<int32_t>(timing_.TargetDelayMs());
}

uint32_t VideoReceiver::DiscardedPacketCount() const {
  return static_cast<uint32_t>(receiver_.DiscardedPackets());
}

// Sets NACK mode, key request mode and decode error mode as one preset. kNone with kNoErrors gives
// kKeyOnLoss; kNone with any other error mode gives kKeyOnError.
int VideoReceiver::SetRobustness(ReceiverRobustness robustness_mode,
                                 VCMDecodeErrorMode decode_error_mode) {
  CriticalSectionScoped cs(receive_crit_sect_.get());
  switch (robustness_mode) {
    case kNone:
      receiver_.SetNackMode(kNoNack, -1, -1);
      // Without decoding through errors every loss needs a key frame.
      key_request_mode_ =
          decode_error_mode == kNoErrors ? kKeyOnLoss : kKeyOnError;
      break;
    case kHardNack:
      receiver_.SetNackMode(kNack, -1, -1);
      key_request_mode_ = kKeyOnError;
      break;
    case kSoftNack:
    case kReferenceSelection:
      // Leaves before anything has been changed, so an unsupported preset keeps the current
      // settings.
      return VCM_NOT_IMPLEMENTED;
  }
  receiver_.SetDecodeErrorMode(decode_error_mode);
  return VCM_OK;
}

void VideoReceiver::SetErrorMode(VCMDecodeErrorMode decode_error_mode) {
  CriticalSectionScoped cs(receive_crit_sect_.get());
  receiver_.SetDecodeErrorMode(decode_error_mode);
}

void VideoReceiver::SetNackLimits(size_t max_nack_list_size,
                                  int max_packet_age_to_nack,
                                  int max_incomplete_time_ms) {
  // Zero keeps the value Process tests, so it does not switch NACK requests off there.
  if (max_nack_list_size != 0) {
    CriticalSectionScoped cs(process_crit_sect_.get());
    max_nack_list_size_ = max_nack_list_size;
  }
  receiver_.SetNackLimits(max_nack_list_size, max_packet_age_to_nack,
                          max_incomplete_time_ms);
}

int VideoReceiver::SetMinimumReceiverDelay(int desired_delay_ms) {
  return receiver_.SetMinimumReceiverDelay(desired_delay_ms);
}

// The flag is honoured without an observer too: a null observer with decode_after_callback false
// means that frames are taken out and returned undecoded. The receive lock makes the pair change
// between frames.
void VideoReceiver::SetPreDecodeObserver(EncodedImageCallback* observer,
                                         bool decode_after_callback) {
  CriticalSectionScoped cs(receive_crit_sect_.get());
  pre_decode_image_callback_ = observer;
  decode_after_callback_ = decode_after_callback;
}

}  // namespace vcm
}  // namespace webrtc
