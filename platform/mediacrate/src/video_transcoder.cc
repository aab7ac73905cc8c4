/*
 * Add sends each matching record through the decoder and passes every picture that comes back to
 * Encode, which paints it on one reused canvas and hands that to the encoder. Encoder and canvas
 * are made from the first decoded picture, so neither exists before it. failed_ ends the work for
 * good: it is set when that setup fails and by Finish, which must come last because it flushes the
 * frames the encoder still holds.
 */
#include "video_transcoder.h"

#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "kvf_log.h"

namespace mediacrate {

VideoTranscoder::VideoTranscoder(int codec, const std::string& stream)
    : stream_(stream), decoder_(OpenVideoDecoder(codec)) {
  decoded_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  // Freeing the decoder also nulls it, so ok() turns false and Add ignores what it is given.
  if (!decoded_ || !packet_)
    avcodec_free_context(&decoder_);
}

VideoTranscoder::~VideoTranscoder() {
  avcodec_free_context(&decoder_);
  avcodec_free_context(&encoder_);
  av_frame_free(&decoded_);
  av_frame_free(&canvas_);
  av_packet_free(&packet_);
}

bool VideoTranscoder::OpenEncoder(const AVFrame* picture) {
  // 4:2:0 chroma has half the size each way, so sides are rounded down to even: 641 becomes 640,
  // and 1 becomes 0 and is refused.
  const int width = picture->width & ~1;
  const int height = picture->height & ~1;
  if (width < 2 || height < 2 || width > kMaxPictureSide ||
      height > kMaxPictureSide) {
    LogWarning("stream " + stream_ + ": a picture of " +
               std::to_string(picture->width) + "x" +
               std::to_string(picture->height) + " is not re-encoded");
    return false;
  }
  encoder_ = OpenH264Encoder(width, height, "stream " + stream_);
  if (!encoder_)
    return false;
  canvas_ = av_frame_alloc();
  if (!canvas_)
    return false;
  canvas_->format = AV_PIX_FMT_YUV420P;
  canvas_->width = width;
  canvas_->height = height;
  return av_frame_get_buffer(canvas_, 0) >= 0;
}

void VideoTranscoder::Add(const KvfRecord& record,
                          std::vector<KvfRecord>* out) {
  if (!decoder_ || failed_ || record.kind != KvfRecord::kMedia ||
      record.type != 2 || record.name != stream_)
    return;
  if (av_new_packet(packet_, static_cast<int>(record.data.size())) < 0)
    return;
  memcpy(packet_->data, record.data.data(), record.data.size());
  int rv = avcodec_send_packet(decoder_, packet_);
  // Encode uses packet_ as its scratch packet, so it must be empty before the loop.
  av_packet_unref(packet_);
  // A damaged frame gives no picture; the next key frame brings them back.
  while (rv >= 0 && !failed_) {
    rv = avcodec_receive_frame(decoder_, decoded_);
    if (rv < 0)
      break;
    if (!encoder_ && !OpenEncoder(decoded_))
      failed_ = true;
    if (!failed_)
      Encode(decoded_, record.stampMs, out);
    av_frame_unref(decoded_);
  }
}

void VideoTranscoder::Finish(std::vector<KvfRecord>* out) {
  if (encoder_ && !failed_)
    Encode(nullptr, 0, out);
  failed_ = true;
}

void VideoTranscoder::Encode(const AVFrame* picture,
                             int64_t stamp,
                             std::vector<KvfRecord>* out) {
  if (picture) {
    // The encoder may still hold a reference to the last canvas, which painting must not change.
    if (av_frame_make_writable(canvas_) < 0 ||
        !painter_.Paint(picture, Fit::kLetterbox, canvas_, 0, 0,
                        canvas_->width, canvas_->height))
      return;
    if (first_stamp_ < 0)
      first_stamp_ = stamp;
    // Two pictures of one millisecond still need rising times.
    int64_t pts = stamp - first_stamp_;
    // Stamps 1000, 1000, 1033 give pts 0, 1, 33; a stamp that goes back also gets the last pts
    // plus one.
    if (pts <= last_pts_)
      pts = last_pts_ + 1;
    last_pts_ = pts;
    canvas_->pts = pts;
  }
  EncodeH264(encoder_, packet_, picture ? canvas_ : nullptr, stream_,
             first_stamp_, out);
}

}  // namespace mediacrate
