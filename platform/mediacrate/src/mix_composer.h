#pragma once

// The picture of a mix recording: every camera's own stream (VP8, H.264,
// VP9 or H.265) is decoded, each picture is painted into the rectangle the
// layout commands ("video-add", "video-mod", "video-rmv") give its stream at
// that time, in z order over a black background of the "mergeview" size,
// and the composed picture is encoded as H.264. The composed frames come
// out as media records of one H.264 stream, stamped on the recording's
// clock, ready for an AvOutput.
//
// A picture keeps its aspect ratio: it is letterboxed into its rectangle,
// or, after the metadata "scaletype" "corp", cut to fill it; a shared
// screen ("video-type" 1) is always shown whole. A new composed frame is
// made when a shown stream brings a new picture or the layout changes, at
// most as often as the fastest shown camera sends pictures: a camera that
// pauses makes no frames, and a player holds the last one meanwhile. Only
// a picture that stays still for kStillMs is sent again, as a key frame,
// so that a viewer who joins a push later gets it.

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mediacrate/kvf.h"
#include "video_codecs.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace mediacrate {

class MixComposer {
 public:
  // The composed rate never goes above this, whatever the stamps say.
  static constexpr int kMaxFramesPerSecond = 60;
  // A camera's gap longer than this is a pause, not its frame rate.
  static constexpr int64_t kPauseMs = 1000;
  // A picture unchanged this long is sent again.
  static constexpr int64_t kStillMs = 5000;
  // Larger pictures are not composed (the copy path takes the recording).
  static constexpr int kMaxSide = kMaxPictureSide;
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

  // Takes the recording's records in order: metadata and commands change
  // the layout, video media change the streams' pictures. A composed frame
  // due before the record's stamp is appended to |out| first.
  void Add(const KvfRecord& record, std::vector<KvfRecord>* out);
  // Composes a last change not shown yet and drains the encoder.
  void Finish(std::vector<KvfRecord>* out);

 private:
  struct Place {
    int z = 0;
    uint64_t order = 0;  // ties of z: the later added lies above
    double x = 0, y = 0, w = 0, h = 0;
  };
  struct Source {
    AVCodecContext* decoder = nullptr;
    AVFrame* picture = nullptr;  // the last decoded one, or null
    bool failed = false;
    bool screen = false;          // "video-type" 1
    int64_t last_picture = -1;    // stamp of the last picture
    int64_t interval = 0;         // between its last two pictures, 0 unknown
  };

  bool Open();
  void Layout(const KvfRecord& record);
  void Decode(const KvfRecord& record);
  // The earliest stamp of the next composed frame.
  int64_t Due() const;
  void Changed(int64_t stamp);
  // |key|: a still picture sent again, as a key frame.
  void Emit(int64_t stamp, bool key, std::vector<KvfRecord>* out);
  void Compose();
  void Encode(AVFrame* frame, std::vector<KvfRecord>* out);
  void Drop(Source* source);

  int width_;
  int height_;
  bool ok_ = false;
  bool finished_ = false;
  bool crop_ = false;  // "scaletype" "corp"
  AVCodecContext* encoder_ = nullptr;
  AVFrame* canvas_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* decoded_ = nullptr;
  PicturePainter painter_;
  std::map<std::string, Place> places_;
  std::map<std::string, Source> sources_;
  uint64_t next_order_ = 0;
  int64_t start_ = -1;       // stamp of the first media record
  bool changed_ = false;     // the picture differs from the last frame
  int64_t change_stamp_ = -1;
  int64_t last_frame_ = -1;  // stamp of the last composed frame
};

}  // namespace mediacrate
