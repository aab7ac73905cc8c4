#pragma once

// The picture of a mix recording: every camera's own stream (VP8 or H.264)
// is decoded, each picture is scaled into the rectangle the layout commands
// ("video-add", "video-mod", "video-rmv") give its stream at that time, in
// z order over a black background of the "mergeview" size, and the composed
// picture is encoded as H.264 at a steady rate. The composed frames come
// out as media records of one H.264 stream, stamped on the recording's
// clock, ready for an AvOutput.

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mediacrate/kvf.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace mediacrate {

class MixComposer {
 public:
  static constexpr int kFramesPerSecond = 15;
  // Larger pictures are not composed (the copy path takes the recording).
  static constexpr int kMaxSide = 4096;
  // Longer gaps between records are jumped over, not filled.
  static constexpr int64_t kMaxFillMs = 10000;
  // The id of the composed stream in the records handed out.
  static const char kStreamId[];

  // |width| x |height| from the recording's "mergeview" (odd sizes are
  // taken down to even ones).
  MixComposer(int width, int height);
  ~MixComposer();
  MixComposer(const MixComposer&) = delete;
  MixComposer& operator=(const MixComposer&) = delete;

  // False when no picture can be made (no H.264 encoder, a size of 0).
  bool ok() const { return ok_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Takes the recording's records in order: commands change the layout,
  // video media change the streams' pictures. Composed frames due before
  // the record's stamp are appended to |out| first.
  void Add(const KvfRecord& record, std::vector<KvfRecord>* out);
  // Composes up to the last stamp seen and drains the encoder.
  void Finish(std::vector<KvfRecord>* out);

 private:
  struct Place {
    int z = 0;
    uint64_t order = 0;  // ties of z: the later added lies above
    double x = 0, y = 0, w = 0, h = 0;
  };
  struct Source {
    AVCodecContext* decoder = nullptr;
    int codec = -1;
    AVFrame* picture = nullptr;  // the last decoded one, or null
    bool failed = false;
  };

  bool OpenEncoder();
  void Layout(const KvfRecord& record);
  void Decode(const KvfRecord& record);
  // Composes and encodes every frame due at or before |stamp|.
  void EmitUntil(int64_t stamp, std::vector<KvfRecord>* out);
  void Compose();
  void Encode(AVFrame* frame, std::vector<KvfRecord>* out);
  void Drop(Source* source);

  int width_;
  int height_;
  bool ok_ = false;
  bool finished_ = false;
  AVCodecContext* encoder_ = nullptr;
  AVFrame* canvas_ = nullptr;
  AVFrame* scaled_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVFrame* decoded_ = nullptr;
  std::map<std::string, Place> places_;
  std::map<std::string, Source> sources_;
  uint64_t next_order_ = 0;
  int64_t start_ = -1;      // stamp of the first composed frame
  int64_t next_frame_ = 0;  // index of the next frame to compose
  int64_t last_stamp_ = -1;
};

}  // namespace mediacrate
