#pragma once

// What the library's tests feed and check: an H.264 clip encoded here
// (libx264 through libavcodec), a PCM tone in the SDK's recorder format, a
// temporary folder, and ffprobe's and ffmpeg's word on a file.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace mediacrate_testing {

struct EncodedFrame {
  std::string data;  // Annex B
  bool key = false;
};

// |count| frames of a moving gradient through the libavcodec encoder
// |encoder| ("libx264", or libvpx's), a key frame every |gop|, one thread;
// nothing when the encoder is missing. H.264 parameter sets come with
// every key frame, as the SDK's encoder sends them.
inline std::vector<EncodedFrame> EncodeClip(const char* encoder,
                                            int width,
                                            int height,
                                            int count,
                                            int gop,
                                            int64_t bitRate) {
  std::vector<EncodedFrame> frames;
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  if (!codec)
    return frames;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = width;
  ctx->height = height;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->time_base = AVRational{1, 30};
  ctx->framerate = AVRational{30, 1};
  ctx->gop_size = gop;
  ctx->max_b_frames = 0;
  ctx->bit_rate = bitRate;
  ctx->thread_count = 1;
  if (codec->id == AV_CODEC_ID_H264) {
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
  } else {
    av_opt_set(ctx->priv_data, "deadline", "realtime", 0);
    av_opt_set(ctx->priv_data, "lag-in-frames", "0", 0);
  }
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return frames;
  }
  AVFrame* frame = av_frame_alloc();
  frame->format = ctx->pix_fmt;
  frame->width = width;
  frame->height = height;
  av_frame_get_buffer(frame, 0);
  AVPacket* packet = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(ctx, packet) >= 0) {
      EncodedFrame f;
      f.data.assign(reinterpret_cast<const char*>(packet->data), packet->size);
      f.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
      frames.push_back(std::move(f));
      av_packet_unref(packet);
    }
  };
  for (int i = 0; i < count; ++i) {
    av_frame_make_writable(frame);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        frame->data[0][y * frame->linesize[0] + x] =
            static_cast<uint8_t>(x + y + 3 * i);
    }
    for (int y = 0; y < height / 2; ++y) {
      for (int x = 0; x < width / 2; ++x) {
        frame->data[1][y * frame->linesize[1] + x] = 128;
        frame->data[2][y * frame->linesize[2] + x] =
            static_cast<uint8_t>(64 + i);
      }
    }
    frame->pts = i;
    avcodec_send_frame(ctx, frame);
    drain();
  }
  avcodec_send_frame(ctx, nullptr);
  drain();
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);
  return frames;
}

// An H.264 clip of |count| frames at 1.5 Mbit/s.
inline std::vector<EncodedFrame> EncodeH264Clip(int width,
                                                int height,
                                                int count,
                                                int gop) {
  return EncodeClip("libx264", width, height, count, gop, 1500000);
}

// |ms| of a |hz| tone, 16-bit little-endian at 16 kHz, starting at sample
// |first| (so that chunks join without a click).
inline std::string Tone(int hz, int ms, int64_t first = 0) {
  std::string out;
  const int samples = ms * 16;
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(first + i) / 16000.0;
    const int16_t s = static_cast<int16_t>(8000 * sin(2 * M_PI * hz * t));
    out.push_back(static_cast<char>(s & 0xff));
    out.push_back(static_cast<char>((s >> 8) & 0xff));
  }
  return out;
}

class TempDir {
 public:
  TempDir() {
    char name[] = "/tmp/mediacrate_XXXXXX";
    path_ = mkdtemp(name) ? name : "";
  }
  ~TempDir() {
    if (!path_.empty() && !getenv("NYX_KEEP_TEST_FILES")) {
      const std::string command = "rm -rf '" + path_ + "'";
      if (system(command.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", path_.c_str());
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Runs |command| in a shell; its standard output (and, with |withErrors|,
// its standard error) and its exit status.
inline std::string RunCommand(const std::string& command,
                              int* status,
                              bool withErrors = true) {
  std::string out;
  FILE* pipe = popen((command + (withErrors ? " 2>&1" : "")).c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

// ffprobe's "codec_name" of each stream of |path|, one a line in stream
// order ("h264\naac\n"), and the container's duration in seconds.
inline std::string ProbeCodecs(const std::string& path) {
  int status = 0;
  return RunCommand("ffprobe -v error -show_entries stream=codec_name "
                    "-of default=nw=1:nk=1 '" + path + "'",
                    &status, false);
}

inline double ProbeDuration(const std::string& path) {
  int status = 0;
  const std::string out =
      RunCommand("ffprobe -v error -show_entries format=duration "
                 "-of default=nw=1:nk=1 '" + path + "'",
                 &status, false);
  return atof(out.c_str());
}

// "WIDTHxHEIGHT" of the first video stream of |path|.
inline std::string ProbeSize(const std::string& path) {
  int status = 0;
  std::string out = RunCommand(
      "ffprobe -v error -select_streams v:0 -show_entries stream=width,height "
      "-of csv=s=x:p=0 '" + path + "'",
      &status, false);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  return out;
}

// The pitch of the sound of |path| in Hz, from the zero crossings of its
// second second (decoded by ffmpeg to 16 kHz mono); 0 without sound.
inline double ProbeTonePitch(const std::string& path) {
  int status = 0;
  const std::string pcm = RunCommand(
      "ffmpeg -nostdin -v error -i '" + path +
          "' -vn -f s16le -ac 1 -ar 16000 -",
      &status, false);
  if (pcm.size() < 2 * 32000)
    return 0;
  const int16_t* s = reinterpret_cast<const int16_t*>(pcm.data());
  int crossings = 0;
  for (int i = 16001; i < 32000; ++i)
    crossings += (s[i - 1] < 0) != (s[i] < 0);
  return crossings / 2.0;
}

// What "ffmpeg -v error" says while decoding all of |path| (empty when the
// file decodes cleanly).
inline std::string DecodeErrors(const std::string& path) {
  int status = 0;
  std::string out =
      RunCommand("ffmpeg -nostdin -v error -i '" + path + "' -f null -",
                 &status);
  if (status != 0 && out.empty())
    out = "ffmpeg exit status " + std::to_string(status);
  return out;
}

}  // namespace mediacrate_testing
