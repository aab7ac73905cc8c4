/*
 * Turns a recording's records into one H.264 stream by decoding each camera, painting the latest
 * pictures onto one reused canvas and encoding that canvas. Add drives it: a pending frame is
 * emitted first, then the record is applied through Layout or Decode, so a frame shows the state
 * before the record that released it. Those two don't draw; they update the places and sources,
 * both keyed by stream id, and call Changed. Emit then runs Compose and Encode. Records must come
 * in stamp order, with Finish last, as it ends the encoder's input.
 */
#include "mix_composer.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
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
  // The whole value must parse: "0.5" gives 0.5, while "0.5x", "nan" and "inf" give the fallback.
  // Edge and Whole therefore never clamp a NaN.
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
  // Clamped before the cast, since converting an out-of-range double to int is undefined: -3 gives
  // 0, 2.9 gives 2 and 70000 gives 65535.
  return static_cast<int>(std::min(std::max(v, 0.0), 65535.0));
}

// A fraction of |size| as an even pixel position inside 0..size.
int Edge(double fraction, int size) {
  const double px = std::min(std::max(fraction, 0.0), 1.0) * size;
  return static_cast<int>(lround(px)) & ~1;
}

}  // namespace

const char MixComposer::kStreamId[] = "mix";

// On an early return ok_ stays false and the libav pointers stay null; Add and Finish then do
// nothing.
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
  ok_ = Open();
}

MixComposer::~MixComposer() {
  for (auto& entry : sources_)
    Drop(&entry.second);
  // The libav free calls accept null, so this also covers an Open that stopped halfway.
  avcodec_free_context(&encoder_);
  av_frame_free(&canvas_);
  av_frame_free(&decoded_);
  av_packet_free(&packet_);
}

bool MixComposer::Open() {
  encoder_ = OpenH264Encoder(width_, height_, "mix picture");
  if (!encoder_)
    return false;
  canvas_ = av_frame_alloc();
  decoded_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!canvas_ || !decoded_ || !packet_)
    return false;
  // Format and size must be set before av_frame_get_buffer, which works out the planes from them.
  canvas_->format = AV_PIX_FMT_YUV420P;
  canvas_->width = width_;
  canvas_->height = height_;
  return av_frame_get_buffer(canvas_, 0) >= 0;
}

void MixComposer::Add(const KvfRecord& record, std::vector<KvfRecord>* out) {
  if (!ok_ || finished_)
    return;
  const int64_t stamp = record.stampMs;
  if (record.kind == KvfRecord::kMedia && start_ < 0) {
    // The picture is there from the first media on, black until a camera
    // shows.
    start_ = stamp;
    Changed(stamp);
  }
  // Everything of the change's own millisecond is in its frame.
  if (changed_ && start_ >= 0 && stamp > change_stamp_ && stamp >= Due()) {
    // With the last frame at 1000 and a step of 66, Due is 1066: a change at 1050 is held back by
    // a record at 1060, then released by one at 1070 and stamped 1066.
    Emit(std::max(change_stamp_, Due()), false, out);
  } else if (!changed_ && last_frame_ >= 0) {
    // A long stamp jump brings one still frame, not one per kStillMs.
    if (stamp - last_frame_ >= kStillMs)
      Emit(stamp, true, out);
  }
  if (record.kind == KvfRecord::kMeta) {
    if (record.name == "scaletype") {
      crop_ = record.text == "corp";
      Changed(stamp);
    }
  } else if (record.kind == KvfRecord::kCommand) {
    Layout(record);
  } else if (record.kind == KvfRecord::kMedia && record.type == 2) {
    Decode(record);
  }
}

void MixComposer::Finish(std::vector<KvfRecord>* out) {
  if (!ok_ || finished_)
    return;
  finished_ = true;
  if (start_ < 0)
    return;
  // The last change is sent without waiting for Due, because no later record will release it.
  if (changed_)
    Emit(change_stamp_, false, out);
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
  if (record.name == "video-type") {
    // The type may come before the stream's first frame, so this may create the source. Compose
    // skips it until it has a picture.
    sources_[id->second].screen = Whole(params, "type", 0) == 1;
    Changed(record.stampMs);
    return;
  }
  if (record.name == "video-rmv") {
    places_.erase(id->second);
    auto source = sources_.find(id->second);
    // Only the picture is dropped. The decoder stays, and Decode goes on feeding it, because later
    // frames can depend on earlier ones. A stream added again shows what was decoded since its
    // removal.
    if (source != sources_.end() && source->second.picture)
      av_frame_unref(source->second.picture);
    Changed(record.stampMs);
    return;
  }
  if (record.name != "video-add" && record.name != "video-mod")
    return;
  auto existing = places_.find(id->second);
  Place place;
  // Keys missing from the command keep their earlier values, so "w=0.3" alone changes just the
  // width. A "video-mod" for an unknown id creates a place.
  if (existing != places_.end())
    place = existing->second;
  else
    place.order = next_order_++;
  place.z = Whole(params, "z", place.z);
  place.x = Number(params, "x", place.x);
  place.y = Number(params, "y", place.y);
  place.w = Number(params, "w", place.w);
  place.h = Number(params, "h", place.h);
  // Adding again lifts a stream above others of the same z; "video-mod" keeps its order. A new id
  // uses up two numbers, which is harmless as they are only compared.
  if (record.name == "video-add")
    place.order = next_order_++;
  places_[id->second] = place;
  Changed(record.stampMs);
}

void MixComposer::Decode(const KvfRecord& record) {
  Source& source = sources_[record.name];
  if (source.failed)
    return;
  if (!source.decoder) {
    // The codec is read once, from the record that opens the decoder; later records of the stream
    // don't change it.
    const double given = Number(Params(record.text), "codec", -1);
    const int codec = given >= 0 && given <= 3 && given == floor(given)
                          ? static_cast<int>(given)
                          : -1;
    source.decoder = OpenVideoDecoder(codec);
    if (!source.decoder) {
      LogWarning("mix picture: stream " + record.name + " (" + record.text +
                 ") cannot be decoded; its place stays empty");
      source.failed = true;
      return;
    }
    source.picture = av_frame_alloc();
  }
  // The bytes are copied because decoders may read past the end of the data, and av_new_packet
  // adds the padding for that.
  if (av_new_packet(packet_, static_cast<int>(record.data.size())) < 0)
    return;
  memcpy(packet_->data, record.data.data(), record.data.size());
  int rv = avcodec_send_packet(source.decoder, packet_);
  av_packet_unref(packet_);
  // A damaged frame leaves the last picture in place.
  bool got = false;
  while (rv >= 0) {
    rv = avcodec_receive_frame(source.decoder, decoded_);
    if (rv < 0)
      break;
    // The old picture must be released first, as av_frame_move_ref overwrites its target without
    // freeing it. If a packet yields several pictures, the last one stays.
    av_frame_unref(source.picture);
    av_frame_move_ref(source.picture, decoded_);
    got = true;
  }
  if (!got)
    return;
  const int64_t stamp = record.stampMs;
  // Pictures at 0, 67 and 3000 leave the interval at 67: the long gap is skipped, and so are
  // stamps that repeat or go back.
  if (source.last_picture >= 0 && stamp > source.last_picture &&
      stamp - source.last_picture <= kPauseMs)
    source.interval = stamp - source.last_picture;
  source.last_picture = stamp;
  if (places_.count(record.name))
    Changed(stamp);
}

int64_t MixComposer::Due() const {
  if (last_frame_ < 0)
    return INT64_MIN;
  // The fastest shown camera sets the rate.
  int64_t step = 0;
  // Shown cameras with intervals of 66 and 33 give a step of 33. With no interval known yet, the
  // floor of 1000 / 60 = 16 ms applies.
  for (const auto& entry : sources_) {
    if (entry.second.interval > 0 && places_.count(entry.first))
      step = step ? std::min(step, entry.second.interval)
                  : entry.second.interval;
  }
  return last_frame_ + std::max<int64_t>(step, 1000 / kMaxFramesPerSecond);
}

void MixComposer::Changed(int64_t stamp) {
  // Changes waiting for the same frame share the latest stamp, so the frame is not dated before
  // something it shows.
  change_stamp_ = changed_ ? std::max(change_stamp_, stamp) : stamp;
  changed_ = true;
}

void MixComposer::Emit(int64_t stamp, bool key, std::vector<KvfRecord>* out) {
  // A layout change can be older than the first media, and stamps can go back. This keeps frames
  // at or after start_ and strictly rising, as the encoder's pts must be.
  stamp = std::max(stamp, std::max(start_, last_frame_ + 1));
  // Records carry 32-bit milliseconds: a frame after the clock's last one
  // would be stamped back at its start.
  if (stamp > static_cast<int64_t>(UINT32_MAX)) {
    changed_ = false;
    return;
  }
  Compose();
  canvas_->pts = stamp - start_;
  canvas_->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  Encode(canvas_, out);
  last_frame_ = stamp;
  changed_ = false;
}

void MixComposer::Compose() {
  // The encoder may still hold a reference to the last frame's buffers; painting into them would
  // alter a frame it has yet to read.
  if (av_frame_make_writable(canvas_) < 0)
    return;
  PicturePainter::Black(canvas_, 0, 0, width_, height_);
  struct Shown {
    const Place* place;
    const Source* source;
  };
  std::vector<Shown> shown;
  for (const auto& entry : places_) {
    auto source = sources_.find(entry.first);
    if (source == sources_.end() || !source->second.picture ||
        !source->second.picture->data[0])
      continue;
    shown.push_back({&entry.second, &source->second});
  }
  // Lowest z is painted first, so higher ones cover it. No two places share an order, so the
  // result doesn't depend on the sort being stable.
  std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) {
    return a.place->z != b.place->z ? a.place->z < b.place->z
                                    : a.place->order < b.place->order;
  });
  for (const Shown& item : shown) {
    const Place& place = *item.place;
    // Both edges are rounded from fractions, rather than a width being added to x0, so places that
    // meet at the same fraction meet at the same pixel.
    const int x0 = Edge(place.x, width_);
    const int y0 = Edge(place.y, height_);
    const int x1 = Edge(place.x + place.w, width_);
    const int y1 = Edge(place.y + place.h, height_);
    // A shared screen is never cut: its text would go.
    const Fit fit =
        crop_ && !item.source->screen ? Fit::kCrop : Fit::kLetterbox;
    painter_.Paint(item.source->picture, fit, canvas_, x0, y0, x1 - x0,
                   y1 - y0);
  }
}

void MixComposer::Encode(AVFrame* frame, std::vector<KvfRecord>* out) {
  // A null frame drains the encoder. packet_ is shared with Decode, which leaves it empty when it
  // returns.
  EncodeH264(encoder_, packet_, frame, kStreamId, start_, out);
}

void MixComposer::Drop(Source* source) {
  avcodec_free_context(&source->decoder);
  av_frame_free(&source->picture);
}

}  // namespace mediacrate
