#pragma once

// Reading back media files with ffprobe and ffmpeg.

#include <stdlib.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "recbox/testing/h264_fixtures.h"

namespace recbox_testing {

// key=value pairs of one stream, by codec type ("video", "audio").
inline std::map<std::string, std::map<std::string, std::string>> ProbeStreams(
    const std::string& path) {
  std::string out = Capture(
      "ffprobe -v error -show_entries "
      "stream=codec_type,codec_name,width,height,time_base,duration,"
      "nb_frames,sample_rate,channels -of default=noprint_wrappers=0 '" +
      path + "' 2>&1");
  std::map<std::string, std::map<std::string, std::string>> streams;
  std::map<std::string, std::string> current;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "[/STREAM]") {
      streams[current["codec_type"]] = current;
      current.clear();
      continue;
    }
    size_t eq = line.find('=');
    if (eq != std::string::npos)
      current[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return streams;
}

// The flags of every packet of the video stream ("K_" for key frames).
inline std::vector<std::string> VideoPacketFlags(const std::string& path) {
  std::string out = Capture("ffprobe -v error -select_streams v "
                            "-show_entries packet=flags -of csv=p=0 '" +
                            path + "'");
  std::vector<std::string> flags;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    flags.push_back(line);
  return flags;
}

// Packet times of one stream ("v" or "a") in seconds.
inline std::vector<double> PacketTimes(const std::string& path,
                                       const std::string& stream) {
  std::string out = Capture("ffprobe -v error -select_streams " + stream +
                            " -show_entries packet=pts_time -of csv=p=0 '" +
                            path + "'");
  std::vector<double> times;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line != "N/A")
      times.push_back(atof(line.c_str()));
  }
  return times;
}

// What ffmpeg reports while decoding the whole file; empty when clean.
// Frames keep their own times in the file's own time base: the null muxer
// would otherwise complain of the first frame's shorter duration, and of
// two frames that a recording stamped by their arrival (a late frame and
// the next on time) holds closer together than one tick of the nominal
// frame rate.
inline std::string DecodeErrors(const std::string& path) {
  return Capture("ffmpeg -nostdin -v error -i '" + path +
                 "' -fps_mode passthrough -enc_time_base -1 -f null - 2>&1");
}

// Decoded video frames.
inline int DecodedVideoFrames(const std::string& path) {
  std::string out = Capture(
      "ffprobe -v error -count_frames -select_streams v -show_entries "
      "stream=nb_read_frames -of csv=p=0 '" + path + "'");
  return atoi(out.c_str());
}

}  // namespace recbox_testing
