/*
 * Adapts OpenH264 to the WebRTC encoder and decoder interfaces. On the encoding side a raw I420
 * frame goes into the library, the NAL units that come back are gathered into one reused buffer,
 * and that buffer goes to the registered callback with a table of fragment offsets. On the
 * decoding side an access unit goes in, and the picture is wrapped in a frame and passed to its
 * callback inside the same call. Both classes need a successful init and a registered callback
 * before they process frames. Release destroys the library object and leaves the callback
 * registered, so a re-initialisation can reuse it.
 */
#include "webrtc/modules/video_coding/codecs/h264/h264_impl.h"

#include <string.h>
#include <wels/codec_api.h>

#include <algorithm>
#include <new>

#include "webrtc/base/logging.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_options.h"
#include "webrtc/system_wrappers/include/cpu_info.h"

namespace webrtc {

namespace {

// Length of the start code expected in front of each NAL unit from the library. Encode reads the
// NAL header at this offset and leaves these bytes out of the fragment table.
const size_t kStartCodeSize = 4;
const uint8_t kNalTypePrefix = 14;
// Floor for the frame rate that SetRates passes on: a request for 5 fps reaches the library as 15.
const float kMinLibraryFrameRate = 15.0f;

EncodedFrameType LibraryFrameType(EVideoFrameType type) {
  return (type == videoFrameTypeIDR || type == videoFrameTypeI) ? kKeyFrame
                                                                : kDeltaFrame;
}

}  // namespace

// The caller owns the returned object and must still call InitEncode before the first frame.
H264Encoder* H264Encoder::Create() {
  return new H264EncoderImpl();
}

// The caller owns the returned object and must still call InitDecode before the first access unit.
H264Decoder* H264Decoder::Create() {
  return new H264DecoderImpl();
}

H264EncoderImpl::H264EncoderImpl()
    : callback_(nullptr),
      inited_(false),
      encoder_(nullptr),
      key_frame_pending_(false) {
  LOG(LS_INFO) << "webrtc::H264EncoderImpl::H264EncoderImpl";
}

H264EncoderImpl::~H264EncoderImpl() {
  LOG(LS_INFO) << "webrtc::H264EncoderImpl::~H264EncoderImpl";
  // A derived object that made its own library encoder has released it in
  // its own destructor; what is left here came from OpenH264.
  Release();
}

// Returns null on failure, which InitEncode turns into kCodecError. An override must be paired
// with one of DestroyLibraryEncoder, because this class hands the object back through that method.
ISVCEncoder* H264EncoderImpl::CreateLibraryEncoder() {
  ISVCEncoder* encoder = nullptr;
  const int ret = WelsCreateSVCEncoder(&encoder);
  if (ret != 0 || !encoder) {
    LOG(LS_ERROR) << "fails to create encoder ret_val:" << ret;
    return nullptr;
  }
  return encoder;
}

// The library must be uninitialised before it is destroyed. The pointer must not be null;
// DestroyEncoder checks that first.
void H264EncoderImpl::DestroyLibraryEncoder(ISVCEncoder* encoder) {
  encoder->Uninitialize();
  WelsDestroySVCEncoder(encoder);
}

// Clearing the pointer makes a second call harmless, which matters because InitEncode's failure
// path and a later Release can both come here.
void H264EncoderImpl::DestroyEncoder() {
  if (encoder_) {
    DestroyLibraryEncoder(encoder_);
    encoder_ = nullptr;
  }
}

// Clears the buffer together with the image fields that describe it, since EnsureCapacity trusts
// _size and _length. The callback, settings_ and the unwrapped time stamp stay, so a resize inside
// Encode carries on with the same callback and a continuous clock.
int32_t H264EncoderImpl::Release() {
  buffer_.reset();
  encoded_image_._buffer = nullptr;
  encoded_image_._size = 0;
  encoded_image_._length = 0;
  DestroyEncoder();
  inited_ = false;
  key_frame_pending_ = false;
  return kCodecOk;
}

// Returns false when memory runs out and then leaves the old buffer and its contents in place.
// With 100000 bytes held, a need for 101000 allocates 150000, while a need for 200000 allocates
// exactly that.
bool H264EncoderImpl::EnsureCapacity(size_t size) {
  if (size <= encoded_image_._size)
    return true;
  // Grow by half again so that a run of large frames does not copy each time.
  const size_t capacity = std::max(size, encoded_image_._size * 3 / 2);
  // The non-throwing form turns an allocation failure into a return value, which callers report as
  // kCodecMemory.
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
  if (!grown)
    return false;
  // Only the bytes already written are carried over. They matter when the buffer grows in the
  // middle of a frame, after earlier NAL units were appended.
  if (encoded_image_._length)
    memcpy(grown.get(), buffer_.get(), encoded_image_._length);
  buffer_ = std::move(grown);
  // The image holds a bare pointer into buffer_, so it has to be renewed whenever the buffer is
  // replaced.
  encoded_image_._buffer = buffer_.get();
  encoded_image_._size = capacity;
  return true;
}

// Validates the settings, drops any earlier library encoder, then builds and configures a new one.
// inited_ is set as the last step, so a failure after Release leaves the object refusing frames.
// The core count is only checked for being positive; the thread count comes from the CPU instead.
int32_t H264EncoderImpl::InitEncode(const VideoCodecSettings* codec_settings,
                                    int32_t number_of_cores,
                                    size_t /*max_payload_size*/) {
  if (!codec_settings)
    return kCodecParameterError;
  // Read once here, so the log line and the library parameters agree. A later change to the
  // quantiser limits takes effect at the next InitEncode.
  const bool svc = g_h264_svc_temporal.load();
  const int qp_min = g_h264_qp_min.load();
  const int qp_max = g_h264_qp_max.load();
  LOG(LS_INFO) << "webrtc::H264EncoderImpl::InitEncode "
               << codec_settings->width << "x" << codec_settings->height
               << " bps:" << codec_settings->startBitrate
               << " fps:" << static_cast<int>(codec_settings->maxFramerate)
               << (svc ? " use svc temporal." : " use avc")
               << ",qp min=" << qp_min << ",qp max = " << qp_max;
  // A maximum bit rate of 0 means no limit, so the start rate is compared with it only when it is
  // set. These checks come before Release, so rejected settings leave a running encoder untouched.
  if (codec_settings->maxFramerate == 0 ||
      (codec_settings->maxBitrate > 0 &&
       codec_settings->startBitrate > codec_settings->maxBitrate) ||
      codec_settings->width == 0 || codec_settings->height == 0 ||
      number_of_cores < 1) {
    return kCodecParameterError;
  }
  // The settings may be our own copy (a re-initialisation from Encode).
  const VideoCodecSettings settings = *codec_settings;
  const int32_t released = Release();
  if (released < 0)
    return released;

  if (!encoder_) {
    encoder_ = CreateLibraryEncoder();
    if (!encoder_)
      return kCodecError;
  }

  // One below the start rate, so that the first rate update always differs.
  const int target_kbps =
      settings.startBitrate > 0 ? static_cast<int>(settings.startBitrate) - 1
                                : 0;
  const int threads = static_cast<int>(CpuInfo::DetectNumberOfCores());
  // Counted in frames: at 30 fps this is 300, a key frame about every ten seconds.
  const int intra_period = settings.maxFramerate * 10;

  SEncParamExt param;
  memset(&param, 0, sizeof(param));
  // Fills in the library's defaults first; the assignments below then override selected fields, so
  // they must come after this call.
  encoder_->GetDefaultParams(&param);
  param.iUsageType = settings.mode == kScreensharing ? SCREEN_CONTENT_REAL_TIME
                                                     : CAMERA_VIDEO_REAL_TIME;
  param.iPicWidth = settings.width;
  param.iPicHeight = settings.height;
  // A start rate of 300 kbit/s gives 299 << 10 = 306176 bit/s. The single spatial layer below gets
  // the same figure, as it carries the whole stream.
  param.iTargetBitrate = target_kbps << 10;
  param.iRCMode = RC_BITRATE_MODE;
  param.fMaxFrameRate = settings.maxFramerate;
  param.iTemporalLayerNum = svc ? 4 : 1;
  param.iSpatialLayerNum = 1;
  SSpatialLayerConfig& layer = param.sSpatialLayers[0];
  layer.iVideoWidth = settings.width;
  layer.iVideoHeight = settings.height;
  layer.fFrameRate = settings.maxFramerate;
  layer.iSpatialBitrate = target_kbps << 10;
  layer.iMaxSpatialBitrate = static_cast<int>(settings.maxBitrate) << 10;
  layer.uiProfileIdc = PRO_BASELINE;
  layer.sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
  layer.sSliceArgument.uiSliceSizeConstraint = 1200;
  param.uiIntraPeriod = intra_period;
  param.eSpsPpsIdStrategy = CONSTANT_ID;
  param.bPrefixNalAddingCtrl = false;
  // Lets the library drop frames to hold the bit rate. Encode must therefore accept a call without
  // output and keep a key frame request alive across it.
  param.bEnableFrameSkip = true;
  param.iMaxBitrate = static_cast<int>(settings.maxBitrate) << 10;
  param.iMaxQp = qp_max;
  param.iMinQp = qp_min;
  param.uiMaxNalSize = 1200;
  param.bEnableLongTermReference = false;
  param.iLtrMarkPeriod = 30;
  param.iMultipleThreadIdc = static_cast<unsigned short>(threads);
  param.bEnableDenoise = true;
  param.bEnableBackgroundDetection = true;
  param.bEnableAdaptiveQuant = false;
  param.bEnableSceneChangeDetect = true;

  const int ret = encoder_->InitializeExt(&param);
  if (ret != 0) {
    LOG(LS_ERROR) << "fails to initialize encoder ret_val:" << ret;
    // Leaves encoder_ null, so a half-initialised library object is not used or destroyed later.
    DestroyEncoder();
    return kCodecError;
  }
  int idr_interval = intra_period;
  encoder_->SetOption(ENCODER_OPTION_IDR_INTERVAL, &idr_interval);

  // Stored only once the library has accepted the settings. Encode compares incoming frame sizes
  // with this copy, and SetRates takes its bit rate cap from it.
  settings_ = settings;
  const size_t frame_size =
      CalcBufferSize(kI420, settings.width, settings.height);
  // Starts with room for one raw I420 picture, for example 460800 bytes at 640x480, so that
  // growing during encoding is rare.
  if (!EnsureCapacity(frame_size))
    return kCodecMemory;
  encoded_image_._completeFrame = true;
  inited_ = true;
  return kCodecOk;
}

int32_t H264EncoderImpl::RegisterEncodedImageCallback(
    EncodedImageCallback* callback) {
  callback_ = callback;
  return kCodecOk;
}

// Encodes one frame and calls the callback at most once, before returning. A frame the library
// skips returns kCodecOk without a callback, so success does not imply output.
int32_t H264EncoderImpl::Encode(
    const VideoFrame& frame,
    const CodecFrameInfo* /*codec_frame_info*/,
    const std::vector<EncodedFrameType>* frame_types) {
  if (!inited_)
    return kCodecUninitialized;
  if (frame.IsZeroSize())
    return kCodecParameterError;
  if (!callback_)
    return kCodecUninitialized;

  // A change of frame size rebuilds the library encoder with otherwise unchanged settings. This
  // has to precede the key frame handling below, because InitEncode goes through Release, which
  // clears key_frame_pending_ and would lose a request made with this very frame.
  if (frame.width() != settings_.width || frame.height() != settings_.height) {
    VideoCodecSettings resized = settings_;
    resized.width = static_cast<unsigned short>(frame.width());
    resized.height = static_cast<unsigned short>(frame.height());
    const int32_t ret = InitEncode(&resized, 1, 1200);
    if (ret < 0)
      return ret;
  }

  // Only the first entry is looked at, as one stream is produced. A null or empty list asks for
  // nothing.
  if (frame_types && !frame_types->empty() &&
      (*frame_types)[0] == kKeyFrame) {
    key_frame_pending_ = true;
  }
  // Asked again for every frame until the library delivers one: a skipped
  // frame must not swallow the request.
  if (key_frame_pending_)
    encoder_->ForceIntraFrame(true, -1);

  SSourcePicture picture;
  memset(&picture, 0, sizeof(picture));
  picture.iColorFormat = videoFormatI420;
  picture.iPicWidth = frame.width();
  picture.iPicHeight = frame.height();
  picture.iStride[0] = frame.stride(kYPlane);
  picture.iStride[1] = frame.stride(kUPlane);
  picture.iStride[2] = frame.stride(kVPlane);
  // The library's structure takes non-const plane pointers, hence the casts.
  picture.pData[0] = const_cast<uint8_t*>(frame.buffer(kYPlane));
  picture.pData[1] = const_cast<uint8_t*>(frame.buffer(kUPlane));
  picture.pData[2] = const_cast<uint8_t*>(frame.buffer(kVPlane));
  // The library keeps its rate control on a millisecond clock: handed the
  // 90 kHz RTP time stamp as it is, it saw a fraction of the real frame
  // rate (and time running backwards after the wrap) and skipped frames.
  if (!timestamp_started_) {
    timestamp_started_ = true;
    unwrapped_timestamp_ = frame.timestamp();
  } else {
    // The unsigned difference read as signed gives the short way round the wrap. From 4294966396
    // to 2100 it is 3000, so the clock moves on by 3000 ticks instead of jumping back; a slightly
    // older stamp gives a small negative step.
    unwrapped_timestamp_ +=
        static_cast<int32_t>(frame.timestamp() - last_timestamp_);
  }
  last_timestamp_ = frame.timestamp();
  // 90 ticks of a 90 kHz clock make one millisecond, so a step of 3000 ticks advances the library
  // by about 33 ms.
  picture.uiTimeStamp = unwrapped_timestamp_ / 90;

  SFrameBSInfo info;
  memset(&info, 0, sizeof(info));
  const int ret = encoder_->EncodeFrame(&picture, &info);
  if (ret != 0) {
    LOG(LS_ERROR) << "webrtc::H264EncoderImpl::Encode: encode failed ret_val:"
                  << ret;
    return kCodecError;
  }
  // Nothing to deliver. key_frame_pending_ is left as it is, so the next frame asks again.
  if (info.eFrameType == videoFrameTypeSkip ||
      info.eFrameType == videoFrameTypeInvalid) {
    return kCodecOk;
  }

  encoded_image_._encodedWidth = frame.width();
  encoded_image_._encodedHeight = frame.height();
  encoded_image_._timeStamp = frame.timestamp();
  encoded_image_.ntp_time_ms_ = frame.ntp_time_ms();
  encoded_image_.capture_time_ms_ = frame.ntp_time_ms();
  encoded_image_.rotation_ = frame.rotation();
  encoded_image_._frameType = LibraryFrameType(info.eFrameType);
  // Must be reset before the loop: NAL units are appended at _length, and EnsureCapacity copies
  // that many bytes when it grows.
  encoded_image_._length = 0;

  std::vector<size_t> offsets;
  std::vector<size_t> lengths;
  int temporal_id = -1;
  int spatial_id = 0;
  // Keeps the index inside the fixed sLayerInfo array whatever count is reported.
  const int layer_count =
      std::min(std::max(info.iLayerNum, 0), MAX_LAYER_NUM_OF_FRAME);
  for (int l = 0; l < layer_count; ++l) {
    const SLayerBSInfo& layer = info.sLayerInfo[l];
    if (!layer.pBsBuf)
      continue;
    // Offset of the current NAL unit within this layer's buffer, where the units lie back to back.
    size_t position = 0;
    for (int n = 0; n < layer.iNalCount; ++n) {
      const int nal_size = layer.pNalLengthInByte[n];
      if (nal_size <= 0)
        continue;
      const uint8_t* nal = layer.pBsBuf + position;
      // Advanced before the checks that may skip this unit, otherwise the units after a skipped
      // one would be read from the wrong place.
      position += nal_size;
      // A unit no longer than its start code has no header byte to read below.
      if (static_cast<size_t>(nal_size) <= kStartCodeSize)
        continue;
      // The low five bits of the header byte hold the NAL type. Prefix units, such as one with
      // header 0x6E (0x6E & 0x1F = 14), are left out of the output; a header of 0x67 gives 7 and
      // is kept.
      if ((nal[kStartCodeSize] & 0x1F) == kNalTypePrefix)
        continue;
      if (!EnsureCapacity(encoded_image_._length + nal_size))
        return kCodecMemory;
      // The ids come from the layer of the first unit kept; the -1 start value marks that none has
      // been taken yet.
      if (temporal_id < 0) {
        temporal_id = layer.uiTemporalId;
        spatial_id = layer.uiSpatialId;
      }
      // The buffer keeps the start codes, while the table points past them. Units of 14 and 104
      // bytes give offsets 4 and 18, lengths 10 and 100, and a total _length of 118.
      offsets.push_back(encoded_image_._length + kStartCodeSize);
      lengths.push_back(nal_size - kStartCodeSize);
      memcpy(encoded_image_._buffer + encoded_image_._length, nal, nal_size);
      encoded_image_._length += nal_size;
    }
  }
  // Without a usable unit there is no callback, and a pending key frame request stays open.
  if (offsets.empty())
    return kCodecOk;
  // Cleared only when a key frame is really about to be delivered.
  if (encoded_image_._frameType == kKeyFrame)
    key_frame_pending_ = false;

  // The arrays must have room for each entry before the count is set and the loop writes to them.
  fragmentation_.VerifyAndAllocateFragmentationHeader(offsets.size());
  fragmentation_.fragmentationVectorSize =
      static_cast<uint16_t>(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    fragmentation_.fragmentationOffset[i] = offsets[i];
    fragmentation_.fragmentationLength[i] = lengths[i];
    fragmentation_.fragmentationTimeDiff[i] = 0;
    fragmentation_.fragmentationPlType[i] = 0;
  }

  CodecFrameInfo codec_info;
  memset(&codec_info, 0, sizeof(codec_info));
  codec_info.codecType = kVideoCodecH264;
  codec_info.codecSpecific.H264.svc_layer = g_h264_svc_temporal.load() ? 1 : 0;
  codec_info.codecSpecific.H264.temporal_layer =
      static_cast<uint8_t>(temporal_id);
  codec_info.codecSpecific.H264.spatial_svc = 0;
  codec_info.codecSpecific.H264.spatial_layer =
      static_cast<uint8_t>(spatial_id);
  // The image points into buffer_, which the next Encode overwrites or replaces and Release frees.
  // A receiver that needs the bytes after returning must copy them.
  callback_->OnEncodedImage(encoded_image_, &codec_info, &fragmentation_);
  return kCodecOk;
}

// Loss and round-trip time are accepted but do not affect the encoder.
int32_t H264EncoderImpl::SetChannelConditions(uint32_t /*packet_loss*/,
                                              int64_t /*rtt*/) {
  return kCodecOk;
}

// Applies a new bit rate in kbit/s and a frame rate to the running encoder. The bit rate is capped
// at the configured maximum when there is one; a frame rate of 0 is refused before anything
// changes.
int32_t H264EncoderImpl::SetRates(uint32_t bitrate, uint32_t framerate) {
  if (!inited_)
    return kCodecUninitialized;
  if (framerate == 0)
    return kCodecParameterError;
  if (settings_.maxBitrate > 0 && bitrate > settings_.maxBitrate)
    bitrate = settings_.maxBitrate;
  if (!encoder_)
    return kCodecOk;

  // The requested rate becomes the library's maximum and the target sits 5% below it: 1000 kbit/s
  // gives a maximum of 1024000 and a target of 972800 bit/s.
  const int new_max = static_cast<int>(bitrate << 10);
  const int new_target = static_cast<int>(new_max * 0.95);

  SBitrateInfo present_max;
  SBitrateInfo present_target;
  memset(&present_max, 0, sizeof(present_max));
  memset(&present_target, 0, sizeof(present_target));
  present_max.iLayer = SPATIAL_LAYER_0;
  present_target.iLayer = SPATIAL_LAYER_0;
  if (encoder_->GetOption(ENCODER_OPTION_MAX_BITRATE, &present_max) != 0 ||
      encoder_->GetOption(ENCODER_OPTION_BITRATE, &present_target) != 0) {
    LOG(LS_WARNING) << "get max and cur bitrate failed.";
    return kCodecError;
  }

  SBitrateInfo max_info;
  max_info.iLayer = SPATIAL_LAYER_0;
  max_info.iBitrate = new_max;
  SBitrateInfo target_info;
  target_info.iLayer = SPATIAL_LAYER_0;
  target_info.iBitrate = new_target;
  // The library refuses a target above its maximum, so the maximum moves
  // first when it has to make room.
  const bool max_first = present_max.iBitrate < new_target;
  // Two steps in either order. Going from a maximum of 512000 to 1024000, the new target 972800
  // does not fit yet, so the maximum is set first. Going back down, the target 486400 already fits
  // under 1024000, so it is lowered first and the maximum follows, never dropping below the target
  // in between.
  for (int step = 0; step < 2; ++step) {
    const bool set_max = (step == 0) == max_first;
    const int ret =
        set_max ? encoder_->SetOption(ENCODER_OPTION_MAX_BITRATE, &max_info)
                : encoder_->SetOption(ENCODER_OPTION_BITRATE, &target_info);
    if (ret != 0) {
      LOG(LS_WARNING) << "set " << (set_max ? "max" : "target")
                      << " bitrate failed. maxBitrate=" << new_max
                      << ",targetBitrate=" << new_target;
      return kCodecError;
    }
  }

  // The option takes a float by pointer. The log below shows the requested rate, not the raised
  // one.
  float fps = static_cast<float>(framerate);
  if (fps < kMinLibraryFrameRate)
    fps = kMinLibraryFrameRate;
  LOG(LS_VERBOSE) << "maxBitrate=" << new_max << ",targetBitrate=" << new_target
                  << ",fps:" << framerate;
  if (encoder_->SetOption(ENCODER_OPTION_FRAME_RATE, &fps) != 0) {
    LOG(LS_WARNING) << "failed. new_framerate:" << framerate;
    return kCodecError;
  }
  return kCodecOk;
}

H264DecoderImpl::H264DecoderImpl()
    : callback_(nullptr), inited_(false), decoder_(nullptr) {
  LOG(LS_INFO) << "webrtc::H264DecoderImpl::H264DecoderImpl";
}

H264DecoderImpl::~H264DecoderImpl() {
  LOG(LS_INFO) << "webrtc::H264DecoderImpl::~H264DecoderImpl";
  Release();
}

// Can be called repeatedly. settings_ and the callback are kept, which Reset depends on.
int32_t H264DecoderImpl::Release() {
  if (decoder_) {
    decoder_->Uninitialize();
    WelsDestroyDecoder(decoder_);
    decoder_ = nullptr;
  }
  inited_ = false;
  return kCodecOk;
}

// Replaces any existing library decoder with a new one. inited_ becomes true only after the
// library's Initialize has succeeded, so Decode can rely on decoder_ being set.
int32_t H264DecoderImpl::InitDecode(const VideoCodecSettings* codec_settings,
                                    int32_t /*number_of_cores*/) {
  if (!codec_settings)
    return kCodecParameterError;
  // Copied before the old decoder is released, so the rest works on values of its own.
  const VideoCodecSettings settings = *codec_settings;
  const int32_t released = Release();
  if (released < 0)
    return released;

  const long created = WelsCreateDecoder(&decoder_);
  if (created != 0 || !decoder_) {
    decoder_ = nullptr;
    LOG(LS_ERROR) << "WelsCreateDecoder failed. ret_val:" << created;
    return kCodecError;
  }
  SDecodingParam param;
  memset(&param, 0, sizeof(param));
  param.uiTargetDqLayer = 255;
  // Damaged or lost slices are filled by copying from an earlier picture, so Decode may receive a
  // picture together with an error state.
  param.eEcActiveIdc = ERROR_CON_SLICE_COPY;
  param.bParseOnly = false;
  param.sVideoProperty.eVideoBsType = VIDEO_BITSTREAM_AVC;
  const long ret = decoder_->Initialize(&param);
  if (ret != 0) {
    // Undone here by hand, leaving decoder_ null so that a later Release does not destroy it
    // twice.
    decoder_->Uninitialize();
    WelsDestroyDecoder(decoder_);
    decoder_ = nullptr;
    LOG(LS_ERROR) << "Initialize failed. ret_val:" << ret;
    return kCodecError;
  }
  settings_ = settings;
  inited_ = true;
  int concealment = ERROR_CON_SLICE_COPY;
  decoder_->SetOption(DECODER_OPTION_ERROR_CON_IDC, &concealment);
  LOG(LS_INFO) << "width:" << settings.width << ",height:" << settings.height
               << ",maxFramerate:" << static_cast<int>(settings.maxFramerate)
               << ",startBitrate:" << settings.startBitrate
               << ",maxBitrate:" << settings.maxBitrate;
  return kCodecOk;
}

int32_t H264DecoderImpl::RegisterDecodedImageCallback(
    DecodedImageCallback* callback) {
  callback_ = callback;
  return kCodecOk;
}

// Discards the decoding state, reference pictures included, by building a new library decoder from
// the last accepted settings. The registered callback stays in place.
int32_t H264DecoderImpl::Reset() {
  if (!inited_)
    return kCodecUninitialized;
  const VideoCodecSettings settings = settings_;
  InitDecode(&settings, 1);
  return kCodecOk;
}

// Decodes one access unit and delivers at most one picture, through the callback, before
// returning. The arguments are checked before the library sees the data.
int32_t H264DecoderImpl::Decode(const EncodedImage& input_image,
                                bool /*missing_frames*/,
                                const RTPFragmentationHeader* /*fragmentation*/,
                                const CodecFrameInfo* codec_frame_info,
                                int64_t /*render_time_ms*/) {
  if (!inited_) {
    LOG(LS_ERROR) << "decoder is not initialized.";
    return kCodecUninitialized;
  }
  if (!callback_) {
    LOG(LS_ERROR) << "decode complete call back is not set.";
    return kCodecNoOutput;
  }
  if (!input_image._buffer || input_image._length == 0) {
    LOG(LS_ERROR) << "null buffer.";
    return kCodecParameterError;
  }
  if (!codec_frame_info) {
    LOG(LS_ERROR) << "no codec info.";
    return kCodecParameterError;
  }
  if (codec_frame_info->codecType != kVideoCodecH264) {
    LOG(LS_ERROR) << "non h264 codec:" << codec_frame_info->codecType;
    return kCodecParameterError;
  }
  // The library takes the length as an int, so a larger value could not be passed without changing
  // in the cast below.
  if (input_image._length > static_cast<size_t>(INT32_MAX)) {
    LOG(LS_ERROR) << "null buffer.";
    return kCodecParameterError;
  }

  // Filled by the library with pointers to its own picture memory; nothing here frees them.
  uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  SBufferInfo info;
  memset(&info, 0, sizeof(info));
  // Without delay: the picture comes out of the call that carries it, so
  // that its time stamp is the one of this image.
  const DECODING_STATE state = decoder_->DecodeFrameNoDelay(
      input_image._buffer, static_cast<int>(input_image._length), planes,
      &info);
  // Only logged at this point. An error state does not rule out a concealed picture, so
  // iBufferStatus decides below whether there is something to deliver.
  if (state != dsErrorFree) {
    LOG(LS_VERBOSE) << "openH264 decoding fails with error:" << state
                    << ",in_img.len:" << input_image._length
                    << " ts:" << input_image._timeStamp << " "
                    << (input_image._frameType == kKeyFrame ? "I" : "P");
  }
  if (info.iBufferStatus != 1) {
    // A frame the library refused without a picture (an IDR whose parameter
    // sets were lost, a slice whose reference is gone) is an error, so that
    // the receiver asks for a key frame; reported as "no picture yet" it
    // would leave the video frozen until the sender happens to send one.
    // Parameter sets alone give no picture and no error.
    return state != dsErrorFree ? kCodecError : kCodecNoOutput;
  }

  const SSysMEMBuffer& picture = info.UsrData.sSystemBuffer;
  const int width = picture.iWidth;
  const int height = picture.iHeight;
  const int stride_y = picture.iStride[0];
  // The library reports one stride for both chroma planes, so it is used for U and V alike. Chroma
  // width rounds up: a picture 641 wide needs at least 321 bytes per chroma row.
  const int stride_uv = picture.iStride[1];
  // What the library hands back is checked like any outside value.
  if (!planes[0] || !planes[1] || !planes[2] || width <= 0 || height <= 0 ||
      stride_y < width || stride_uv < (width + 1) / 2) {
    LOG(LS_ERROR) << "webrtc::H264DecoderImpl::Decode: bad picture "
                  << width << "x" << height;
    return kCodecError;
  }
  decoded_image_.CreateFrame(planes[0], planes[1], planes[2], width, height,
                             stride_y, stride_uv, stride_uv,
                             input_image.rotation_);
  // Time stamps and rotation come from the input image, not from the library, which is why the
  // picture has to belong to this same call.
  decoded_image_.set_timestamp(input_image._timeStamp);
  decoded_image_.set_ntp_time_ms(input_image.ntp_time_ms_);
  callback_->OnDecodedFrame(decoded_image_);
  return kCodecOk;
}

}  // namespace webrtc
