/*
 * Wraps x265 as an encoder and the libOpenHevc interface as a decoder, both working synchronously:
 * a frame or access unit goes in, and any result reaches the registered callback before the call
 * returns. The encoder gets its library functions from a table whose users are counted
 * process-wide under a mutex. InitEncode or InitDecode has to succeed before coding can start, and
 * both drop the previous library state first. Encoded NAL units are gathered into one growing
 * buffer, described by a fragment table that is reused from frame to frame.
 */
#include "webrtc/modules/video_coding/codecs/h265/h265_impl.h"

#include <string.h>
#include <x265.h>

#include <algorithm>
#include <mutex>
#include <new>

#include "webrtc/base/logging.h"
#include "webrtc/common_video/webrtc_libyuv.h"

namespace webrtc {

namespace {

// x265's clean-up is process-wide: it runs when the last encoder that holds
// the table lets go, never under a live one.
std::mutex& LiveMutex() {
  // Allocated once and never freed, so it can still be locked by an encoder that is destroyed
  // during process exit.
  static std::mutex* const mutex = new std::mutex();
  return *mutex;
}
// Counts encoders that hold the table, not H265EncoderImpl objects: one that was never
// initialised, or was released, does not count. Read and written under LiveMutex.
int g_live_encoders = 0;

// A successful call must be paired with exactly one ReleaseApi. A null result is not counted, so
// it must not be released.
const x265_api* AcquireApi() {
  std::lock_guard<std::mutex> lock(LiveMutex());
  const x265_api* api = x265_api_get(0);
  if (api)
    ++g_live_encoders;
  return api;
}

void ReleaseApi(const x265_api* api) {
  std::lock_guard<std::mutex> lock(LiveMutex());
  // The lock is held during cleanup as well, so a thread in AcquireApi waits until it is over
  // rather than receiving the table halfway through.
  if (--g_live_encoders == 0)
    api->cleanup();
}

}  // namespace

H265Encoder* H265Encoder::Create() {
  return new H265EncoderImpl();
}

H265Decoder* H265Decoder::Create() {
  return new H265DecoderImpl();
}

int H265EncoderImpl::LiveEncodersForTesting() {
  std::lock_guard<std::mutex> lock(LiveMutex());
  return g_live_encoders;
}

H265EncoderImpl::H265EncoderImpl()
    : callback_(nullptr),
      inited_(false),
      current_bitrate_(500),
      api_(nullptr),
      param_(nullptr),
      encoder_(nullptr),
      picture_(nullptr),
      reconfigurations_(0) {}

// Release closes whatever is still open, so an owner may delete the encoder without releasing it
// first.
H265EncoderImpl::~H265EncoderImpl() {
  Release();
  LOG(LS_INFO) << "webrtc::H265EncoderImpl::~H265EncoderImpl";
}

// Copes with an encoder that is only partly set up, which is why InitEncode can call it from its
// failure paths. A second call finds api_ null and closes nothing. The callback is kept, so it
// need not be registered again after a new InitEncode.
int32_t H265EncoderImpl::Release() {
  buffer_.reset();
  encoded_image_._buffer = nullptr;
  // With size and length at 0, the next EnsureCapacity allocates afresh and copies nothing from
  // the buffer that was just freed.
  encoded_image_._size = 0;
  encoded_image_._length = 0;
  if (api_) {
    if (encoder_)
      api_->encoder_close(encoder_);
    if (picture_)
      api_->picture_free(picture_);
    if (param_)
      api_->param_free(param_);
    // This comes last because the calls above go through the table, and letting go of it may run
    // the process-wide clean-up.
    ReleaseApi(api_);
  }
  encoder_ = nullptr;
  picture_ = nullptr;
  param_ = nullptr;
  api_ = nullptr;
  inited_ = false;
  return kCodecOk;
}

// Makes room for at least size bytes in total and keeps the first _length bytes. When the
// allocation fails, the old buffer and its contents stay as they were.
bool H265EncoderImpl::EnsureCapacity(size_t size) {
  if (size <= encoded_image_._size)
    return true;
  // Growing by half keeps the number of copies low when units are appended one by one. From 460800
  // bytes, a need for 460801 gives 691200; a need for 900000 gives exactly that.
  const size_t capacity = std::max(size, encoded_image_._size * 3 / 2);
  std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
  if (!grown)
    return false;
  if (encoded_image_._length)
    memcpy(grown.get(), buffer_.get(), encoded_image_._length);
  buffer_ = std::move(grown);
  // The image points into buffer_, so the pointer has to follow every move.
  encoded_image_._buffer = buffer_.get();
  encoded_image_._size = capacity;
  return true;
}

int32_t H265EncoderImpl::InitEncode(const VideoCodecSettings* codec_settings,
                                    int32_t number_of_cores,
                                    size_t /*max_payload_size*/) {
  // The checks come before Release, so refused settings leave a running encoder untouched. Past
  // this point the old encoder is gone even if the new one cannot be opened. The start rate is
  // compared with the maximum only if that is not 0.
  if (!codec_settings || codec_settings->maxFramerate == 0 ||
      (codec_settings->maxBitrate > 0 &&
       codec_settings->startBitrate > codec_settings->maxBitrate) ||
      codec_settings->width == 0 || codec_settings->height == 0 ||
      number_of_cores < 1) {
    return kCodecParameterError;
  }
  const VideoCodecSettings settings = *codec_settings;
  const int32_t released = Release();
  if (released < 0)
    return released;

  api_ = AcquireApi();
  if (!api_) {
    LOG(LS_ERROR) << "fails to create encoder,has no library .";
    return kCodecError;
  }
  // Must match the rate given to x265 below, because SetRates compares new requests with it and
  // does nothing when they are equal.
  current_bitrate_ = settings.startBitrate;
  param_ = api_->param_alloc();
  if (!param_) {
    LOG(LS_ERROR) << "x265 encoder param alloc failed.";
    Release();
    return kCodecError;
  }
  // The preset call fills in the whole parameter struct, so it has to come before the individual
  // settings below. The zerolatency tune turns off lookahead and B-frames; Encode relies on this
  // when it labels the output with the data of the frame just passed in.
  if (api_->param_default_preset(param_, "ultrafast", "zerolatency") < 0) {
    LOG(LS_ERROR) << "x265 encoder preset or tune unrecognized.";
    Release();
    return kCodecError;
  }
  // Repeats the parameter sets with each key frame, so a receiver that joins late can start there.
  param_->bRepeatHeaders = 1;
  // A requested key frame must be an IDR a joining receiver can start at,
  // not an open-GOP CRA.
  param_->bOpenGOP = 0;
  param_->internalCsp = X265_CSP_I420;
  param_->sourceWidth = settings.width;
  param_->sourceHeight = settings.height;
  param_->fpsNum = settings.maxFramerate;
  param_->fpsDenom = 1;
  param_->rc.rateControlMode = X265_RC_ABR;
  // x265 takes this in kbit/s, the unit of the settings, so no conversion is needed.
  param_->rc.bitrate = static_cast<int>(settings.startBitrate);
  // The quantiser stays within 10 to 40. With the upper end capped, difficult content may exceed
  // the bitrate rather than get coarser.
  param_->rc.qpMax = 40;
  param_->rc.qpMin = 10;
  // x265 writes to stderr; only its errors are worth that.
  param_->logLevel = X265_LOG_ERROR;

  // One picture struct serves all frames; Encode only refills its fields.
  picture_ = api_->picture_alloc();
  if (picture_)
    api_->picture_init(param_, picture_);
  // A failed picture allocation skips the open and ends in the same error path as a failed open.
  encoder_ = picture_ ? api_->encoder_open(param_) : nullptr;
  if (!encoder_) {
    LOG(LS_ERROR) << "x265 encoder create failed.";
    Release();
    return kCodecError;
  }
  // Stored only once the encoder is open, as Encode compares frame sizes with it to decide whether
  // to start over.
  settings_ = settings;
  // Room for one raw I420 frame, for example 460800 bytes at 640x480. It is a starting size, not a
  // limit, as Encode grows the buffer when needed.
  if (!EnsureCapacity(CalcBufferSize(kI420, settings.width, settings.height))) {
    Release();
    return kCodecMemory;
  }
  encoded_image_._completeFrame = true;
  inited_ = true;
  return kCodecOk;
}

int32_t H265EncoderImpl::RegisterEncodedImageCallback(
    EncodedImageCallback* callback) {
  // The pointer is not owned, so the callback must outlive its use here or be replaced first. Null
  // is accepted and makes Encode refuse frames.
  callback_ = callback;
  return kCodecOk;
}

int32_t H265EncoderImpl::Encode(
    const VideoFrame& frame,
    const CodecFrameInfo* /*codec_frame_info*/,
    const std::vector<EncodedFrameType>* frame_types) {
  if (!inited_)
    return kCodecUninitialized;
  if (frame.IsZeroSize())
    return kCodecParameterError;
  if (!callback_ || !api_)
    return kCodecUninitialized;

  // Only the first entry counts, as a single stream is produced; a null or empty list means a
  // delta frame.
  const EncodedFrameType requested =
      (frame_types && !frame_types->empty()) ? (*frame_types)[0] : kDeltaFrame;
  // A frame of another size rebuilds the encoder with otherwise unchanged settings. InitEncode
  // ignores the payload size and only checks that the core count is at least 1, so the two
  // literals have no further effect. If it fails, the encoder stays uninitialised.
  if (frame.width() != settings_.width || frame.height() != settings_.height) {
    VideoCodecSettings resized = settings_;
    resized.width = static_cast<unsigned short>(frame.width());
    resized.height = static_cast<unsigned short>(frame.height());
    const int32_t ret = InitEncode(&resized, 1, 1200);
    if (ret < 0)
      return ret;
  }

  // IDR forces a key frame at this picture; AUTO leaves the choice to x265.
  picture_->sliceType = requested == kKeyFrame ? X265_TYPE_IDR : X265_TYPE_AUTO;
  picture_->colorSpace = X265_CSP_I420;
  picture_->bitDepth = 8;
  // The picture borrows the frame's planes without copying. The const is cast away because the
  // struct has plain void pointers.
  picture_->planes[0] = const_cast<uint8_t*>(frame.buffer(kYPlane));
  picture_->planes[1] = const_cast<uint8_t*>(frame.buffer(kUPlane));
  picture_->planes[2] = const_cast<uint8_t*>(frame.buffer(kVPlane));
  picture_->stride[0] = frame.stride(kYPlane);
  picture_->stride[1] = frame.stride(kUPlane);
  picture_->stride[2] = frame.stride(kVPlane);
  picture_->framesize = frame.allocated_size(kYPlane) +
                        frame.allocated_size(kUPlane) +
                        frame.allocated_size(kVPlane);
  picture_->height = frame.height();
  picture_->pts = frame.timestamp();

  x265_nal* nals = nullptr;
  uint32_t nal_count = 0;
  const int ret =
      api_->encoder_encode(encoder_, &nals, &nal_count, picture_, nullptr);
  if (ret < 0) {
    LOG(LS_ERROR) << "x265 encoded failed.";
    return kCodecError;
  }
  // No units means no image for this frame: the call succeeds, but the callback is not run.
  if (nal_count == 0)
    return kCodecOk;

  encoded_image_._encodedWidth = frame.width();
  encoded_image_._encodedHeight = frame.height();
  encoded_image_._timeStamp = frame.timestamp();
  encoded_image_.ntp_time_ms_ = frame.ntp_time_ms();
  encoded_image_.capture_time_ms_ = frame.ntp_time_ms();
  encoded_image_.rotation_ = frame.rotation();
  encoded_image_._frameType = requested == kKeyFrame ? kKeyFrame : kDeltaFrame;
  // The length doubles as the write position below, and EnsureCapacity copies that many bytes, so
  // it has to start at 0 for each frame.
  encoded_image_._length = 0;

  fragmentation_.VerifyAndAllocateFragmentationHeader(nal_count);
  fragmentation_.fragmentationVectorSize = static_cast<uint16_t>(nal_count);
  for (uint32_t i = 0; i < nal_count; ++i) {
    const uint8_t* payload = nals[i].payload;
    const size_t size = nals[i].sizeBytes;
    // Start codes may be three or four bytes long. They stay in the buffer, but the fragments skip
    // them: a 24-byte unit with a four-byte code, written at position 100, gets offset 104 and
    // length 20.
    size_t start_code = 0;
    if (size >= 3 && payload[0] == 0 && payload[1] == 0 && payload[2] == 1)
      start_code = 3;
    else if (size >= 4 && payload[0] == 0 && payload[1] == 0 &&
             payload[2] == 0 && payload[3] == 1)
      start_code = 4;
    // This may move the buffer, so positions are kept as offsets and _buffer is read again for the
    // copy. On failure the frame is dropped without a callback.
    if (!EnsureCapacity(encoded_image_._length + size))
      return kCodecMemory;
    fragmentation_.fragmentationOffset[i] = encoded_image_._length + start_code;
    fragmentation_.fragmentationLength[i] = size - start_code;
    fragmentation_.fragmentationTimeDiff[i] = 0;
    fragmentation_.fragmentationPlType[i] = 0;
    memcpy(encoded_image_._buffer + encoded_image_._length, payload, size);
    encoded_image_._length += size;
  }
  CodecFrameInfo info;
  memset(&info, 0, sizeof(info));
  info.codecType = kVideoCodecH265;
  // Image and fragment table are members that the next Encode overwrites, and info is a local, so
  // a callback that needs them later has to copy them.
  callback_->OnEncodedImage(encoded_image_, &info, &fragmentation_);
  return kCodecOk;
}

int32_t H265EncoderImpl::SetChannelConditions(uint32_t /*packet_loss*/,
                                              int64_t /*rtt*/) {
  return kCodecOk;
}

int32_t H265EncoderImpl::SetRates(uint32_t bitrate, uint32_t framerate) {
  if (!inited_)
    return kCodecUninitialized;
  if (framerate == 0)
    return kCodecParameterError;
  // Clamped before the comparison: with a maximum of 1500 and the encoder already at 1500, a
  // request for 2000 becomes 1500 and no reconfiguration takes place.
  if (settings_.maxBitrate > 0 && bitrate > settings_.maxBitrate)
    bitrate = settings_.maxBitrate;
  if (bitrate == current_bitrate_)
    return kCodecOk;
  current_bitrate_ = bitrate;
  if (api_ && encoder_) {
    // The parameter struct is kept from InitEncode for this purpose, so the fields not changed
    // here go back to x265 as they were.
    param_->rc.bitrate = static_cast<int>(bitrate);
    param_->fpsNum = framerate;
    param_->fpsDenom = 1;
    api_->encoder_reconfig(encoder_, param_);
    ++reconfigurations_;
  }
  return kCodecOk;
}

H265DecoderImpl::H265DecoderImpl()
    : callback_(nullptr), inited_(false), decoder_(nullptr) {
  memset(&output_, 0, sizeof(output_));
}

H265DecoderImpl::~H265DecoderImpl() {
  Release();
}

// May be called repeatedly, since the handle is cleared after closing. The callback and the stored
// settings stay.
int32_t H265DecoderImpl::Release() {
  if (decoder_) {
    libOpenHevcClose(decoder_);
    decoder_ = nullptr;
  }
  inited_ = false;
  return kCodecOk;
}

int32_t H265DecoderImpl::InitDecode(const VideoCodecSettings* codec_settings,
                                    int32_t /*number_of_cores*/) {
  if (!codec_settings)
    return kCodecParameterError;
  // A null argument is refused before this point and leaves a running decoder alone; from here on
  // the old one is closed first.
  const VideoCodecSettings settings = *codec_settings;
  const int32_t released = Release();
  if (released < 0)
    return released;
  decoder_ = libOpenHevcInit(1, 1);
  if (!decoder_) {
    LOG(LS_ERROR) << "webrtc::H265DecoderImpl::InitDecode: no decoder";
    return kCodecError;
  }
  libOpenHevcSetCheckMD5(decoder_, 1);
  libOpenHevcSetDebugMode(decoder_, 0);
  libOpenHevcStartDecoder(decoder_);
  libOpenHevcSetTemporalLayer_id(decoder_, 7);
  libOpenHevcSetActiveDecoders(decoder_, 0);
  libOpenHevcSetViewLayers(decoder_, 0);
  // Kept so that Reset can open the decoder again with the same values.
  settings_ = settings;
  inited_ = true;
  LOG(LS_INFO) << "width:" << settings.width << ",height:" << settings.height
               << ",maxFramerate:" << static_cast<int>(settings.maxFramerate)
               << ",startBitrate:" << settings.startBitrate
               << ",maxBitrate:" << settings.maxBitrate;
  return kCodecOk;
}

int32_t H265DecoderImpl::RegisterDecodedImageCallback(
    DecodedImageCallback* callback) {
  callback_ = callback;
  return kCodecOk;
}

int32_t H265DecoderImpl::Reset() {
  if (!inited_)
    return kCodecUninitialized;
  // Closing and reopening drops reference pictures and parameter sets, so decoding can resume only
  // at a key frame that brings its parameter sets along. The callback stays registered.
  const VideoCodecSettings settings = settings_;
  InitDecode(&settings, 1);
  return kCodecOk;
}

int32_t H265DecoderImpl::Decode(const EncodedImage& input_image,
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
    return kCodecUninitialized;
  }
  // The library takes the length as an int, so anything above INT32_MAX is refused before the cast
  // below could turn it negative.
  if (!input_image._buffer || input_image._length == 0 ||
      input_image._length > static_cast<size_t>(INT32_MAX)) {
    LOG(LS_ERROR) << "null buffer.";
    return kCodecParameterError;
  }
  if (!codec_frame_info) {
    LOG(LS_ERROR) << "no codec info.";
    return kCodecError;
  }
  if (codec_frame_info->codecType != kVideoCodecH265) {
    LOG(LS_ERROR) << "non h265 codec:" << codec_frame_info->codecType;
    return kCodecError;
  }
  // A negative result means that the unit was refused, 0 that it gave no picture, and 1 or more
  // that one can be fetched.
  const int got = libOpenHevcDecode(decoder_, input_image._buffer,
                                    static_cast<int>(input_image._length),
                                    input_image._timeStamp);
  if (got < 1) {
    LOG(LS_ERROR) << "has no decoded frame:" << got;
    // A unit the library refused (lost parameter sets, a broken slice) is
    // an error, so that the receiver asks for a key frame; reported as "no
    // picture yet" it would leave the video frozen. Parameter sets alone
    // give no picture and no error.
    return got < 0 ? kCodecError : kCodecOk;
  }
  // Without an output picture the callback is not run, and the call still counts as a success.
  if (libOpenHevcGetOutput(decoder_, 1, &output_) != 1)
    return kCodecOk;
  decoded_image_.CreateFrame(output_.planes[0], output_.planes[1],
                             output_.planes[2], output_.width, output_.height,
                             output_.pitches[0], output_.pitches[1],
                             output_.pitches[2]);
  // The stamps come from the unit just fed in, which fits streams whose pictures come out in the
  // same call, without reordering.
  decoded_image_.set_timestamp(input_image._timeStamp);
  decoded_image_.set_ntp_time_ms(input_image.ntp_time_ms_);
  callback_->OnDecodedFrame(decoded_image_);
  return kCodecOk;
}

}  // namespace webrtc
