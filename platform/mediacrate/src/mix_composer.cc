#include "mix_composer.h"

#include <math.h>
#include <stdlib.h>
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

std::map<std::string, std::string> Params(const std::string& text) {
  std::map<std::string, std::string> params;
  IKvfFile::string2params(text, &params);
  return params;
}

// A number of |params|, or |fallback| when it is missing or not one.
double Number(const std::map<std::string, std::string>& params,
              const char* key,
              double fallback) {
  auto it = params.find(key);
  if (it == params.end() || it->second.empty())
    return fallback;
  char* end = nullptr;
  const double v = strtod(it->second.c_str(), &end);
  return (end && *end == 0 && std::isfinite(v)) ? v : fallback;
}

// A whole number of |params| within 0..65535 (the range of the texts'
// builders), or |fallback|.
int Whole(const std::map<std::string, std::string>& params,
          const char* key,
          int fallback) {
  const double v = Number(params, key, fallback);
  return static_cast<int>(std::min(std::max(v, 0.0), 65535.0));
}

// A fraction of |size| as an even pixel position inside 0..size.
int Edge(double fraction, int size) {
  const double px = std::min(std::max(fraction, 0.0), 1.0) * size;
  return static_cast<int>(lround(px)) & ~1;
}

}  // namespace

const char MixComposer::kStreamId[] = "mix";

MixComposer::MixComposer(int width, int height)
    : width_(width & ~1), height_(height & ~1) {
  if (width_ < 2 || height_ < 2) {
    LogWarning("mix picture: no size (" + std::to_string(width) + "x" +
               std::to_string(height) + ")");
    return;
  }
  // The size comes from the file: a damaged one must not ask for frames of
  // gigabytes.
  if (width_ > kMaxSide || height_ > kMaxSide) {
    LogWarning("mix picture: " + std::to_string(width) + "x" +
               std::to_string(height) + " is above " +
               std::to_string(kMaxSide) + " a side");
    return;
  }
  ok_ = OpenEncoder();
}

MixComposer::~MixComposer() {
  for (auto& entry : sources_)
    Drop(&entry.second);
  avcodec_free_context(&encoder_);
  av_frame_free(&canvas_);
  av_frame_free(&scaled_);
  av_frame_free(&decoded_);
  av_packet_free(&packet_);
  sws_freeContext(scaler_);
}

bool MixComposer::OpenEncoder() {
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) {
    LogError("mix picture: no libx264 encoder");
    return false;
  }
  encoder_ = avcodec_alloc_context3(codec);
  if (!encoder_)
    return false;
  encoder_->width = width_;
  encoder_->height = height_;
  encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder_->time_base = AVRational{1, kFramesPerSecond};
  encoder_->framerate = AVRational{kFramesPerSecond, 1};
  encoder_->gop_size = 2 * kFramesPerSecond;
  encoder_->max_b_frames = 0;
  // Every key frame carries its parameter sets: the output takes them from
  // the first one.
  av_opt_set(encoder_->priv_data, "preset", "veryfast", 0);
  av_opt_set(encoder_->priv_data, "tune", "zerolatency", 0);
  av_opt_set(encoder_->priv_data, "crf", "18", 0);
  const int rv = avcodec_open2(encoder_, codec, nullptr);
  if (rv < 0) {
    LogError("mix picture: the H.264 encoder refused " +
             std::to_string(width_) + "x" + std::to_string(height_));
    return false;
  }
  canvas_ = av_frame_alloc();
  scaled_ = av_frame_alloc();
  decoded_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!canvas_ || !scaled_ || !decoded_ || !packet_)
    return false;
  for (AVFrame* frame : {canvas_, scaled_}) {
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width_;
    frame->height = height_;
    if (av_frame_get_buffer(frame, 0) < 0)
      return false;
  }
  return true;
}

void MixComposer::Add(const KvfRecord& record, std::vector<KvfRecord>* out) {
  if (!ok_ || finished_)
    return;
  if (record.kind == KvfRecord::kMedia && start_ < 0)
    start_ = record.stampMs;
  if (start_ >= 0 && int64_t(record.stampMs) > last_stamp_) {
    last_stamp_ = record.stampMs;
    EmitUntil(last_stamp_, out);
  }
  if (record.kind == KvfRecord::kCommand)
    Layout(record);
  else if (record.kind == KvfRecord::kMedia && record.type == 2)
    Decode(record);
}

void MixComposer::Finish(std::vector<KvfRecord>* out) {
  if (!ok_ || finished_)
    return;
  finished_ = true;
  if (start_ < 0)
    return;
  // The pictures of the last stamp are shown once more, so the last
  // change is seen.
  Compose();
  Encode(canvas_, out);
  Encode(nullptr, out);
}

void MixComposer::Layout(const KvfRecord& record) {
  const std::map<std::string, std::string> params = Params(record.text);
  auto id = params.find("id");
  if (record.name == "mergeview") {
    const int w = Whole(params, "w", 0) & ~1;
    const int h = Whole(params, "h", 0) & ~1;
    if (w != width_ || h != height_)
      LogWarning("mix picture: a later mergeview (" + record.text +
                 ") is not followed; the picture stays " +
                 std::to_string(width_) + "x" + std::to_string(height_));
    return;
  }
  if (id == params.end())
    return;
  if (record.name == "video-rmv") {
    places_.erase(id->second);
    auto source = sources_.find(id->second);
    if (source != sources_.end() && source->second.picture)
      av_frame_unref(source->second.picture);
    return;
  }
  if (record.name != "video-add" && record.name != "video-mod")
    return;
  auto existing = places_.find(id->second);
  Place place;
  if (existing != places_.end())
    place = existing->second;
  else
    place.order = next_order_++;
  place.z = Whole(params, "z", place.z);
  place.x = Number(params, "x", place.x);
  place.y = Number(params, "y", place.y);
  place.w = Number(params, "w", place.w);
  place.h = Number(params, "h", place.h);
  if (record.name == "video-add")
    place.order = next_order_++;
  places_[id->second] = place;
}

void MixComposer::Decode(const KvfRecord& record) {
  Source& source = sources_[record.name];
  if (source.failed)
    return;
  if (!source.decoder) {
    const double given = Number(Params(record.text), "codec", -1);
    const int codec = given == 0 ? 0 : given == 1 ? 1 : -1;
    const AVCodecID id = codec == 0   ? AV_CODEC_ID_VP8
                         : codec == 1 ? AV_CODEC_ID_H264
                                      : AV_CODEC_ID_NONE;
    const AVCodec* decoder =
        id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
    if (decoder) {
      source.decoder = avcodec_alloc_context3(decoder);
      // One thread: a picture comes out of the frame that brought it.
      source.decoder->thread_count = 1;
      source.decoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
      if (avcodec_open2(source.decoder, decoder, nullptr) < 0)
        avcodec_free_context(&source.decoder);
    }
    if (!source.decoder) {
      LogWarning("mix picture: stream " + record.name + " (" + record.text +
                 ") cannot be decoded; its place stays empty");
      source.failed = true;
      return;
    }
    source.codec = codec;
    source.picture = av_frame_alloc();
  }
  if (av_new_packet(packet_, static_cast<int>(record.data.size())) < 0)
    return;
  memcpy(packet_->data, record.data.data(), record.data.size());
  int rv = avcodec_send_packet(source.decoder, packet_);
  av_packet_unref(packet_);
  // A damaged frame leaves the last picture in place.
  while (rv >= 0) {
    rv = avcodec_receive_frame(source.decoder, decoded_);
    if (rv < 0)
      break;
    av_frame_unref(source.picture);
    av_frame_move_ref(source.picture, decoded_);
  }
}

void MixComposer::EmitUntil(int64_t stamp, std::vector<KvfRecord>* out) {
  // A gap longer than kMaxFillMs (a long pause, or a damaged stamp) is not
  // filled picture by picture: the pictures' times jump over it, and a
  // player holds the last one meanwhile.
  const int64_t due = start_ + next_frame_ * 1000 / kFramesPerSecond;
  if (stamp - due > kMaxFillMs)
    next_frame_ = (stamp - start_) * kFramesPerSecond / 1000;
  while (start_ + next_frame_ * 1000 / kFramesPerSecond <= stamp) {
    Compose();
    Encode(canvas_, out);
  }
}

void MixComposer::Compose() {
  if (av_frame_make_writable(canvas_) < 0)
    return;
  for (int y = 0; y < height_; ++y)
    memset(canvas_->data[0] + y * canvas_->linesize[0], 16, width_);
  for (int p = 1; p < 3; ++p) {
    for (int y = 0; y < height_ / 2; ++y)
      memset(canvas_->data[p] + y * canvas_->linesize[p], 128, width_ / 2);
  }
  std::vector<std::pair<const Place*, AVFrame*>> shown;
  for (const auto& entry : places_) {
    auto source = sources_.find(entry.first);
    if (source == sources_.end() || !source->second.picture ||
        !source->second.picture->data[0])
      continue;
    shown.emplace_back(&entry.second, source->second.picture);
  }
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return a.first->z != b.first->z ? a.first->z < b.first->z
                                    : a.first->order < b.first->order;
  });
  for (const auto& item : shown) {
    const Place& place = *item.first;
    const AVFrame* picture = item.second;
    const int x0 = Edge(place.x, width_);
    const int y0 = Edge(place.y, height_);
    const int x1 = Edge(place.x + place.w, width_);
    const int y1 = Edge(place.y + place.h, height_);
    const int w = x1 - x0;
    const int h = y1 - y0;
    if (w < 2 || h < 2 || picture->width <= 0 || picture->height <= 0)
      continue;
    scaler_ = sws_getCachedContext(
        scaler_, picture->width, picture->height,
        static_cast<AVPixelFormat>(picture->format), w, h, AV_PIX_FMT_YUV420P,
        SWS_LANCZOS, nullptr, nullptr, nullptr);
    if (!scaler_ || av_frame_make_writable(scaled_) < 0)
      continue;
    if (sws_scale(scaler_, picture->data, picture->linesize, 0,
                  picture->height, scaled_->data, scaled_->linesize) <= 0)
      continue;
    for (int y = 0; y < h; ++y)
      memcpy(canvas_->data[0] + (y0 + y) * canvas_->linesize[0] + x0,
             scaled_->data[0] + y * scaled_->linesize[0], w);
    for (int p = 1; p < 3; ++p) {
      for (int y = 0; y < h / 2; ++y)
        memcpy(canvas_->data[p] + (y0 / 2 + y) * canvas_->linesize[p] + x0 / 2,
               scaled_->data[p] + y * scaled_->linesize[p], w / 2);
    }
  }
}

void MixComposer::Encode(AVFrame* frame, std::vector<KvfRecord>* out) {
  if (frame)
    frame->pts = next_frame_++;
  int rv = avcodec_send_frame(encoder_, frame);
  while (rv >= 0) {
    rv = avcodec_receive_packet(encoder_, packet_);
    if (rv < 0)
      break;
    KvfRecord record;
    record.kind = KvfRecord::kMedia;
    record.type = 2;
    record.name = kStreamId;
    record.stampMs =
        static_cast<uint32_t>(start_ + packet_->pts * 1000 / kFramesPerSecond);
    const bool key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    record.text = IKvfFile::videoparm2string(
        1, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), 0,
        key);
    record.data.assign(reinterpret_cast<const char*>(packet_->data),
                       packet_->size);
    av_packet_unref(packet_);
    out->push_back(std::move(record));
  }
}

void MixComposer::Drop(Source* source) {
  avcodec_free_context(&source->decoder);
  av_frame_free(&source->picture);
}

}  // namespace mediacrate
