#pragma once

// One camera stream in a codec an output cannot carry (VP8, VP9, H.265)
// turned into H.264: each frame is decoded and its picture encoded again,
// stamped as the frame that brought it. The pictures keep the size of the
// first one; a camera that changes size later is letterboxed into it.

#include <stdint.h>

#include <string>
#include <vector>

#include "mediacrate/kvf.h"
#include "video_codecs.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace mediacrate {

class VideoTranscoder {
 public:
  // |codec|: the SDK's value of the stream |stream|.
  VideoTranscoder(int codec, const std::string& stream);
  ~VideoTranscoder();
  VideoTranscoder(const VideoTranscoder&) = delete;
  VideoTranscoder& operator=(const VideoTranscoder&) = delete;

  // False when the stream's codec cannot be decoded here.
  bool ok() const { return decoder_ != nullptr; }

  // Takes a media record of the stream; the H.264 frames it gives (media
  // records of the same stream id) are appended to |out|.
  void Add(const KvfRecord& record, std::vector<KvfRecord>* out);
  // Drains the encoder.
  void Finish(std::vector<KvfRecord>* out);

 private:
  bool OpenEncoder(const AVFrame* picture);
  void Encode(const AVFrame* picture, int64_t stamp, std::vector<KvfRecord>* out);

  const std::string stream_;
  AVCodecContext* decoder_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVFrame* decoded_ = nullptr;
  AVFrame* canvas_ = nullptr;
  AVPacket* packet_ = nullptr;
  PicturePainter painter_;
  bool failed_ = false;
  int64_t first_stamp_ = -1;
  int64_t last_pts_ = -1;
};

}  // namespace mediacrate
