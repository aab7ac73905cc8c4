// A mix recording (each camera's own stream plus the layout commands)
// converted by kvf2mp4: one H.264 picture at the mergeview size, each
// camera in its rectangle, read back through ffprobe and ffmpeg.

#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

#include <algorithm>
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

// |count| frames of one colour through |encoder| ("libx264", "libvpx",
// "libvpx-vp9", "libx265"), a key frame every 30.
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
  } else if (codec->id == AV_CODEC_ID_HEVC) {
    av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx->priv_data, "tune", "zerolatency", 0);
    av_opt_set(ctx->priv_data, "x265-params", "bframes=0:log-level=error", 0);
  } else {
    av_opt_set(ctx->priv_data, "deadline", "realtime", 0);
    av_opt_set(ctx->priv_data, "lag-in-frames", "0", 0);
    av_opt_set(ctx->priv_data, "cpu-used", "8", 0);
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
    WriteCams(kvf, mix, {{"cam-l", 1, &red_}, {"cam-r", 0, &blue_}}, commands);
  }
  // As Write, with the cameras |cams|; a |followedInto| MP4 is written by a
  // transfer that follows the recording while it is written, stopped once
  // the recording is closed.
  struct Cam {
    const char* id;
    int codec;
    const std::vector<EncodedFrame>* frames;
  };
  void WriteCams(const std::string& kvf,
                 bool mix,
                 const std::vector<Cam>& cams,
                 const std::vector<Command>& commands,
                 const std::string& followedInto = "") {
    now_ = 0;
    const bool follow = !followedInto.empty();
    IKvfWriter* writer = IKvfWriter::create(kvf, follow);
    ASSERT_NE(writer, nullptr);
    IKvf2Player* player = nullptr;
    if (follow) {
      player = IKvf2Player::create(kvf, true);
      ASSERT_NE(player, nullptr);
      ASSERT_EQ(player->setDestFile(followedInto), 0);
      ASSERT_EQ(player->start(nullptr, 100), 0);
    }
    if (mix) {
      ASSERT_EQ(writer->addCommand("mergeview", IKvfFile::mergeview2string(
                                                    kMixWidth, kMixHeight)),
                0);
    }
    ASSERT_EQ(writer->addStream("user-a", 0, ""), 0);
    for (const Cam& cam : cams)
      ASSERT_EQ(writer->addStream(cam.id, 0, ""), 0);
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
        for (const Cam& cam : cams) {
          const EncodedFrame& f = (*cam.frames)[frame];
          writer->writeMedia(
              cam.id, 2, reinterpret_cast<const uint8_t*>(f.data.data()),
              uint32_t(f.data.size()),
              IKvfFile::videoparm2string(cam.codec, kCamWidth, kCamHeight, 0,
                                         f.key));
        }
        ++frame;
      }
    }
    IKvfWriter::destroy(writer);
    if (player) {
      // The closed recording ends the follower's input: stop waits for it
      // to write what it had.
      EXPECT_EQ(player->stop(), 0);
      EXPECT_EQ(player->state(), IKvfTransfer::kDone);
      IKvfTransfer::destroy(player);
    }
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

  // What a mix of ComposesTheCamerasByTheLayout's layout looks like.
  static void ExpectTheLayout(const std::string& mp4) {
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
      EXPECT_TRUE(ok) << mp4 << " at " << c.seconds << " s, x " << c.x << ": "
                      << got;
    }
  }
  static std::vector<Command> TheLayout() {
    return {
        {0, "video-add", IKvfFile::videoadd2string("cam-l", 2, 0, 0, 0.5, 1)},
        {0, "video-add", IKvfFile::videoadd2string("cam-r", 1, 0.5, 0, 0.5, 1)},
        {1000, "video-mod",
         IKvfFile::videoadd2string("cam-r", 1, 0.25, 0, 0.75, 1)},
        {2000, "video-rmv", IKvfFile::videormv2string("cam-r")}};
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
  Write(kvf, true, TheLayout());
  ASSERT_EQ(Convert(kvf, mp4), 0);
  ExpectTheLayout(mp4);
}

// The same mix followed while it is written (a real-time MP4): both cameras
// in the picture, not the first one alone.
TEST_F(MixConversionTest, AFollowedMixShowsEveryCamera) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe") &&
                       nyx_os::test_tools::OnPath("ffmpeg"),
                   "ffmpeg (ffprobe)");
  const std::string mp4 = dir_.file("live.mp4");
  WriteCams(dir_.file("live.kvf"), true,
            {{"cam-l", 1, &red_}, {"cam-r", 0, &blue_}}, TheLayout(), mp4);
  ExpectTheLayout(mp4);
}

// One camera of each codec a recording holds, followed into a real-time
// MP4: as a mix (the camera letterboxed in the middle of the picture) and
// without a mergeview (the camera alone at its own size), H.264 frames
// that decode, every one of the camera's.
TEST_F(MixConversionTest, AFollowedCameraOfEveryCodecHasAPicture) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe") &&
                       nyx_os::test_tools::OnPath("ffmpeg"),
                   "ffmpeg (ffprobe)");
  const struct {
    const char* encoder;
    int codec;
    bool mix;
  } cases[] = {
      {"libvpx", 0, true},     {"libvpx", 0, false},
      {"libvpx-vp9", 2, true}, {"libvpx-vp9", 2, false},
      {"libx265", 3, true},    {"libx265", 3, false},
      {"libx264", 1, true},    {"libx264", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.encoder) + (c.mix ? " mixed" : " alone"));
    const std::vector<EncodedFrame> clip = SolidClip(c.encoder, kBlue, 45);
    ASSERT_EQ(clip.size(), 45u) << c.encoder << " through libavcodec";
    const std::string name = std::string(c.encoder) + (c.mix ? "-mix" : "");
    const std::string mp4 = dir_.file(name + ".mp4");
    WriteCams(dir_.file(name + ".kvf"), c.mix, {{"cam", c.codec, &clip}},
              {{0, "video-add",
                IKvfFile::videoadd2string("cam", 0, 0, 0, 1, 1)}},
              mp4);
    EXPECT_EQ(mediacrate_testing::ProbeCodecs(mp4), "h264\naac\n");
    const int width = c.mix ? kMixWidth : kCamWidth;
    const int height = c.mix ? kMixHeight : kCamHeight;
    EXPECT_EQ(Probe(mp4, "width,height"),
              std::to_string(width) + "x" + std::to_string(height));
    EXPECT_NEAR(atoi(Probe(mp4, "nb_read_frames").c_str()), 45, 2);
    EXPECT_EQ(mediacrate_testing::DecodeErrors(mp4), "");
    const Rgb got = At(FrameAt(mp4, 1.5), width, width / 2, height / 2);
    EXPECT_TRUE(IsBlue(got)) << got;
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

KvfRecord Meta(const char* key, const char* value) {
  KvfRecord record;
  record.kind = KvfRecord::kMeta;
  record.name = key;
  record.text = value;
  return record;
}

KvfRecord Picture(uint32_t stamp,
                  const char* id,
                  int codec,
                  const EncodedFrame& frame) {
  KvfRecord record;
  record.kind = KvfRecord::kMedia;
  record.type = 2;
  record.stampMs = stamp;
  record.name = id;
  record.text =
      IKvfFile::videoparm2string(codec, kCamWidth, kCamHeight, 0, frame.key);
  record.data = frame.data;
  return record;
}

// The last picture of the composed H.264 records |frames|, decoded here.
class LastPicture {
 public:
  explicit LastPicture(const std::vector<KvfRecord>& frames) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx)
      return;
    ctx->thread_count = 1;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
      auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) >= 0) {
          av_frame_unref(picture_);
          av_frame_move_ref(picture_, frame);
        }
      };
      for (const KvfRecord& r : frames) {
        av_new_packet(packet, int(r.data.size()));
        memcpy(packet->data, r.data.data(), r.data.size());
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        drain();
      }
      avcodec_send_packet(ctx, nullptr);
      drain();
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
  }
  ~LastPicture() { av_frame_free(&picture_); }
  bool ok() const { return picture_->data[0] != nullptr; }
  // The Cb sample at pixel (x, y): 128 on black, 240 on kBlue.
  int U(int x, int y) const {
    return picture_->data[1][(y / 2) * picture_->linesize[1] + x / 2];
  }

 private:
  AVFrame* picture_ = av_frame_alloc();
};

// A 4:3 camera in a place of another shape keeps its shape: letterboxed
// (black bars where the place is wider or taller), or cut to fill the place
// after "scaletype" "corp"; a shared screen is letterboxed even then.
TEST(MixComposerTest, PicturesKeepTheirShape) {
  const std::vector<EncodedFrame> blue = SolidClip("libvpx", kBlue, 1);
  ASSERT_EQ(blue.size(), 1u) << "libvpx through libavcodec";
  enum Want { kBar, kPicture };
  struct Probe {
    int x, y;
    Want want;
  };
  const struct {
    const char* name;
    const char* scaletype;  // null: none written
    bool screen;
    float x, y, w, h;
    std::vector<Probe> probes;
  } cases[] = {
      // 320x180 whole: the 4:3 picture is 240x180 from x 40.
      {"wide place", nullptr, false, 0, 0, 1, 1,
       {{20, 90, kBar}, {300, 90, kBar}, {60, 90, kPicture},
        {160, 4, kPicture}, {260, 176, kPicture}}},
      {"wide place, fit", "fit", false, 0, 0, 1, 1,
       {{20, 90, kBar}, {300, 90, kBar}, {160, 90, kPicture}}},
      {"wide place, cut", "corp", false, 0, 0, 1, 1,
       {{4, 90, kPicture}, {316, 90, kPicture}, {160, 4, kPicture}}},
      {"wide place, cut, a screen", "corp", true, 0, 0, 1, 1,
       {{20, 90, kBar}, {300, 90, kBar}, {160, 90, kPicture}}},
      // 80x180 on the left: the picture is 80x60 from y 60.
      {"tall place", nullptr, false, 0, 0, 0.25f, 1,
       {{40, 30, kBar}, {40, 150, kBar}, {40, 90, kPicture},
        {200, 90, kBar}}},
      {"tall place, cut", "corp", false, 0, 0, 0.25f, 1,
       {{40, 10, kPicture}, {40, 170, kPicture}, {200, 90, kBar}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MixComposer mix(kMixWidth, kMixHeight);
    ASSERT_TRUE(mix.ok());
    std::vector<KvfRecord> out;
    if (c.scaletype)
      mix.Add(Meta("scaletype", c.scaletype), &out);
    mix.Add(Command(0, "video-add",
                    IKvfFile::videoadd2string("cam", 0, c.x, c.y, c.w, c.h)
                        .c_str()),
            &out);
    if (c.screen)
      mix.Add(Command(0, "video-type",
                      IKvfFile::videotype2string("cam", 1).c_str()),
              &out);
    mix.Add(Picture(0, "cam", 0, blue[0]), &out);
    mix.Add(Sound(10), &out);
    mix.Finish(&out);
    LastPicture picture(out);
    ASSERT_TRUE(picture.ok());
    for (const Probe& p : c.probes) {
      const int u = picture.U(p.x, p.y);
      if (p.want == kBar)
        EXPECT_NEAR(u, 128, 10) << "bar at " << p.x << "," << p.y;
      else
        EXPECT_GT(u, 200) << "picture at " << p.x << "," << p.y;
    }
  }
}

// A composed frame comes when the camera brings a picture, stamped with
// it: the camera's own rate, and across a pause (the sound going on) no
// frame at all; only a picture still for MixComposer::kStillMs is sent
// again, as a key frame.
TEST(MixComposerTest, FramesFollowTheCameraAcrossPauses) {
  const std::vector<EncodedFrame> blue = SolidClip("libvpx", kBlue, 60);
  ASSERT_EQ(blue.size(), 60u) << "libvpx through libavcodec";
  const struct {
    int fps;
    int pauseMs;
    std::vector<int64_t> stills;  // after the last picture before the pause
  } cases[] = {
      {15, 400, {}},
      {10, 2500, {}},
      {25, 12000, {MixComposer::kStillMs, 2 * MixComposer::kStillMs}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fps) + " fps, a pause of " +
                 std::to_string(c.pauseMs) + " ms");
    // A second of pictures, the pause, another second.
    std::vector<int64_t> pictures;
    for (int i = 0; i < c.fps; ++i)
      pictures.push_back(i * 1000 / c.fps);
    const int64_t paused = pictures.back();
    for (int i = 0; i < c.fps; ++i)
      pictures.push_back(paused + c.pauseMs + i * 1000 / c.fps);
    std::vector<int64_t> want = pictures;
    for (int64_t still : c.stills)
      want.push_back(paused + still);
    std::sort(want.begin(), want.end());

    MixComposer mix(kMixWidth, kMixHeight);
    ASSERT_TRUE(mix.ok());
    std::vector<KvfRecord> out;
    mix.Add(Command(0, "video-add",
                    IKvfFile::videoadd2string("cam", 0, 0, 0, 1, 1).c_str()),
            &out);
    size_t next = 0;
    for (int64_t ms = 0; ms <= pictures.back() + 100; ms += 10) {
      mix.Add(Sound(uint32_t(ms)), &out);
      while (next < pictures.size() && pictures[next] < ms + 10) {
        mix.Add(Picture(uint32_t(pictures[next]), "cam", 0,
                        blue[next % blue.size()]),
                &out);
        ++next;
      }
    }
    mix.Finish(&out);
    std::vector<int64_t> got;
    for (const KvfRecord& r : out)
      got.push_back(r.stampMs);
    EXPECT_EQ(got, want);
    for (const KvfRecord& r : out) {
      if (std::count(c.stills.begin(), c.stills.end(),
                     int64_t(r.stampMs) - paused)) {
        EXPECT_NE(r.text.find("key=1;"), std::string::npos) << r.stampMs;
      }
    }
  }
}

}  // namespace
