#pragma once

// H.264 and AAC fixtures made by ffmpeg at test time, and helpers to cut
// them into NAL units and access units.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "recbox/h264utils.h"

namespace recbox_testing {

using Bytes = std::vector<uint8_t>;

inline int RunCommand(const std::string& command) {
  return system(command.c_str());
}

// The standard output of |command|.
inline std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
    out.append(buf, n);
  pclose(pipe);
  return out;
}

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)),
               std::istreambuf_iterator<char>());
}

// An Annex-B H.264 file of |frames| test-pattern frames; |x264| adds
// x264 parameters (aud=1 is always set so access units can be cut).
inline std::string MakeH264(const std::string& path,
                            int width,
                            int height,
                            int frames,
                            const std::string& x264 = "",
                            const std::string& extra = "",
                            int rate = 30) {
  std::ostringstream cmd;
  cmd << "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" << width
      << "x" << height << ":rate=" << rate << " -frames:v " << frames
      << " -pix_fmt yuv420p -c:v libx264 -preset ultrafast " << extra
      << " -x264-params aud=1" << (x264.empty() ? "" : ":") << x264
      << " -f h264 '" << path << "'";
  return RunCommand(cmd.str()) == 0 ? path : std::string();
}

// Raw AAC-LC in ADTS, 16 kHz mono, |seconds| of a sine.
inline std::string MakeAdts(const std::string& path,
                            double seconds,
                            int rate = 16000) {
  std::ostringstream cmd;
  cmd << "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:"
      << "sample_rate=" << rate << ":duration=" << seconds
      << " -ac 1 -c:a aac -b:a 32k -f adts '" << path << "'";
  return RunCommand(cmd.str()) == 0 ? path : std::string();
}

// The NAL units of an Annex-B stream, each with its start code.
inline std::vector<Bytes> SplitNals(const Bytes& stream) {
  std::vector<Bytes> nals;
  size_t pos = h264::NextStartCode(stream.data(), stream.size(), 0);
  while (pos < stream.size()) {
    size_t sc = h264::StartCodeLength(stream.data() + pos, stream.size() - pos);
    size_t next = h264::NextStartCode(stream.data(), stream.size(), pos + sc);
    nals.emplace_back(stream.begin() + pos, stream.begin() + next);
    pos = next;
  }
  return nals;
}

inline uint8_t NalType(const Bytes& nal) {
  size_t sc = h264::StartCodeLength(nal.data(), nal.size());
  return nal.size() > sc ? nal[sc] & 0x1F : 0;
}

// The access units of a stream made with aud=1, without their delimiters,
// as an encoder hands them over.
inline std::vector<Bytes> AccessUnits(const Bytes& stream) {
  std::vector<Bytes> units;
  for (const Bytes& nal : SplitNals(stream)) {
    if (NalType(nal) == h264::kNalAud) {
      units.emplace_back();
      continue;
    }
    if (units.empty())
      units.emplace_back();
    units.back().insert(units.back().end(), nal.begin(), nal.end());
  }
  return units;
}

// The SPS of a stream without its start code.
inline Bytes FirstSps(const Bytes& stream) {
  for (const Bytes& nal : SplitNals(stream)) {
    if (NalType(nal) == h264::kNalSps) {
      size_t sc = h264::StartCodeLength(nal.data(), nal.size());
      return Bytes(nal.begin() + sc, nal.end());
    }
  }
  return Bytes();
}

// The raw AAC frames (ADTS headers removed) of an ADTS stream.
inline std::vector<Bytes> AdtsPayloads(const Bytes& adts) {
  std::vector<Bytes> frames;
  size_t pos = 0;
  while (pos + 7 <= adts.size()) {
    if (adts[pos] != 0xFF || (adts[pos + 1] & 0xF0) != 0xF0)
      break;
    size_t header = (adts[pos + 1] & 1) ? 7 : 9;
    size_t length = ((adts[pos + 3] & 3) << 11) | (adts[pos + 4] << 3) |
                    (adts[pos + 5] >> 5);
    if (length < header || pos + length > adts.size())
      break;
    frames.emplace_back(adts.begin() + pos + header, adts.begin() + pos + length);
    pos += length;
  }
  return frames;
}

// The whole ADTS frames of a stream.
inline std::vector<Bytes> AdtsFrames(const Bytes& adts) {
  std::vector<Bytes> frames;
  size_t pos = 0;
  while (pos + 7 <= adts.size()) {
    size_t length = ((adts[pos + 3] & 3) << 11) | (adts[pos + 4] << 3) |
                    (adts[pos + 5] >> 5);
    if (length < 7 || pos + length > adts.size())
      break;
    frames.emplace_back(adts.begin() + pos, adts.begin() + pos + length);
    pos += length;
  }
  return frames;
}

}  // namespace recbox_testing
