/*
 * Carries a frame's render time, start time and rotation around a decoder that may deliver its
 * picture later. Decode fills one of ten slots, files the slot's address under the frame's
 * timestamp through Map, then calls the decoder; OnDecodedFrame takes the entry out by the same
 * timestamp. The callback therefore holds pointers into the VCMGenericDecoder's own array.
 * SetDecodeCompleteCallback must run before Decode, or no entry is filed and output cannot be
 * matched.
 */
#include "webrtc/modules/video_coding/main/source/generic_decoder.h"

#include "webrtc/base/logging.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_options.h"
#include "webrtc/modules/video_coding/main/source/coded_frame.h"
#include "webrtc/modules/video_coding/main/source/render_timing.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The ring holds 10 entries, the same number as kDecoderFrameMemoryLength, so a slot and the entry
// pointing to it are reused at the same pace.
VCMDecodeCompleteCallback::VCMDecodeCompleteCallback(VCMRenderTiming* timing,
                                                     Clock* clock)
    : crit_(CriticalSectionWrapper::CreateCriticalSection()),
      clock_(clock),
      receive_callback_(nullptr),
      timing_(timing),
      timestamp_map_(10),
      last_received_picture_id_(0) {}

VCMDecodeCompleteCallback::~VCMDecodeCompleteCallback() {}

void VCMDecodeCompleteCallback::SetUserReceiveCallback(
    VCMRenderCallback* receive_callback) {
  CriticalSectionScoped cs(crit_.get());
  receive_callback_ = receive_callback;
}

VCMRenderCallback* VCMDecodeCompleteCallback::UserReceiveCallback() {
  CriticalSectionScoped cs(crit_.get());
  return receive_callback_;
}

// With delivery off it returns 1 before touching the ring, so the entry stays until a later Pop
// passes it or newer entries push it out.
int32_t VCMDecodeCompleteCallback::OnDecodedFrame(VideoFrame& decoded_image) {
  // The application switched the delivery of decoded video off.
  if (!g_video_decoded_delivery.load())
    return 1;
  VCMDecodeFrameInfo* frame_info;
  VCMRenderCallback* callback;
  {
    // The lock covers just the lookup and the pointer copy; the timing and renderer calls below
    // run without it, so a slow renderer does not hold up Map.
    CriticalSectionScoped cs(crit_.get());
    frame_info = timestamp_map_.Pop(decoded_image.timestamp());
    callback = receive_callback_;
  }
  if (!frame_info) {
    LOG(LS_WARNING) << "Too many frames backed up in the decoder, dropping "
                       "this one.";
    return 0;
  }
  // Runs even when no renderer is set. The start time is the caller's now_ms, so the caller must
  // read it from the same clock as clock_.
  timing_->RecordDecodeTime(decoded_image.timestamp(),
                            frame_info->decodeStartTimeMs,
                            clock_->TimeInMilliseconds(),
                            frame_info->renderTimeMs);
  if (callback) {
    decoded_image.set_render_time_ms(frame_info->renderTimeMs);
    decoded_image.set_rotation(static_cast<VideoRotation>(frame_info->rotation));
    callback->OnFrameToRender(decoded_image);
  }
  return 0;
}

// Returns the renderer's own result, or -1 when none is set. Unlike OnFrameToRender, this call is
// made with crit_ held.
int32_t VCMDecodeCompleteCallback::OnReferenceFrameDecoded(uint64_t picture_id) {
  CriticalSectionScoped cs(crit_.get());
  if (receive_callback_)
    return receive_callback_->OnReferenceFrame(picture_id);
  return -1;
}

int32_t VCMDecodeCompleteCallback::OnFrameDecoded(uint64_t picture_id) {
  CriticalSectionScoped cs(crit_.get());
  last_received_picture_id_ = picture_id;
  return 0;
}

uint64_t VCMDecodeCompleteCallback::LastReceivedPictureID() const {
  CriticalSectionScoped cs(crit_.get());
  return last_received_picture_id_;
}

// Keeps the pointer, not a copy. A result of -1 means the ring was full and lost its oldest entry;
// the new one is stored all the same.
int32_t VCMDecodeCompleteCallback::Map(uint32_t timestamp,
                                       VCMDecodeFrameInfo* frame_info) {
  CriticalSectionScoped cs(crit_.get());
  return timestamp_map_.Add(timestamp, frame_info);
}

int32_t VCMDecodeCompleteCallback::Pop(uint32_t timestamp) {
  CriticalSectionScoped cs(crit_.get());
  return timestamp_map_.Pop(timestamp) ? 0 : -1;
}

// The decoder is not owned: the destructor neither releases nor deletes it.
VCMGenericDecoder::VCMGenericDecoder(VideoDecoder* decoder, bool is_external)
    : callback_(nullptr),
      frame_infos_(),
      next_frame_info_idx_(0),
      decoder_(decoder),
      codec_type_(kVideoCodecUnknown),
      is_external_(is_external) {}

VCMGenericDecoder::~VCMGenericDecoder() {}

int32_t VCMGenericDecoder::InitDecode(const VideoCodecSettings* settings,
                                      int32_t number_of_cores) {
  codec_type_ = settings->codecType;
  return decoder_->InitDecode(settings, number_of_cores);
}

int32_t VCMGenericDecoder::Decode(const VCMCodedFrame& frame, int64_t now_ms) {
  VCMDecodeFrameInfo& info = frame_infos_[next_frame_info_idx_];
  info.decodeStartTimeMs = now_ms;
  info.renderTimeMs = frame.RenderTimeMs();
  info.rotation = frame.rotation_;
  // Must come before the decoder call, because a decoder may deliver the picture from inside
  // Decode. After slot 9 the index goes to (9 + 1) % 10 = 0.
  if (callback_)
    callback_->Map(frame.TimeStamp(), &info);
  next_frame_info_idx_ = (next_frame_info_idx_ + 1) % kDecoderFrameMemoryLength;

  const int32_t ret =
      decoder_->Decode(frame, frame.MissingFrame(), &frame.FragmentationHeader(),
                       &frame.CodecSpecific(), frame.RenderTimeMs());
  if (ret < 0 || ret == kCodecNoOutput || ret == kCodecRequestSli) {
    // Nothing will be delivered for this frame.
    if (callback_)
      callback_->Pop(frame.TimeStamp());
  }
  return ret;
}

int32_t VCMGenericDecoder::Release() {
  return decoder_->Release();
}

int32_t VCMGenericDecoder::Reset() {
  return decoder_->Reset();
}

// Both sides need the same object: Decode files entries in it and the decoder reports pictures to
// it.
int32_t VCMGenericDecoder::SetDecodeCompleteCallback(
    VCMDecodeCompleteCallback* callback) {
  callback_ = callback;
  return decoder_->RegisterDecodedImageCallback(callback);
}

}  // namespace webrtc
