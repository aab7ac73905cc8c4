#pragma once

// A small corpus of encoded video made at test time by the ffmpeg program
// (Debian's build, with libx264, libx265 and libvpx): a few seconds of the
// test pattern at a chosen size, written into a temporary folder that goes
// away with the object.
//
//   VideoFrameCorpus corpus;
//   std::string clip = corpus.Make(VideoFrameCorpus::kH264, 320, 240);
//   AccessUnitReader reader(kRtpVideoH264);
//   ASSERT_TRUE(reader.Open(clip));
//
// H.264 and H.265 clips are Annex B byte streams without B frames, VP8
// clips are IVF files; every 10th frame is a key frame.

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

namespace webrtc {
namespace testing {

class VideoFrameCorpus {
 public:
  enum Codec { kH264, kH265, kVp8 };

  VideoFrameCorpus() {
    char dir[] = "/tmp/videocorpusXXXXXX";
    if (mkdtemp(dir))
      dir_ = dir;
  }
  ~VideoFrameCorpus() {
    if (!dir_.empty())
      Run("rm -rf '" + dir_ + "'");
  }
  VideoFrameCorpus(const VideoFrameCorpus&) = delete;
  VideoFrameCorpus& operator=(const VideoFrameCorpus&) = delete;

  const std::string& dir() const { return dir_; }

  // Encodes |seconds| of the test pattern at |fps|; answers the clip's path
  // or "" when ffmpeg failed. Without |encoder_info| x265 leaves out the
  // SEI that carries its settings (over 2 kB, so it is fragmented).
  std::string Make(Codec codec, int width, int height, double seconds = 1.0,
                   int fps = 25, bool encoder_info = true) {
    if (dir_.empty())
      return "";
    const std::string size =
        std::to_string(width) + "x" + std::to_string(height);
    std::string name, args;
    switch (codec) {
      case kH264:
        name = "clip_" + size + ".264";
        args = "-c:v libx264 -preset veryfast -bf 0 -g 10 -pix_fmt yuv420p "
               "-f h264";
        break;
      case kH265:
        name = "clip_" + size + (encoder_info ? "" : "_noinfo") + ".265";
        args = "-c:v libx265 -preset veryfast -pix_fmt yuv420p "
               "-x265-params log-level=error:bframes=0:keyint=10:min-keyint=10";
        args += encoder_info ? " -f hevc" : ":info=0 -f hevc";
        break;
      case kVp8:
        name = "clip_" + size + ".ivf";
        args = "-c:v libvpx -deadline realtime -cpu-used 8 -b:v 500k -g 10 "
               "-f ivf";
        break;
    }
    const std::string path = dir_ + "/" + name;
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc=size=" + size + ":rate=" + std::to_string(fps) + " -t " +
        std::to_string(seconds) + " " + args + " '" + path + "'";
    return Run(command) == 0 ? path : "";
  }

  // The width and height ffprobe reports for the clip's first video
  // stream, as "WxH".
  static std::string ProbeSize(const std::string& path) {
    std::string out = Output(
        "ffprobe -v error -select_streams v:0 -show_entries "
        "stream=width,height -of csv=s=x:p=0 '" + path + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
      out.pop_back();
    return out;
  }

  static int Run(const std::string& command) {
    const int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string Output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
      return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
      out.append(buf, n);
    pclose(p);
    return out;
  }

 private:
  std::string dir_;
};

}  // namespace testing
}  // namespace webrtc
