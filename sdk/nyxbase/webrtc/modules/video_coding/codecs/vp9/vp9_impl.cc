/*
 * Encodes I420 frames to VP9 and decodes VP9 back to I420 through libvpx, delivering results to a
 * registered callback. Encode lends libvpx the caller's planes and gathers the packets into one
 * reusable buffer, while SetRates edits the stored configuration between frames. Decode passes the
 * bytes on and wraps the resulting picture around the pool buffer it lies in. Both classes set
 * inited_ as the last step of initialising, so a failed init leaves an object that refuses work
 * until a later one succeeds. Each init that passes its parameter checks starts with Release,
 * which leaves the registered callback in place.
 */
#include "webrtc/modules/video_coding/codecs/vp9/vp9_impl.h"

#include <string.h>
#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <new>

#include "webrtc/base/helpers.h"
#include "webrtc/base/logging.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/trace_event.h"
#include "webrtc/common_video/webrtc_libyuv.h"

namespace webrtc {

VP9Encoder* VP9Encoder::Create() {
  return new VP9EncoderImpl();
}

VP9Decoder* VP9Decoder::Create() {
  return new VP9DecoderImpl();
}

VP9EncoderImpl::VP9EncoderImpl()
    : callback_(nullptr),
      inited_(false),
      timestamp_(0),
      picture_id_(0),
      cpu_speed_(3),
      rc_max_intra_target_(0) {}

VP9EncoderImpl::~VP9EncoderImpl() {
  Release();
}

// Works on a half-built or already released object too, since each resource is tested before it is
// freed. codec_ and callback_ keep their values.
int32_t VP9EncoderImpl::Release() {
  int32_t ret = kCodecOk;
  buffer_.reset();
  encoded_image_._buffer = nullptr;
  encoded_image_._size = 0;
  encoded_image_._length = 0;
  if (encoder_) {
    // A context that never initialised is all zeros, so its null iface keeps vpx_codec_destroy
    // away from it.
    if (encoder_->iface && vpx_codec_destroy(encoder_.get()))
      ret = kCodecMemory;
    encoder_.reset();
  }
  config_.reset();
  // Wrapping the image without data gave it a buffer of its own; encoding
  // points its planes at the caller's frame instead.
  if (raw_)
    vpx_img_free(raw_.get());
  raw_.reset();
  inited_ = false;
  return ret;
}

bool VP9EncoderImpl::EnsureCapacity(size_t size) {
  if (size <= encoded_image_._size)
    return true;
  // Growing by at least half keeps repeated small overruns from reallocating each time: with 23040
  // bytes in place, a request for 23041 gives 34560. After Release the old size is 0, so the first
  // call allocates exactly what is asked.
  const size_t capacity = std::max(size, encoded_image_._size * 3 / 2);
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
  if (!grown)
    return false;
  // Encode can call this halfway through gathering a frame, so the bytes already appended must
  // move to the new buffer.
  if (encoded_image_._length)
    memcpy(grown.get(), buffer_.get(), encoded_image_._length);
  buffer_ = std::move(grown);
  // _buffer is a bare alias of buffer_ and has to follow every reallocation.
  encoded_image_._buffer = buffer_.get();
  encoded_image_._size = capacity;
  return true;
}

int32_t VP9EncoderImpl::InitEncode(const VideoCodecSettings* inst,
                                   int32_t number_of_cores,
                                   size_t /*max_payload_size*/) {
  // These checks come before Release, so a rejected call leaves a running encoder as it was. A
  // maxBitrate of 0 means no cap, and then any start rate passes.
  if (!inst || inst->maxFramerate < 1 ||
      (inst->maxBitrate > 0 && inst->startBitrate > inst->maxBitrate) ||
      inst->width < 1 || inst->height < 1 || number_of_cores < 1) {
    return kCodecParameterError;
  }
  const VideoCodecSettings settings = *inst;
  const int32_t released = Release();
  if (released < 0)
    return released;
  encoder_.reset(new vpx_codec_ctx_t());
  memset(encoder_.get(), 0, sizeof(vpx_codec_ctx_t));
  config_.reset(new vpx_codec_enc_cfg_t());
  raw_.reset(new vpx_image_t());
  timestamp_ = 0;
  codec_ = settings;
  // Picture ids are 15 bits wide: the stream starts at a random one, and Encode wraps with the
  // same mask.
  picture_id_ = static_cast<uint16_t>(rtc::CreateRandomId() & 0x7FFF);
  if (!EnsureCapacity(CalcBufferSize(kI420, codec_.width, codec_.height)))
    return kCodecMemory;
  encoded_image_._completeFrame = true;
  vpx_img_wrap(raw_.get(), VPX_IMG_FMT_I420, codec_.width, codec_.height, 1,
               nullptr);

  vpx_codec_enc_cfg_t& cfg = *config_;
  if (vpx_codec_enc_config_default(vpx_codec_vp9_cx(), &cfg, 0))
    return kCodecError;
  cfg.g_w = codec_.width;
  cfg.g_h = codec_.height;
  cfg.rc_target_bitrate = settings.startBitrate;
  cfg.g_error_resilient = 1;
  cfg.g_timebase.num = 1;
  cfg.g_timebase.den = 90000;
  // With no lag, the packet for a frame comes out of the same Encode call. Encode depends on this
  // when it stamps the output with the current frame's times.
  cfg.g_lag_in_frames = 0;
  cfg.rc_dropframe_thresh = settings.codecSpecific.VP9.frameDroppingOn ? 30 : 0;
  cfg.rc_end_usage = VPX_CBR;
  cfg.g_pass = VPX_RC_ONE_PASS;
  cfg.rc_min_quantizer = 2;
  cfg.rc_max_quantizer = 52;
  cfg.rc_undershoot_pct = 50;
  cfg.rc_overshoot_pct = 50;
  // libvpx counts these three in milliseconds of data at the target rate: at 1500 kbit/s, the
  // optimal 600 is 900 kbit.
  cfg.rc_buf_initial_sz = 500;
  cfg.rc_buf_optimal_sz = 600;
  cfg.rc_buf_sz = 1000;
  // Limits a key frame to a percentage of the average frame's bits. At 30 fps this is 600 * 0.5 *
  // 30 / 10 = 900; at 10 fps or less the floor of 300 applies.
  rc_max_intra_target_ = std::max<uint32_t>(
      300, static_cast<uint32_t>(600 * 0.5 * settings.maxFramerate / 10));
  if (settings.codecSpecific.VP9.keyFrameInterval > 0) {
    cfg.kf_mode = VPX_KF_AUTO;
    cfg.kf_max_dist = settings.codecSpecific.VP9.keyFrameInterval;
  } else {
    cfg.kf_mode = VPX_KF_DISABLED;
  }
  const int pixels = codec_.width * codec_.height;
  // Both size and core count must reach a tier, otherwise the next one is tried: 1280x720 gets
  // four threads on eight cores, but two on four cores.
  if (pixels >= 1280 * 720 && number_of_cores > 4)
    cfg.g_threads = 4;
  else if (pixels >= 640 * 480 && number_of_cores > 2)
    cfg.g_threads = 2;
  else
    cfg.g_threads = 1;
  // A higher number is faster and compresses less well. 352x288 itself still gets 5.
  cpu_speed_ = pixels <= 352 * 288 ? 5 : 7;

  if (vpx_codec_enc_init(encoder_.get(), vpx_codec_vp9_cx(), &cfg, 0)) {
    // Leaves iface null, so that a later Release does not destroy a context that failed to
    // initialise.
    memset(encoder_.get(), 0, sizeof(vpx_codec_ctx_t));
    return kCodecUninitialized;
  }
  vpx_codec_control(encoder_.get(), VP8E_SET_CPUUSED, cpu_speed_);
  vpx_codec_control(encoder_.get(), VP8E_SET_MAX_INTRA_BITRATE_PCT,
                    rc_max_intra_target_);
  vpx_codec_control(encoder_.get(), VP9E_SET_AQ_MODE,
                    settings.codecSpecific.VP9.adaptiveQpMode ? 3 : 0);
  // libvpx takes the base-2 logarithm of the column count: 4 threads give 2, up to four columns; 2
  // give 1; 1 gives 0, a single column.
  vpx_codec_control(encoder_.get(), VP9E_SET_TILE_COLUMNS,
                    static_cast<int>(cfg.g_threads >> 1));
  vpx_codec_control(encoder_.get(), VP9E_SET_NOISE_SENSITIVITY,
                    settings.codecSpecific.VP9.denoisingOn ? 1 : 0);
  inited_ = true;
  return kCodecOk;
}

int32_t VP9EncoderImpl::RegisterEncodedImageCallback(
    EncodedImageCallback* callback) {
  callback_ = callback;
  return kCodecOk;
}

int32_t VP9EncoderImpl::SetChannelConditions(uint32_t, int64_t) {
  return kCodecOk;
}

// Takes effect on the running encoder without a restart. Only the bitrate changes in config_, but
// libvpx wants the whole configuration again, which is why it is kept after InitEncode.
int32_t VP9EncoderImpl::SetRates(uint32_t bitrate, uint32_t framerate) {
  if (!inited_)
    return kCodecUninitialized;
  if (encoder_->err)
    return kCodecError;
  if (framerate < 1)
    return kCodecParameterError;
  // The cap is applied silently: 5000 against a maximum of 2500 sets 2500 and still returns
  // kCodecOk.
  if (codec_.maxBitrate > 0 && bitrate > codec_.maxBitrate)
    bitrate = codec_.maxBitrate;
  config_->rc_target_bitrate = bitrate;
  // The field is one byte wide, so the rate is clamped before the cast; 300 would otherwise wrap
  // to 44. Encode derives the frame duration from it.
  codec_.maxFramerate =
      static_cast<unsigned char>(std::min<uint32_t>(framerate, 255));
  if (vpx_codec_enc_config_set(encoder_.get(), config_.get()))
    return kCodecError;
  return kCodecOk;
}

// Runs one frame through libvpx and calls the callback at most once, before returning. kCodecOk
// without a callback means the rate control dropped the frame.
int32_t VP9EncoderImpl::Encode(const VideoFrame& frame,
                               const CodecFrameInfo* /*codec_frame_info*/,
                               const std::vector<EncodedFrameType>* types) {
  if (!inited_)
    return kCodecUninitialized;
  if (frame.IsZeroSize())
    return kCodecParameterError;
  if (!callback_)
    return kCodecUninitialized;
  // The encoder is configured for one size; another would be read past.
  if (frame.width() != codec_.width || frame.height() != codec_.height)
    return kCodecParameterError;
  // Only the first entry counts, there being one stream. A null or empty list leaves the choice of
  // frame type to libvpx.
  const bool key = types && !types->empty() && (*types)[0] == kKeyFrame;
  raw_->planes[VPX_PLANE_Y] = const_cast<uint8_t*>(frame.buffer(kYPlane));
  raw_->planes[VPX_PLANE_U] = const_cast<uint8_t*>(frame.buffer(kUPlane));
  raw_->planes[VPX_PLANE_V] = const_cast<uint8_t*>(frame.buffer(kVPlane));
  raw_->stride[VPX_PLANE_Y] = frame.stride(kYPlane);
  raw_->stride[VPX_PLANE_U] = frame.stride(kUPlane);
  raw_->stride[VPX_PLANE_V] = frame.stride(kVPlane);
  // In 90 kHz ticks: 3000 at 30 fps, 6000 at 15. The encoder's clock is the sum of these
  // durations, not the frame's own timestamp, so it rises steadily whatever the caller's
  // timestamps do.
  const uint32_t duration = 90000 / std::max<int>(codec_.maxFramerate, 1);
  if (vpx_codec_encode(encoder_.get(), raw_.get(), timestamp_, duration,
                       key ? VPX_EFLAG_FORCE_KF : 0, VPX_DL_REALTIME)) {
    return kCodecError;
  }
  timestamp_ += duration;

  // The buffer is reused from frame to frame; only the length starts over.
  encoded_image_._length = 0;
  encoded_image_._frameType = kDeltaFrame;
  CodecFrameInfo info;
  memset(&info, 0, sizeof(info));
  fragmentation_.VerifyAndAllocateFragmentationHeader(1);
  fragmentation_.fragmentationVectorSize = 1;
  fragmentation_.fragmentationPlType[0] = 0;
  fragmentation_.fragmentationTimeDiff[0] = 0;
  vpx_codec_iter_t iter = nullptr;
  const vpx_codec_cx_pkt_t* pkt;
  while ((pkt = vpx_codec_get_cx_data(encoder_.get(), &iter)) != nullptr) {
    if (pkt->kind != VPX_CODEC_CX_FRAME_PKT)
      continue;
    const size_t size = pkt->data.frame.sz;
    if (!EnsureCapacity(encoded_image_._length + size))
      return kCodecMemory;
    memcpy(encoded_image_._buffer + encoded_image_._length,
           pkt->data.frame.buf, size);
    fragmentation_.fragmentationOffset[0] = encoded_image_._length;
    fragmentation_.fragmentationLength[0] = size;
    encoded_image_._length += size;
    // A packet without the fragment flag ends the frame. Only here are the frame type and picture
    // id settled, so a dropped frame uses up no id.
    if ((pkt->data.frame.flags & VPX_FRAME_IS_FRAGMENT) == 0) {
      if (pkt->data.frame.flags & VPX_FRAME_IS_KEY)
        encoded_image_._frameType = kKeyFrame;
      info.codecType = kVideoCodecVP9;
      CodecFrameInfoVP9& vp9 = info.codecSpecific.VP9;
      vp9.picture_id = static_cast<int16_t>(picture_id_);
      vp9.non_reference =
          (pkt->data.frame.flags & VPX_FRAME_IS_DROPPABLE) != 0;
      vp9.temporal_idx = 255;
      vp9.tl0_pic_idx = -1;
      vp9.key_idx = -1;
      // After 0x7FFF comes 0, which also keeps the id non-negative in the int16_t above.
      picture_id_ = (picture_id_ + 1) & 0x7FFF;
      break;
    }
  }
  if (encoded_image_._length > 0) {
    TRACE_COUNTER1("webrtc", "EncodedFrameSize", encoded_image_._length);
    encoded_image_._timeStamp = frame.timestamp();
    encoded_image_.capture_time_ms_ = frame.render_time_ms();
    encoded_image_.ntp_time_ms_ = frame.ntp_time_ms();
    encoded_image_._encodedWidth = raw_->d_w;
    encoded_image_._encodedHeight = raw_->d_h;
    // The image points into buffer_, which the next Encode overwrites, so a receiver that needs
    // the bytes longer must copy them.
    callback_->OnEncodedImage(encoded_image_, &info, &fragmentation_);
  }
  return kCodecOk;
}

VP9DecoderImpl::VP9DecoderImpl()
    : callback_(nullptr), inited_(false), key_frame_required_(true) {}

VP9DecoderImpl::~VP9DecoderImpl() {
  inited_ = true;  // so that Release destroys whatever is there
  Release();
  const int in_use = frame_buffer_pool_.BuffersInUse();
  if (in_use > 0) {
    LOG(LS_INFO) << in_use << " Vp9FrameBuffers are still "
                 << "referenced during ~VP9DecoderImpl.";
  }
}

int32_t VP9DecoderImpl::Release() {
  int32_t ret = kCodecOk;
  if (decoder_) {
    // The context goes before the pool is cleared, because libvpx may still hold pool buffers
    // until it is destroyed.
    if (decoder_->iface && vpx_codec_destroy(decoder_.get()))
      ret = kCodecMemory;
    decoder_.reset();
  }
  // Buffers still shown by frames stay alive through those frames.
  frame_buffer_pool_.ClearPool();
  inited_ = false;
  return ret;
}

// Rebuilds the context from the stored settings through InitDecode, so decoding has to begin with
// a key frame again.
int32_t VP9DecoderImpl::Reset() {
  if (!inited_)
    return kCodecUninitialized;
  const VideoCodecSettings settings = codec_;
  InitDecode(&settings, 1);
  return kCodecOk;
}

int32_t VP9DecoderImpl::InitDecode(const VideoCodecSettings* inst,
                                   int32_t /*number_of_cores*/) {
  if (!inst)
    return kCodecParameterError;
  const VideoCodecSettings settings = *inst;
  const int32_t released = Release();
  if (released < 0)
    return released;
  decoder_.reset(new vpx_codec_ctx_t());
  memset(decoder_.get(), 0, sizeof(vpx_codec_ctx_t));
  vpx_codec_dec_cfg_t cfg;
  memset(&cfg, 0, sizeof(cfg));
  cfg.threads = 1;
  if (vpx_codec_dec_init(decoder_.get(), vpx_codec_vp9_dx(), &cfg, 0)) {
    decoder_.reset();
    return kCodecMemory;
  }
  codec_ = settings;
  // libvpx accepts external frame buffers only before the first frame is decoded, so the pool is
  // attached here, before inited_ lets Decode through.
  if (!frame_buffer_pool_.AttachToDecoder(decoder_.get()))
    return kCodecMemory;
  inited_ = true;
  key_frame_required_ = true;
  return kCodecOk;
}

int32_t VP9DecoderImpl::RegisterDecodedImageCallback(
    DecodedImageCallback* callback) {
  callback_ = callback;
  return kCodecOk;
}

// Decodes one frame and, if a picture comes out, passes it to the callback before returning; the
// callback's result becomes the return value.
int32_t VP9DecoderImpl::Decode(const EncodedImage& input_image,
                               bool /*missing_frames*/,
                               const RTPFragmentationHeader* /*fragmentation*/,
                               const CodecFrameInfo* /*codec_frame_info*/,
                               int64_t /*render_time_ms*/) {
  if (!inited_ || !callback_)
    return kCodecUninitialized;
  if (key_frame_required_) {
    // A delta frame needs references that a fresh decoder lacks. It is turned away before libvpx
    // sees it, and the wait for a complete key frame goes on.
    if (input_image._frameType != kKeyFrame || !input_image._completeFrame)
      return kCodecError;
    key_frame_required_ = false;
  }
  if (input_image._length > 0 && !input_image._buffer)
    return kCodecParameterError;
  // Keeps the cast to unsigned int below from cutting off the length.
  if (input_image._length > UINT32_MAX / 2)
    return kCodecParameterError;
  // libvpx rejects a non-null pointer with size 0, whereas null with 0 is its flush request.
  const uint8_t* buffer = input_image._length ? input_image._buffer : nullptr;
  if (vpx_codec_decode(decoder_.get(), buffer,
                       static_cast<unsigned int>(input_image._length), 0,
                       VPX_DL_REALTIME)) {
    return kCodecError;
  }
  vpx_codec_iter_t iter = nullptr;
  vpx_image_t* img = vpx_codec_get_frame(decoder_.get(), &iter);
  // Not a failure: a flush, for one, may yield no picture.
  if (!img)
    return kCodecNoOutput;
  // The wrapper below describes 8-bit 4:2:0 planes, so any other format is refused, as is a
  // picture without a pool buffer behind it.
  if (img->fmt != VPX_IMG_FMT_I420 || !img->fb_priv || img->d_w == 0 ||
      img->d_h == 0) {
    return kCodecError;
  }
  // The frame keeps the pool buffer the picture lies in until it is gone.
  rtc::scoped_refptr<Vp9FrameBufferPool::Vp9FrameBuffer> held(
      static_cast<Vp9FrameBufferPool::Vp9FrameBuffer*>(img->fb_priv));
  rtc::scoped_refptr<VideoFrameBuffer> wrapped(
      new rtc::RefCountedObject<WrappedI420Buffer>(
          img->d_w, img->d_h, img->d_w, img->d_h, img->planes[VPX_PLANE_Y],
          img->stride[VPX_PLANE_Y], img->planes[VPX_PLANE_U],
          img->stride[VPX_PLANE_U], img->planes[VPX_PLANE_V],
          img->stride[VPX_PLANE_V], held));
  VideoFrame decoded(wrapped, input_image._timeStamp, 0, kVideoRotation_0);
  decoded.set_ntp_time_ms(input_image.ntp_time_ms_);
  return callback_->OnDecodedFrame(decoded);
}

}  // namespace webrtc
