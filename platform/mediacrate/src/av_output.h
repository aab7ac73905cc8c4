#pragma once

// One output of a transfer: an MP4 file, or an RTMP push (FLV) for a URL.
// Fed the media records of a recording in order: the first video stream is
// carried as H.264 (an H.264 one passed through, one of another codec
// decoded and encoded again), the first PCM audio stream is encoded to AAC.
// The output is opened once a key frame (with its parameter sets) and audio
// after it have arrived; media before that key frame is dropped.

#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "mediacrate/kvf.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace mediacrate {

class VideoTranscoder;

class AvOutput {
 public:
  // Video without audio (or audio without any video) for this long starts
  // the output with the one medium there is.
  static constexpr uint32_t kLoneMediumWaitMs = 3000;
  // How often what the muxer wrote is handed to the file (or the server).
  static constexpr uint32_t kFlushEveryMs = 500;

  AvOutput(const std::string& destination, bool url);
  ~AvOutput();
  AvOutput(const AvOutput&) = delete;
  AvOutput& operator=(const AvOutput&) = delete;

  // Records other than media are ignored.
  void Add(const KvfRecord& record);
  // Writes what is pending and closes the output; true when it was written
  // whole (an output that never got media is not written and gives false).
  bool Finish();
  bool failed() const { return failed_; }
  bool started() const { return started_; }

 private:
  struct Media {
    bool video;
    uint32_t stamp;
    bool key;
    std::string data;
  };

  // The media logic of one record of a carried stream (video in H.264).
  void Take(const KvfRecord& record);
  bool Start();
  void Write(const Media& media);
  void WriteVideo(const Media& media);
  void WriteAudio(const Media& media);
  void EncodeAudio(bool flush);
  void Fail(const std::string& what, int error);
  void Close();

  const std::string destination_;
  const bool url_;
  bool failed_ = false;
  bool started_ = false;
  bool finished_ = false;

  std::string video_id_;
  std::string audio_id_;
  std::vector<std::string> refused_;  // streams logged as not carried
  std::unique_ptr<VideoTranscoder> transcoder_;  // a video not in H.264
  bool have_key_ = false;
  bool saw_video_ = false;
  int width_ = 0;
  int height_ = 0;
  std::string parameter_sets_;  // SPS and PPS of the first key frame
  std::deque<Media> pending_;

  AVFormatContext* format_ = nullptr;
  AVStream* video_stream_ = nullptr;
  AVStream* audio_stream_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  uint32_t base_ = 0;
  uint32_t last_flush_ = 0;
  int64_t last_video_ms_ = -1;
  std::vector<float> samples_;   // waiting for a whole AAC frame
  int64_t next_sample_ = -1;     // pts of samples_[0], in samples
};

}  // namespace mediacrate
