// A mix recording (each camera's own stream plus the layout commands)
// converted by kvf2mp4: one H.264 picture at the mergeview size, each
// camera in its rectangle, read back through ffprobe and ffmpeg.

#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "mediacrate/kvf.h"
#include "mix_composer.h"
#include "mediacrate/testing/kvf_test_seam.h"
#include "nyx_os/testing/outside_tool.h"
#include "testing/kvf_test_media.h"

namespace {

using mediacrate::MixComposer;
using mediacrate_testing::EncodedFrame;
using mediacrate_testing::RunCommand;
using mediacrate_testing::TempDir;

constexpr int kMixWidth = 320;
constexpr int kMixHeight = 180;
constexpr int kCamWidth = 160;
constexpr int kCamHeight = 120;

struct Yuv {
  uint8_t y, u, v;
};
constexpr Yuv kRed{81, 90, 240};
constexpr Yuv kBlue{41, 240, 110};

// |count| frames of one colour through |encoder| ("libx264", "libvpx"),
// a key frame every 30.
std::vector<EncodedFrame> SolidClip(const char* encoder, Yuv colour, int count) {
  std::vector<EncodedFrame> frames;
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  if (!codec)
    return frames;
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ctx->width = kCamWidth;
  ctx->height = kCamHeight;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->time_base = AVRational{1, 15};
  ctx->framerate = AVRational{15, 1};
  ctx->gop_size = 30;
  ctx->max_b_frames = 0;
  ctx->bit_rate = 300000;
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
  frame->width = kCamWidth;
  frame->height = kCamHeight;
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
    const uint8_t values[3] = {colour.y, colour.u, colour.v};
    for (int p = 0; p < 3; ++p) {
      const int rows = p ? kCamHeight / 2 : kCamHeight;
      const int cols = p ? kCamWidth / 2 : kCamWidth;
      for (int y = 0; y < rows; ++y)
        memset(frame->data[p] + y * frame->linesize[p], values[p], cols);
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

struct Rgb {
  int r = -1, g = -1, b = -1;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

bool IsRed(const Rgb& c) { return c.r > 170 && c.g < 70 && c.b < 70; }
bool IsBlue(const Rgb& c) { return c.b > 170 && c.r < 70 && c.g < 70; }
bool IsBlack(const Rgb& c) { return c.r < 40 && c.g < 40 && c.b < 40; }

class MixConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mediacrate_testing::InstallKvfClock([this] { return now_.load(); });
    red_ = SolidClip("libx264", kRed, 45);
    blue_ = SolidClip("libvpx", kBlue, 45);
    ASSERT_EQ(red_.size(), 45u) << "libx264 through libavcodec";
    ASSERT_EQ(blue_.size(), 45u) << "libvpx through libavcodec";
  }
  void TearDown() override { mediacrate_testing::InstallKvfClock(nullptr); }

  // Three seconds: sound every 10 ms, both cameras at 15 fps; the
  // commands of |at| are added when the clock reaches their time.
  struct Command {
    int64_t ms;
    std::string name;
    std::string payload;
  };
  void Write(const std::string& kvf,
             bool mix,
             const std::vector<Command>& commands) {
    now_ = 0;
    IKvfWriter* writer = IKvfWriter::create(kvf, false);
    ASSERT_NE(writer, nullptr);
    if (mix) {
      ASSERT_EQ(writer->addCommand("mergeview", IKvfFile::mergeview2string(
                                                    kMixWidth, kMixHeight)),
                0);
    }
    ASSERT_EQ(writer->addStream("user-a", 0, ""), 0);
    ASSERT_EQ(writer->addStream("cam-l", 0, ""), 0);
    ASSERT_EQ(writer->addStream("cam-r", 0, ""), 0);
    size_t next = 0;
    int frame = 0;
    for (int64_t ms = 0; ms < 3000; ms += 10) {
      now_ = ms;
      while (next < commands.size() && commands[next].ms <= ms) {
        EXPECT_EQ(writer->addCommand(commands[next].name,
                                     commands[next].payload),
                  0);
        ++next;
      }
      const std::string pcm = mediacrate_testing::Tone(1000, 10, ms * 16);
      EXPECT_EQ(writer->writeMedia("user-a", 1,
                                   reinterpret_cast<const uint8_t*>(pcm.data()),
                                   uint32_t(pcm.size()),
                                   IKvfFile::audioparm2string(0)),
                0);
      if (ms * 15 / 1000 >= frame && frame < 45) {
        const struct {
          const char* id;
          int codec;
          const EncodedFrame& f;
        } cams[] = {{"cam-l", 1, red_[frame]}, {"cam-r", 0, blue_[frame]}};
        for (const auto& cam : cams) {
          writer->writeMedia(
              cam.id, 2, reinterpret_cast<const uint8_t*>(cam.f.data.data()),
              uint32_t(cam.f.data.size()),
              IKvfFile::videoparm2string(cam.codec, kCamWidth, kCamHeight, 0,
                                         cam.f.key));
        }
        ++frame;
      }
    }
    IKvfWriter::destroy(writer);
  }

  static int Convert(const std::string& kvf, const std::string& mp4) {
    int status = 0;
    const std::string out = RunCommand(
        std::string(NYX_KVF2MP4) + " '" + kvf + "' '" + mp4 + "'", &status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    return WEXITSTATUS(status);
  }

  // The picture of |mp4| at |seconds| as RGB, and the colour at (x, y).
  static std::string FrameAt(const std::string& mp4, double seconds) {
    int status = 0;
    return RunCommand("ffmpeg -nostdin -v error -ss " +
                          std::to_string(seconds) + " -i '" + mp4 +
                          "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
                      &status, false);
  }
  static Rgb At(const std::string& rgb, int width, int x, int y) {
    Rgb c;
    const size_t i = (size_t(y) * width + x) * 3;
    if (i + 2 < rgb.size()) {
      c.r = static_cast<uint8_t>(rgb[i]);
      c.g = static_cast<uint8_t>(rgb[i + 1]);
      c.b = static_cast<uint8_t>(rgb[i + 2]);
    }
    return c;
  }
  static std::string Probe(const std::string& mp4, const std::string& what) {
    int status = 0;
    std::string out = RunCommand("ffprobe -v error -select_streams v:0 "
                                 "-count_frames -show_entries stream=" +
                                     what + " -of csv=s=x:p=0 '" + mp4 + "'",
                                 &status, false);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
      out.pop_back();
    return out;
  }

  std::atomic<int64_t> now_{0};
  std::vector<EncodedFrame> red_;
  std::vector<EncodedFrame> blue_;
  TempDir dir_;
};

// Left half the H.264 camera above, right half the VP8 camera; at 1 s the
// right one widens under the left one (z), at 2 s it is removed.
TEST_F(MixConversionTest, ComposesTheCamerasByTheLayout) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe") &&
                       nyx_os::test_tools::OnPath("ffmpeg"),
                   "ffmpeg (ffprobe)");
  const std::string kvf = dir_.file("mix.kvf");
  const std::string mp4 = dir_.file("mix.mp4");
  Write(kvf, true,
        {{0, "video-add", IKvfFile::videoadd2string("cam-l", 2, 0, 0, 0.5, 1)},
         {0, "video-add",
          IKvfFile::videoadd2string("cam-r", 1, 0.5, 0, 0.5, 1)},
         {1000, "video-mod",
          IKvfFile::videoadd2string("cam-r", 1, 0.25, 0, 0.75, 1)},
         {2000, "video-rmv", IKvfFile::videormv2string("cam-r")}});
  ASSERT_EQ(Convert(kvf, mp4), 0);

  EXPECT_EQ(mediacrate_testing::ProbeCodecs(mp4), "h264\naac\n");
  EXPECT_EQ(Probe(mp4, "width,height"), "320x180");
  // A steady 15 pictures a second over the three seconds.
  const std::string frames = Probe(mp4, "nb_read_frames");
  EXPECT_NEAR(atoi(frames.c_str()), 45, 2) << frames;
  int num = 0, den = 0;
  const std::string rate = Probe(mp4, "avg_frame_rate");
  ASSERT_EQ(sscanf(rate.c_str(), "%d/%d", &num, &den), 2) << rate;
  EXPECT_NEAR(double(num) / den, 15.0, 0.5) << rate;
  EXPECT_NEAR(mediacrate_testing::ProbeDuration(mp4), 3.0, 0.3);
  EXPECT_NEAR(mediacrate_testing::ProbeTonePitch(mp4), 1000, 20);
  EXPECT_EQ(mediacrate_testing::DecodeErrors(mp4), "");

  enum Want { kRedHere, kBlueHere, kBlackHere };
  const struct {
    double seconds;
    int x;
    Want want;
  } cases[] = {
      {0.5, 40, kRedHere},   {0.5, 120, kRedHere},   {0.5, 200, kBlueHere},
      {0.5, 300, kBlueHere}, {1.5, 120, kRedHere},   {1.5, 200, kBlueHere},
      {2.5, 40, kRedHere},   {2.5, 200, kBlackHere}, {2.5, 300, kBlackHere},
  };
  for (const auto& c : cases) {
    const Rgb got = At(FrameAt(mp4, c.seconds), kMixWidth, c.x, 90);
    const bool ok = c.want == kRedHere    ? IsRed(got)
                    : c.want == kBlueHere ? IsBlue(got)
                                          : IsBlack(got);
    EXPECT_TRUE(ok) << "at " << c.seconds << " s, x " << c.x << ": " << got;
  }
}

// Without a mergeview the first H.264 stream is copied as it is: the
// camera's own size, every one of its frames.
TEST_F(MixConversionTest, ARecordingWithoutMergeviewCopiesItsCamera) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe") &&
                       nyx_os::test_tools::OnPath("ffmpeg"),
                   "ffmpeg (ffprobe)");
  const std::string kvf = dir_.file("plain.kvf");
  const std::string mp4 = dir_.file("plain.mp4");
  Write(kvf, false,
        {{0, "video-add", IKvfFile::videoadd2string("cam-l", 0, 0, 0, 0.5, 1)}});
  ASSERT_EQ(Convert(kvf, mp4), 0);
  EXPECT_EQ(Probe(mp4, "width,height"), "160x120");
  EXPECT_NEAR(atoi(Probe(mp4, "nb_read_frames").c_str()), 45, 1);
  EXPECT_TRUE(IsRed(At(FrameAt(mp4, 1.0), kCamWidth, 80, 60)));
}

// Sizes a file can claim: none, too small or too large gives no composer
// (the copy path takes the recording), never frames of gigabytes.
TEST(MixComposerTest, AMergeviewSizeOutsideTheBoundsComposesNothing) {
  const struct {
    int width, height;
  } refused[] = {{0, 0}, {1, 1}, {1, 720}, {4098, 100}, {100, 4098},
                 {65535, 65535}};
  for (const auto& size : refused)
    EXPECT_FALSE(MixComposer(size.width, size.height).ok())
        << size.width << "x" << size.height;
  EXPECT_TRUE(MixComposer(320, 180).ok());
}

KvfRecord Command(uint32_t stamp, const char* name, const char* text) {
  KvfRecord record;
  record.kind = KvfRecord::kCommand;
  record.stampMs = stamp;
  record.name = name;
  record.text = text;
  return record;
}

KvfRecord Sound(uint32_t stamp) {
  KvfRecord record;
  record.kind = KvfRecord::kMedia;
  record.type = 1;
  record.stampMs = stamp;
  record.name = "a";
  return record;
}

// Layout texts a damaged file can hold, and a stamp that jumps by days:
// each picture still covers the canvas, and the jump gives a few frames,
// not one per fifteenth of a second over the gap.
TEST(MixComposerTest, BadLayoutsAndAStampJumpStayBounded) {
  MixComposer mix(320, 180);
  ASSERT_TRUE(mix.ok());
  std::vector<KvfRecord> out;
  mix.Add(Sound(1000), &out);
  const char* texts[] = {"id=a;x=nan;y=inf;w=-5;h=1e308;z=-3;",
                         "id=b;x=2;y=-1;w=0;h=0;z=99999999;",
                         "id=c;x=;y=x;w=0.5;h=0.5;",
                         "x=0;y=0;w=1;h=1;",  // no id
                         "id=;x=0;y=0;w=1;h=1;",
                         ";;==;id=d"};
  for (const char* text : texts)
    mix.Add(Command(1000, "video-add", text), &out);
  mix.Add(Command(1000, "video-mod", "id=zz;w=0.3;"), &out);
  mix.Add(Command(1000, "video-rmv", "id=unknown;"), &out);
  mix.Add(Command(1000, "mergeview", "w=99999;h=-1;"), &out);
  mix.Add(Sound(1500), &out);
  const size_t beforeJump = out.size();
  mix.Add(Sound(1500 + 4000000000u), &out);  // some 46 days on
  mix.Finish(&out);
  EXPECT_LT(out.size() - beforeJump, 20u);
  ASSERT_FALSE(out.empty());
  for (size_t i = 1; i < out.size(); ++i)
    EXPECT_LE(out[i - 1].stampMs, out[i].stampMs) << i;
  EXPECT_EQ(MixComposer::kStreamId, out.back().name);
}

}  // namespace
