#pragma once

// Helpers for tests that check the video codecs against outside programs
// (ffmpeg, ffprobe, dec265): raw I420 files, splitting streams into the
// access units a decoder takes, and what ffprobe says of a stream.

#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "webrtc/common_video/testing/frame_quality.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace webrtc {
namespace testing {

inline bool WriteI420File(const std::string& path,
                          const std::vector<VideoFrame>& frames) {
  std::vector<uint8_t> all;
  for (const VideoFrame& frame : frames) {
    const size_t size = CalcBufferSize(kI420, frame.width(), frame.height());
    const size_t at = all.size();
    all.resize(at + size);
    if (ExtractBuffer(frame, size, all.data() + at) < 0)
      return false;
  }
  return WriteFile(path, all.data(), all.size());
}

inline std::vector<VideoFrame> ReadI420File(const std::string& path,
                                            int width,
                                            int height) {
  std::vector<VideoFrame> frames;
  const std::vector<uint8_t> bytes = ReadFile(path);
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  const size_t size = CalcBufferSize(kI420, width, height);
  for (size_t at = 0; at + size <= bytes.size(); at += size) {
    const uint8_t* y = bytes.data() + at;
    VideoFrame frame;
    frame.CreateFrame(y, y + width * height, y + width * height + cw * ch,
                      width, height, width, cw, cw);
    frames.push_back(frame);
  }
  return frames;
}

// Mean PSNR over the frames both lists have; -1 when one is empty.
inline double MeanPsnr(const std::vector<VideoFrame>& ref,
                       const std::vector<VideoFrame>& test) {
  const size_t n = ref.size() < test.size() ? ref.size() : test.size();
  if (n == 0)
    return -1;
  double sum = 0;
  for (size_t i = 0; i < n; ++i)
    sum += test::I420PSNR(ref[i], test[i]);
  return sum / n;
}

// Splits an Annex-B stream before every NAL unit of |type| (with
// |type_mask| applied to the byte after the start code): with access-unit
// delimiters (H.264 type 9, H.265 type 35 << 1) that gives access units.
inline std::vector<std::vector<uint8_t>> SplitBeforeNal(
    const std::vector<uint8_t>& stream,
    uint8_t type_mask,
    uint8_t type) {
  std::vector<std::vector<uint8_t>> units;
  size_t start = 0;
  for (size_t i = 0; i + 4 < stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 &&
        (stream[i + 3] & type_mask) == type) {
      const size_t begin = (i > 0 && stream[i - 1] == 0) ? i - 1 : i;
      if (begin > start)
        units.emplace_back(stream.begin() + start, stream.begin() + begin);
      start = begin;
    }
  }
  if (start < stream.size())
    units.emplace_back(stream.begin() + start, stream.end());
  return units;
}

// The frames of an IVF file, without their headers; empty for a bad file.
inline std::vector<std::vector<uint8_t>> ReadIvfFrames(const std::string& path) {
  std::vector<std::vector<uint8_t>> frames;
  const std::vector<uint8_t> bytes = ReadFile(path);
  if (bytes.size() < 32)
    return frames;
  size_t at = bytes[6] | (bytes[7] << 8);
  while (at + 12 <= bytes.size()) {
    const size_t size = bytes[at] | (bytes[at + 1] << 8) |
                        (bytes[at + 2] << 16) |
                        (static_cast<size_t>(bytes[at + 3]) << 24);
    at += 12;
    if (size > bytes.size() - at)
      break;
    frames.emplace_back(bytes.begin() + at, bytes.begin() + at + size);
    at += size;
  }
  return frames;
}

// ffprobe's view of the frames of |path|: per frame "key_frame,width,height".
inline std::vector<std::string> ProbeFrames(const std::string& path) {
  const std::string out = RunCommand(
      "ffprobe -v error -select_streams v:0 -show_entries "
      "frame=key_frame,width,height -of csv=p=0 '" + path + "' 2>/dev/null");
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos)
      end = out.size();
    std::string line = out.substr(start, end - start);
    while (!line.empty() && (line.back() == ',' || line.back() == '\r'))
      line.pop_back();
    if (!line.empty())
      lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

inline std::string ProbeStream(const std::string& path,
                               const std::string& entry) {
  std::string out = RunCommand(
      "ffprobe -v error -select_streams v:0 -show_entries stream=" + entry +
      " -of csv=p=0 '" + path + "' 2>/dev/null");
  while (!out.empty() && (out.back() == '\n' || out.back() == ','))
    out.pop_back();
  return out;
}

// What ffmpeg writes to its error output while decoding |path| to nothing;
// empty for a clean stream. |status| gets the exit status.
inline std::string FfmpegDecodeErrors(const std::string& path, int* status) {
  return RunCommand("ffmpeg -v error -nostdin -i '" + path +
                        "' -f null - 2>&1",
                    status);
}

}  // namespace testing
}  // namespace webrtc
