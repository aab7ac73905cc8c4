/*
 * Passes raw I420 pictures through the codec interface without compressing them. The encoder
 * writes width and height as two big-endian 16-bit numbers, then the packed planes, into one
 * buffer that it reuses; the decoder reads the sizes back, checks them against the image length
 * and copies the planes into its own frame. Each side refuses frames until it has been initialised
 * and given a callback, and hands its result to that callback before the call returns. No picture
 * depends on another, so rates, channel conditions and resets have nothing to act on.
 */
#include "webrtc/modules/video_coding/codecs/i420/i420.h"

#include <new>

#include "webrtc/base/logging.h"
#include "webrtc/common_video/webrtc_libyuv.h"

namespace webrtc {

namespace {

const size_t kHeaderSize = I420Decoder::kHeaderSize;
const int kMaxDimension = 0xFFFF;

// Y, U and V packed without padding; 64-bit so that no size can wrap.
uint64_t PackedSize(uint64_t width, uint64_t height) {
  // Chroma sizes round up, so odd pictures keep their last column and row: 5x3 takes 15 + 2 * 3 *
  // 2 = 27 bytes.
  return width * height + 2 * ((width + 1) / 2) * ((height + 1) / 2);
}

}  // namespace

I420Encoder::I420Encoder()
    : inited_(false), encoded_complete_callback_(nullptr) {}

I420Encoder::~I420Encoder() {
  Release();
}

int32_t I420Encoder::Release() {
  buffer_.reset();
  // The image points into the buffer just freed, so its fields are cleared with it. The callback
  // stays registered.
  encoded_image_._buffer = nullptr;
  encoded_image_._size = 0;
  encoded_image_._length = 0;
  inited_ = false;
  return kCodecOk;
}

bool I420Encoder::Allocate(size_t size) {
  // The old contents are not kept. On failure the size is 0, so the next Encode finds the buffer
  // too small and tries to allocate again.
  buffer_.reset(new (std::nothrow) uint8_t[size]);
  encoded_image_._buffer = buffer_.get();
  encoded_image_._size = buffer_ ? size : 0;
  encoded_image_._length = 0;
  return buffer_ != nullptr;
}

int32_t I420Encoder::InitEncode(const VideoCodecSettings* codec_settings,
                                int32_t /*number_of_cores*/,
                                size_t /*max_payload_size*/) {
  if (!codec_settings || codec_settings->width < 1 ||
      codec_settings->height < 1) {
    return kCodecParameterError;
  }
  if (!Allocate(kHeaderSize +
                PackedSize(codec_settings->width, codec_settings->height))) {
    return kCodecMemory;
  }
  inited_ = true;
  return kCodecOk;
}

int32_t I420Encoder::RegisterEncodedImageCallback(
    EncodedImageCallback* callback) {
  encoded_complete_callback_ = callback;
  return kCodecOk;
}

int32_t I420Encoder::Encode(const VideoFrame& frame,
                            const CodecFrameInfo* /*codec_frame_info*/,
                            const std::vector<EncodedFrameType>* /*types*/) {
  if (!inited_ || !encoded_complete_callback_)
    return kCodecUninitialized;

  // Each picture is complete in itself, so all of them are key frames.
  encoded_image_._frameType = kKeyFrame;
  encoded_image_._timeStamp = frame.timestamp();
  encoded_image_._encodedWidth = frame.width();
  encoded_image_._encodedHeight = frame.height();

  const int width = frame.width();
  const int height = frame.height();
  // The header has 16 bits for each.
  if (width > kMaxDimension || height > kMaxDimension)
    return kCodecSizeError;

  const size_t required = kHeaderSize + PackedSize(width, height);
  // Frames may differ in size from the settings. After InitEncode with 4x4 there is room for 24
  // bytes of planes; a 6x4 frame needs 36 and gets a new buffer, while smaller frames reuse the
  // old one.
  if (encoded_image_._size < required && !Allocate(required))
    return kCodecMemory;

  uint8_t* out = encoded_image_._buffer;
  // High byte first: 1280 is written as 5, 0 and 720 as 2, 208.
  out[0] = static_cast<uint8_t>(width >> 8);
  out[1] = static_cast<uint8_t>(width);
  out[2] = static_cast<uint8_t>(height >> 8);
  out[3] = static_cast<uint8_t>(height);

  const int copied = ExtractBuffer(frame, encoded_image_._size - kHeaderSize,
                                   out + kHeaderSize);
  if (copied < 0)
    return kCodecMemory;
  encoded_image_._length = kHeaderSize + copied;
  // The image points at the encoder's own buffer, which the next Encode overwrites, so a receiver
  // that keeps the data has to copy it. Codec info and fragmentation are null here.
  encoded_complete_callback_->OnEncodedImage(encoded_image_, nullptr, nullptr);
  return kCodecOk;
}

int32_t I420Encoder::SetChannelConditions(uint32_t /*packet_loss*/,
                                          int64_t /*rtt*/) {
  return kCodecOk;
}

// The size of a raw picture follows from its dimensions alone, so there is no rate to adjust.
int32_t I420Encoder::SetRates(uint32_t /*bitrate*/, uint32_t /*framerate*/) {
  return kCodecOk;
}

int32_t I420Encoder::GetCodecConfigParameters(uint8_t* /*buffer*/,
                                              int32_t /*size*/) {
  return kCodecOk;
}

I420Decoder::I420Decoder()
    : width_(0),
      height_(0),
      inited_(false),
      decode_complete_callback_(nullptr) {}

I420Decoder::~I420Decoder() {
  Release();
}

int32_t I420Decoder::InitDecode(const VideoCodecSettings* codec_settings,
                                int32_t /*number_of_cores*/) {
  if (!codec_settings || codec_settings->width < 1 ||
      codec_settings->height < 1) {
    return kCodecParameterError;
  }
  width_ = codec_settings->width;
  height_ = codec_settings->height;
  inited_ = true;
  return kCodecOk;
}

int32_t I420Decoder::Decode(const EncodedImage& input_image,
                            bool /*missing_frames*/,
                            const RTPFragmentationHeader* /*fragmentation*/,
                            const CodecFrameInfo* /*codec_frame_info*/,
                            int64_t /*render_time_ms*/) {
  // The order of the checks decides the result: a null buffer is a parameter error even on a
  // decoder that was never initialised.
  if (!input_image._buffer)
    return kCodecParameterError;
  if (!decode_complete_callback_)
    return kCodecUninitialized;
  if (input_image._length == 0 || !input_image._completeFrame)
    return kCodecParameterError;
  if (!inited_)
    return kCodecUninitialized;
  // Has to come before the header is read and before kHeaderSize is subtracted from the length,
  // which would wrap for a shorter image.
  if (input_image._length < kHeaderSize) {
    LOG(LS_WARNING) << this
                    << ": webrtc::I420Decoder::Decode: " << input_image._length
                    << " bytes hold no size header";
    return kCodecError;
  }

  const uint8_t* in = input_image._buffer;
  const int width = (in[0] << 8) | in[1];
  const int height = (in[2] << 8) | in[3];
  // Two 16-bit sizes can ask for about 6.4 billion bytes, at 65535x65535, hence the 64-bit result
  // and the limit below. Bytes beyond the frame are ignored.
  const uint64_t frame_size = PackedSize(width, height);
  // Sizes come from the sender: an empty picture, one whose byte count
  // does not fit 32 bits, or one larger than the image is refused before
  // any plane is read.
  if (width == 0 || height == 0 || frame_size > 0xFFFFFFFFu ||
      input_image._length - kHeaderSize < frame_size) {
    LOG(LS_WARNING) << this << ": webrtc::I420Decoder::Decode: " << width << "x"
                    << height << " does not fit " << input_image._length
                    << " bytes";
    return kCodecError;
  }
  // The sizes in the header replace those given to InitDecode, so the picture size may change from
  // one image to the next.
  width_ = width;
  height_ = height;

  const int half_width = (width + 1) / 2;
  // Strides equal to the row widths, with chroma rounded up as in PackedSize.
  decoded_image_.CreateEmptyFrame(width, height, width, half_width, half_width);
  if (ConvertToI420(kI420, in + kHeaderSize, 0, 0, width, height,
                    static_cast<size_t>(frame_size), kVideoRotation_0,
                    &decoded_image_) < 0) {
    return kCodecMemory;
  }
  // Set before the callback, which receives the decoder's own frame; the next Decode writes into
  // it again.
  decoded_image_.set_timestamp(input_image._timeStamp);
  decode_complete_callback_->OnDecodedFrame(decoded_image_);
  return kCodecOk;
}

int32_t I420Decoder::RegisterDecodedImageCallback(
    DecodedImageCallback* callback) {
  decode_complete_callback_ = callback;
  return kCodecOk;
}

int32_t I420Decoder::Release() {
  // The callback is kept, so another InitDecode is enough to go on.
  inited_ = false;
  return kCodecOk;
}

int32_t I420Decoder::Reset() {
  return kCodecOk;
}

}  // namespace webrtc
