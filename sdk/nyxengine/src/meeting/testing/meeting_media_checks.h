#pragma once

// What a meeting participant of the milestone runs checks of the media it
// received: the frames its render showed (kept as Y planes, read back by
// zbarimg for the other's barcode), the tones its virtual speaker wrote
// (Goertzel powers) and the SRTP datagrams a loopback capture holds (read
// by tshark).
//
//   FrameKeeper render;                    // attached to the remote camera
//   ... media flow ...
//   int read = FramesOfPattern(render.Write(folder), 9);
//   double heard = ToneRatio(SpeakerSamples(wav), 1000);

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace rtcimp {
namespace testing {

// The virtual speaker's rate.
constexpr int kMeetingSpeakerRate = 48000;
// A frequency neither side sends.
constexpr double kMeetingQuietHz = 1700;

// The Y planes of the frames rendered: |keep| of them after the first
// |skip| (while the encoder still finds its rate), with |spanMs| set only
// those within that many milliseconds of the first kept, and the size of
// the last one.
class FrameKeeper : public vexo::nyx::IVideoRender {
 public:
  FrameKeeper(int skip, size_t keep, int spanMs = 0)
      : skip_(skip), keep_(keep), spanMs_(spanMs) {}
  ~FrameKeeper() override { NotifyDestroy(); }
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!frame)
      return;
    const unsigned width = frame->GetWidth();
    const unsigned height = frame->GetHeight();
    const uint8_t* y = frame->GetYPlane();
    const int pitch = frame->GetYPitch();
    if (!y || width == 0 || height == 0)
      return;
    lastWidth_ = width;
    lastHeight_ = height;
    if (++rendered_ <= skip_ || frames_.size() >= keep_)
      return;
    const auto now = std::chrono::steady_clock::now();
    if (frames_.empty())
      firstKept_ = now;
    else if (spanMs_ > 0 &&
             now - firstKept_ > std::chrono::milliseconds(spanMs_))
      return;
    Plane plane;
    plane.width = width;
    plane.height = height;
    for (unsigned row = 0; row < height; ++row)
      plane.bytes.append(reinterpret_cast<const char*>(y + row * pitch),
                         width);
    frames_.push_back(plane);
  }
  int rendered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rendered_;
  }
  size_t kept() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_.size();
  }
  // "WxH" of the last frame rendered; "0x0" before any.
  std::string lastSize() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::to_string(lastWidth_) + "x" + std::to_string(lastHeight_);
  }
  // Forgets what was rendered: counting starts again.
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    rendered_ = 0;
    frames_.clear();
  }
  // Writes the kept frames as PGM files into |folder|; their paths.
  // |rendered|, when given, is the count of frames rendered by then, taken
  // with the same frames (a count read apart from them can be one behind).
  std::vector<std::string> Write(const std::string& folder,
                                 int* rendered = nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (rendered)
      *rendered = rendered_;
    std::vector<std::string> paths;
    for (size_t i = 0; i < frames_.size(); ++i) {
      const std::string path = folder + "/f" + std::to_string(i) + ".pgm";
      std::ofstream out(path, std::ios::binary);
      out << "P5\n" << frames_[i].width << " " << frames_[i].height
          << "\n255\n" << frames_[i].bytes;
      paths.push_back(path);
    }
    return paths;
  }

 private:
  struct Plane {
    unsigned width = 0;
    unsigned height = 0;
    std::string bytes;
  };
  const int skip_;
  const size_t keep_;
  const int spanMs_;
  std::mutex mutex_;
  int rendered_ = 0;
  std::chrono::steady_clock::time_point firstKept_;
  unsigned lastWidth_ = 0;
  unsigned lastHeight_ = 0;
  std::vector<Plane> frames_;
};

// The last |seconds| the virtual speaker wrote to its WAV file, first
// channel of two; empty when less was written.
inline std::vector<int16_t> SpeakerSamples(const std::string& path,
                                           int seconds = 1) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  std::vector<int16_t> mono;
  const size_t header = 44;
  const size_t span = static_cast<size_t>(kMeetingSpeakerRate) * 4 *
                      static_cast<size_t>(seconds);
  if (bytes.size() < header + span)
    return mono;
  for (size_t at = bytes.size() - span; at + 4 <= bytes.size(); at += 4) {
    int16_t sample;
    memcpy(&sample, bytes.data() + at, 2);
    mono.push_back(sample);
  }
  return mono;
}

// The power at |hz| against the power at a frequency nobody sends.
inline double ToneRatio(const std::vector<int16_t>& samples, double hz) {
  if (samples.empty())
    return 0;
  const double tone = webrtc::test::GoertzelPower(
      samples.data(), samples.size(), kMeetingSpeakerRate, hz);
  const double quiet = webrtc::test::GoertzelPower(
      samples.data(), samples.size(), kMeetingSpeakerRate, kMeetingQuietHz);
  return tone / (quiet + 1);
}

// The ratio of |hz| in the second of everything |path|'s virtual speaker
// played where |hz| is strongest, and the ratio of |otherHz| in that same
// second: a steady tone is worn down by voice processing a few seconds
// after it starts, so the last seconds may hold little of it.
inline void StrongestTone(const std::string& path,
                          double hz,
                          double otherHz,
                          double* tone,
                          double* other) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  std::vector<int16_t> heard;
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
    int16_t sample;
    memcpy(&sample, bytes.data() + at, 2);
    heard.push_back(sample);
  }
  *tone = 0;
  *other = 0;
  const size_t second = kMeetingSpeakerRate;
  for (size_t at = 0; at + second <= heard.size(); at += second / 2) {
    const std::vector<int16_t> window(heard.begin() + at,
                                      heard.begin() + at + second);
    const double ratio = ToneRatio(window, hz);
    if (ratio > *tone) {
      *tone = ratio;
      *other = ToneRatio(window, otherHz);
    }
  }
}

// The standard output of |command|.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, n);
  pclose(pipe);
  return out;
}

// How many of |paths| zbarimg reads as an EAN-8 of |pattern| (its first
// two digits). A frame counts once however many such codes it shows (a
// picture put together from two frames can show two).
inline int FramesOfPattern(const std::vector<std::string>& paths,
                           int pattern) {
  if (paths.empty())
    return 0;
  std::string command = "zbarimg --xml -q";
  for (const std::string& path : paths)
    command += " " + path;
  const std::string out = CommandOutput(command + " 2>/dev/null");
  char prefix[3];
  snprintf(prefix, sizeof(prefix), "%02d", pattern);
  const std::string data = "<![CDATA[";
  int found = 0;
  // One <source> element an image, its symbols inside it.
  for (size_t at = out.find("<source "); at != std::string::npos;) {
    const size_t next = out.find("<source ", at + 1);
    const size_t end = next == std::string::npos ? out.size() : next;
    for (size_t d = out.find(data, at); d != std::string::npos && d < end;
         d = out.find(data, d + 1)) {
      const size_t text = d + data.size();
      const size_t close = out.find("]]>", text);
      if (close != std::string::npos && close - text >= 8 &&
          out.compare(text, 2, prefix) == 0) {
        ++found;
        break;
      }
    }
    at = next;
  }
  return found;
}

// The RTP and RTCP datagrams of a capture, as tshark reads them: who sent
// each to whom, and the SSRC of each RTP packet.
struct SrtpOnWire {
  // Every UDP port that exchanged STUN with |serverPort| (the clients).
  std::set<int> clients;
  // RTP or RTCP datagrams from or to a client that did not go through
  // |serverPort|.
  int bypassing = 0;
  // RTP datagrams from or to |serverPort|.
  int throughServer = 0;
  // SSRCs of those, with their counts.
  std::map<uint32_t, int> ssrcs;
};

// Reads the UDP datagrams of the capture file |pcap| (the payloads are
// classified by their first bytes, so nothing depends on tshark's own
// guesses): STUN from a port to |serverPort| names a client; every RTP or
// RTCP datagram of a client is counted as through the server or not.
inline SrtpOnWire ReadSrtpOnWire(const std::string& pcap, int serverPort) {
  SrtpOnWire seen;
  struct Datagram {
    int from, to;
    std::string payload;  // hex
  };
  std::vector<Datagram> all;
  std::istringstream lines(CommandOutput(
      "tshark -n -r " + pcap +
      " -T fields -E separator=' ' -e udp.srcport -e udp.dstport "
      "-e udp.payload -Y udp 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Datagram d;
    if (!(fields >> d.from >> d.to >> d.payload) || d.payload.size() < 4)
      continue;
    d.payload.erase(std::remove(d.payload.begin(), d.payload.end(), ':'),
                    d.payload.end());
    all.push_back(d);
  }
  const auto byte = [](const std::string& hex, size_t i) {
    return static_cast<int>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  };
  for (const Datagram& d : all) {
    // A STUN binding request: first byte 0 or 1, the magic cookie at 4.
    if (d.to == serverPort && d.payload.size() >= 16 &&
        byte(d.payload, 0) <= 1 && d.payload.compare(8, 8, "2112a442") == 0)
      seen.clients.insert(d.from);
  }
  for (const Datagram& d : all) {
    const int first = byte(d.payload, 0);
    if (first < 128 || first > 191)
      continue;  // not RTP or RTCP (STUN, DTLS)
    const bool ours = seen.clients.count(d.from) || seen.clients.count(d.to);
    const bool server = d.from == serverPort || d.to == serverPort;
    if (ours && !server)
      ++seen.bypassing;
    const int type = byte(d.payload, 1) & 0x7f;
    const bool rtcp = type >= 64 && type <= 95;
    if (!server || rtcp || d.payload.size() < 24)
      continue;
    ++seen.throughServer;
    ++seen.ssrcs[static_cast<uint32_t>(
        std::stoul(d.payload.substr(16, 8), nullptr, 16))];
  }
  return seen;
}

}  // namespace testing
}  // namespace rtcimp
