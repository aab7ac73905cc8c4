/*
 * Wraps FFmpeg for turning recorded video into new H.264 pictures. A caller opens a decoder by
 * codec number, has PicturePainter scale each decoded picture into a rectangle of a shared YUV
 * 4:2:0 canvas, and passes the canvas to EncodeH264, which appends the resulting packets as media
 * records. The open functions return null on failure and otherwise hand the context to the caller.
 * PicturePainter keeps its scaler and work frames between calls, so one painter must not be used
 * from two threads at once.
 */
#include "video_codecs.h"

#include <math.h>
#include <string.h>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "kvf_log.h"

namespace mediacrate {
namespace {

// An unknown number maps to AV_CODEC_ID_NONE, which both callers check before looking for a
// decoder.
AVCodecID DecoderId(int codec) {
  switch (codec) {
    case 0:
      return AV_CODEC_ID_VP8;
    case 1:
      return AV_CODEC_ID_H264;
    case 2:
      return AV_CODEC_ID_VP9;
    case 3:
      return AV_CODEC_ID_HEVC;
    default:
      return AV_CODEC_ID_NONE;
  }
}

// Rounds to the nearest integer, then clears the lowest bit: 359.6 gives 360, 361 gives 360. 4:2:0
// chroma has half the luma size, so odd sizes would not line up.
int Even(double v) {
  return static_cast<int>(lround(v)) & ~1;
}

}  // namespace

bool CanDecodeVideo(int codec) {
  const AVCodecID id = DecoderId(codec);
  // A known codec can still be undecodable, because FFmpeg may be built without that decoder.
  return id != AV_CODEC_ID_NONE && avcodec_find_decoder(id) != nullptr;
}

AVCodecContext* OpenVideoDecoder(int codec) {
  const AVCodecID id = DecoderId(codec);
  const AVCodec* decoder =
      id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
  if (!decoder)
    return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(decoder);
  if (!context)
    return nullptr;
  // One thread: a picture comes out of the frame that brought it.
  context->thread_count = 1;
  context->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (avcodec_open2(context, decoder, nullptr) < 0)
    avcodec_free_context(&context);
  // avcodec_free_context() also sets the pointer to null, so a failed open returns null here.
  return context;
}

AVCodecContext* OpenH264Encoder(int width, int height, const std::string& what) {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) {
    LogError(what + ": no libx264 encoder");
    return nullptr;
  }
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  if (!encoder)
    return nullptr;
  encoder->width = width;
  encoder->height = height;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  // Pictures come when their sources give them, not at a fixed rate.
  encoder->time_base = AVRational{1, 1000};
  // At most 30 pictures from one key frame to the next, which bounds how far back a reader must go
  // to start decoding.
  encoder->gop_size = 30;
  // Without B-frames packets leave in the order the pictures went in, so their time stamps do not
  // run backwards.
  encoder->max_b_frames = 0;
  // These options belong to libx264 itself, hence priv_data, and must be set before
  // avcodec_open2() to take effect.
  av_opt_set(encoder->priv_data, "preset", "veryfast", 0);
  av_opt_set(encoder->priv_data, "tune", "zerolatency", 0);
  av_opt_set(encoder->priv_data, "crf", "18", 0);
  if (avcodec_open2(encoder, codec, nullptr) < 0) {
    LogError(what + ": the H.264 encoder refused " + std::to_string(width) +
             "x" + std::to_string(height));
    avcodec_free_context(&encoder);
  }
  return encoder;
}

void EncodeH264(AVCodecContext* encoder,
                AVPacket* packet,
                const AVFrame* frame,
                const std::string& stream,
                int64_t start,
                std::vector<KvfRecord>* out) {
  // A null frame tells the encoder to drain what it still holds. If the send fails, the loop is
  // skipped and nothing is added to out.
  int rv = avcodec_send_frame(encoder, frame);
  while (rv >= 0) {
    // One picture may give no packet or several; the loop ends when the encoder wants more input
    // or is fully drained.
    rv = avcodec_receive_packet(encoder, packet);
    if (rv < 0)
      break;
    KvfRecord record;
    record.kind = KvfRecord::kMedia;
    record.type = 2;
    record.name = stream;
    // With a time base of 1/1000 pts is already in milliseconds, so start 5000 and pts 40 give
    // 5040.
    record.stampMs = static_cast<uint32_t>(start + packet->pts);
    record.text = IKvfFile::videoparm2string(
        1, static_cast<uint16_t>(encoder->width),
        static_cast<uint16_t>(encoder->height), 0,
        (packet->flags & AV_PKT_FLAG_KEY) != 0);
    // The bytes are copied into the record before the packet is released for reuse.
    record.data.assign(reinterpret_cast<const char*>(packet->data),
                       packet->size);
    av_packet_unref(packet);
    out->push_back(std::move(record));
  }
}

PicturePainter::~PicturePainter() {
  av_frame_free(&scratch_);
  av_frame_free(&cropped_);
  sws_freeContext(scaler_);
}

// Luma 16 and chroma 128 are black in limited-range YUV. x and y should be even, since the chroma
// planes are addressed at half of each. Nothing is clipped: the rectangle must lie within the
// canvas.
void PicturePainter::Black(AVFrame* canvas, int x, int y, int w, int h) {
  for (int row = 0; row < h; ++row)
    memset(canvas->data[0] + (y + row) * canvas->linesize[0] + x, 16, w);
  for (int p = 1; p < 3; ++p) {
    for (int row = 0; row < h / 2; ++row)
      memset(canvas->data[p] + (y / 2 + row) * canvas->linesize[p] + x / 2, 128,
             w / 2);
  }
}

bool PicturePainter::Paint(const AVFrame* picture,
                           Fit fit,
                           AVFrame* canvas,
                           int x,
                           int y,
                           int w,
                           int h) {
  if (w < 2 || h < 2)
    return false;
  // Painted first, so letterbox bars need no further work and a later failure leaves a black
  // rectangle instead of an old picture.
  Black(canvas, x, y, w, h);
  const int pw = picture->width;
  const int ph = picture->height;
  if (pw <= 0 || ph <= 0 || !picture->data[0])
    return false;
  const AVFrame* source = picture;
  int dx = x, dy = y, dw = w, dh = h;
  if (fit == Fit::kLetterbox) {
    // The smaller ratio makes the whole picture fit: 1280x720 in 640x640 gives scale 0.5, size
    // 640x360 and a top offset of 140.
    const double scale = std::min(double(w) / pw, double(h) / ph);
    dw = std::min(w, std::max(2, Even(pw * scale)));
    dh = std::min(h, std::max(2, Even(ph * scale)));
    dx = x + ((w - dw) / 2 & ~1);
    dy = y + ((h - dh) / 2 & ~1);
  } else {
    // The larger ratio fills the rectangle and the overhang is cut: 1280x720 into 360x360 gives
    // scale 0.5, so 720x720 is kept and 280 columns go from each side.
    const double scale = std::max(double(w) / pw, double(h) / ph);
    const int cw = std::min(pw, std::max(1, int(lround(w / scale))));
    const int ch = std::min(ph, std::max(1, int(lround(h / scale))));
    if (cw < pw || ch < ph) {
      if (!cropped_)
        cropped_ = av_frame_alloc();
      // A second reference carries the crop, so the caller's picture keeps its own size and data
      // pointers.
      if (!cropped_ || av_frame_ref(cropped_, picture) < 0)
        return false;
      cropped_->crop_left = size_t((pw - cw) / 2);
      // The right side takes the remainder, so an odd surplus is still removed in full.
      cropped_->crop_right = size_t(pw - cw) - cropped_->crop_left;
      cropped_->crop_top = size_t((ph - ch) / 2);
      cropped_->crop_bottom = size_t(ph - ch) - cropped_->crop_top;
      if (av_frame_apply_cropping(cropped_, AV_FRAME_CROP_UNALIGNED) < 0) {
        av_frame_unref(cropped_);
        return false;
      }
      source = cropped_;
    }
  }
  // Allocated at canvas size rather than dw x dh, so later rectangles on the same canvas reuse it.
  if (!scratch_ || scratch_->width < dw || scratch_->height < dh) {
    av_frame_free(&scratch_);
    scratch_ = av_frame_alloc();
    if (!scratch_)
      return false;
    scratch_->format = AV_PIX_FMT_YUV420P;
    scratch_->width = canvas->width;
    scratch_->height = canvas->height;
    if (av_frame_get_buffer(scratch_, 0) < 0) {
      av_frame_free(&scratch_);
      return false;
    }
  }
  // Returns the old context if nothing changed; otherwise it frees that one, so the result must
  // replace scaler_ even when null.
  scaler_ = sws_getCachedContext(
      scaler_, source->width, source->height,
      static_cast<AVPixelFormat>(source->format), dw, dh, AV_PIX_FMT_YUV420P,
      SWS_LANCZOS, nullptr, nullptr, nullptr);
  const bool scaled =
      scaler_ && sws_scale(scaler_, source->data, source->linesize, 0,
                           source->height, scratch_->data,
                           scratch_->linesize) > 0;
  // Releases the picture's buffers and leaves cropped_ blank, as the next av_frame_ref() needs;
  // done before the result is checked so that a failed scale releases them too.
  if (source == cropped_)
    av_frame_unref(cropped_);
  if (!scaled)
    return false;
  // Copying exactly dw bytes a row from the scratch frame keeps neighbouring rectangles on the
  // canvas untouched.
  for (int row = 0; row < dh; ++row)
    memcpy(canvas->data[0] + (dy + row) * canvas->linesize[0] + dx,
           scratch_->data[0] + row * scratch_->linesize[0], dw);
  for (int p = 1; p < 3; ++p) {
    for (int row = 0; row < dh / 2; ++row)
      memcpy(canvas->data[p] + (dy / 2 + row) * canvas->linesize[p] + dx / 2,
             scratch_->data[p] + row * scratch_->linesize[p], dw / 2);
  }
  return true;
}

}  // namespace mediacrate
