#pragma once

// Records H.264 or VP8 video and AAC frames into MP4 files. Tracks are
// added by their first frames; the video track takes the codec of its
// first key frame (Annex-B H.264 or a VP8 frame, told apart by their first
// bytes). A size change, a key frame of the other codec or a Resume moves
// to the next numbered file, and an existing file is never overwritten.

#include <stdint.h>

#include <string>
#include <vector>

#include "recbox/durationclock.h"
#include "recbox/mediafilebase.h"
#include "recbox/mp4api.h"
#include "recbox/vp8utils.h"

class TbMp4FileAAC : public MediaFileBase {
 public:
  static constexpr int32_t kAudioRate = 16000;
  static constexpr uint32_t kAudioFrameSamples = 1024;
  static constexpr uint32_t kAudioFrameMs = 64;

  TbMp4FileAAC(const std::string& name,
               vexo::nyx::VideoCodec videoCodec,
               int32_t mediaType);
  ~TbMp4FileAAC() override;

  int32_t Start() override;
  int32_t Stop() override;
  int32_t Pause() override;
  int32_t Resume() override;
  int32_t GetDurations(int32_t* audioMs, int32_t* videoMs) override;
  std::string fileName() override;
  void createaFileName() override;
  int32_t inAudioData(const uint8_t* data,
                      uint32_t length,
                      int32_t sampleRate,
                      int32_t channels,
                      int64_t stamp) override;
  int32_t inVideoData(const uint8_t* data,
                      uint32_t length,
                      int32_t width,
                      int32_t height,
                      uint8_t keyFrame,
                      int64_t stamp) override;
  // Closes the current file and opens the next one with a video track of
  // the current size.
  virtual void ReCreateMp4File();

 protected:
  bool fileOpen();
  // A track of |trackCodec| and the current size.
  void addVideoTrack();
  // A frame that parsed as VP8.
  int32_t inVp8Data(const uint8_t* data,
                    uint32_t length,
                    const vp8::FrameInfo& frame,
                    int64_t stamp);
  // A key frame makes the track of its size and codec, or moves to the
  // next file when either differs; false (logged) while the file has no
  // track of |codec|.
  bool takeVideoTrack(bool keyFrame,
                      int32_t w,
                      int32_t h,
                      vexo::nyx::VideoCodec codec,
                      uint32_t length);
  // The tail of a video frame: its duration, then the sample.
  int32_t writeVideoSample(const uint8_t* sample,
                           uint32_t sampleLength,
                           uint32_t frameLength,
                           bool keyFrame,
                           int64_t stamp);

  const Mp4Api* mp4;
  MP4FileHandle mp4File;
  MP4TrackId videoTrack;
  // The codec of the video track (and of the next one ReCreateMp4File
  // adds): H.264 or VP8.
  vexo::nyx::VideoCodec trackCodec;
  MP4TrackId audioTrack;
  std::string currentName;
  int32_t width;
  int32_t height;
  DurationClock audioClock;
  DurationClock videoClock;
  uint8_t sps[100];
  int32_t spsLength;
  uint8_t pps[100];
  int32_t ppsLength;
  std::vector<uint8_t> sampleBuffer;
  int32_t fileCount;
  int32_t paused;
  uint64_t videoBytes;
  uint64_t audioBytes;
  uint32_t silenceCount;
  uint32_t realAudioCount;
};
