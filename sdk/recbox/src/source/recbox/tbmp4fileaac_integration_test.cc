// Real MP4 files from ffmpeg-made H.264 and AAC, read back with ffprobe and
// decoded with ffmpeg.

#include <stdlib.h>

#include "comm/testing/temp_dir.h"
#include "gtest/gtest.h"
#include "recbox/mediafile.h"
#include "recbox/testing/ffprobe.h"
#include "recbox/testing/h264_fixtures.h"
#include "recbox/testing/vp8_fixtures.h"

namespace {

using namespace recbox_testing;

// Makes complete recordings through MediaFile and judges the files they leave on disk. The fixture
// encodes short clips in a temporary directory and cuts them into frames, which are then sent in
// stamp order, audio mixed with video, as a live source would deliver them. Probing and decoding
// wait until the file is stopped, because an MP4 cannot be read before its index is written at the
// close. The listener collects the names a recording opens, which is how tests with a size or
// codec change find the numbered files that follow the first.
struct Names : MediaFileListener {
  void OnFileName(const char* name) override { names.push_back(name); }
  std::vector<std::string> names;
};

class Mp4FileIntegrationTest : public ::testing::Test {
 protected:
  // The tests lean on the default keyint=30: in a 60-frame clip, frame 30 is a key frame, so the
  // clip can be cut there and the second half still starts a track. An encoder failure is only
  // recorded here, as an ASSERT cannot be used in a function that returns a value; callers check
  // the frame count where it matters.
  std::vector<Bytes> Video(const std::string& name, int w, int h, int frames,
                           const std::string& x264 = "keyint=30") {
    std::string path = MakeH264(dir_.file(name), w, h, frames, x264);
    EXPECT_FALSE(path.empty());
    return AccessUnits(ReadBytes(path));
  }
  // One element is one AAC frame of 1024 samples, 64 ms at 16 kHz, so 3.2 seconds come to about 50
  // elements.
  std::vector<Bytes> Aac(double seconds) {
    std::string path = MakeAdts(dir_.file("a.aac"), seconds);
    EXPECT_FALSE(path.empty());
    return AdtsPayloads(ReadBytes(path));
  }
  // Feeds video at 30 fps and AAC frames of 64 ms in time order.
  void Feed(MediaFile* file, const std::vector<Bytes>& video,
            const std::vector<Bytes>& audio, uint32_t start) {
    size_t a = 0;
    for (size_t v = 0; v < video.size(); ++v) {
      // Computed from the index and not by adding 33 each time, so rounding does not build up:
      // frames 1, 2 and 3 fall at 33, 66 and 100 ms after the start.
      uint32_t vt = start + static_cast<uint32_t>(v * 1000 / 30);
      // Audio due at or before the video stamp goes first, so with enough audio the two tracks
      // stay within about a frame of each other. Audio left over after the last video frame is not
      // sent.
      while (a < audio.size() && start + a * 64 <= vt) {
        EXPECT_EQ(0, file->IncomingAudioData(audio[a].data(), audio[a].size(),
                                             start + a * 64));
        ++a;
      }
      // Size and key flag are passed as zeros, so the sizes and sync marks the tests find later
      // must have come from the stream itself.
      EXPECT_EQ(0, file->IncomingVideoData(video[v].data(), video[v].size(),
                                           vt, 0, 0, 0));
    }
  }
  // New for each test, since gtest builds a new fixture every time. A leftover file of the same
  // name would push the writer on to a numbered name and break the name checks.
  vexo::testing::TempDir dir_;
};

TEST_F(Mp4FileIntegrationTest, H264AndAacMakeAPlayableFile) {
  std::vector<Bytes> video = Video("v.h264", 320, 240, 90);
  std::vector<Bytes> audio = Aac(3.2);
  ASSERT_EQ(90u, video.size());
  // The last video stamp is 2966 ms after the start, and audio frames 0 to 46 (46 * 64 = 2944) are
  // due by then, so 47 are needed to cover the whole clip.
  ASSERT_GE(audio.size(), 47u);
  std::string name = dir_.file("rec.mp4");
  MediaFile* file = MediaFile::Create(name.c_str(), 5, vexo::nyx::codec_h264,
                                      kMediaTypeAudioVideo);
  ASSERT_NE(nullptr, file);
  ASSERT_EQ(0, file->Start());
  Feed(file, video, audio, 1000);
  EXPECT_EQ(0, file->Stop());
  int32_t a = 0, v = 0;
  // Asked between Stop and Destroy: the totals are still there once the file is closed, but they
  // go with the object.
  file->GetDurations(&a, &v);
  MediaFile::Destroy(file);

  auto streams = ProbeStreams(name);
  ASSERT_EQ(1u, streams.count("video"));
  ASSERT_EQ(1u, streams.count("audio"));
  EXPECT_EQ("h264", streams["video"]["codec_name"]);
  EXPECT_EQ("320", streams["video"]["width"]);
  EXPECT_EQ("240", streams["video"]["height"]);
  EXPECT_EQ("1/90000", streams["video"]["time_base"]);
  EXPECT_EQ("90", streams["video"]["nb_frames"]);
  EXPECT_EQ("aac", streams["audio"]["codec_name"]);
  EXPECT_EQ("1/16000", streams["audio"]["time_base"]);
  EXPECT_EQ("16000", streams["audio"]["sample_rate"]);
  EXPECT_EQ("1", streams["audio"]["channels"]);
  // 90 frames at 30 fps; the first sample lasts 20 ms instead of 33.
  double vd = atof(streams["video"]["duration"].c_str());
  // The stamps span 89 intervals, 2966 ms; the length given to the first sample has to keep the
  // total within 50 ms of three seconds.
  EXPECT_NEAR(3.0, vd, 0.05);
  // The writer's own total is in whole milliseconds and the container's in track ticks, so a
  // difference of up to 2 ms is allowed.
  EXPECT_NEAR(v / 1000.0, vd, 0.002);
  double ad = atof(streams["audio"]["duration"].c_str());
  EXPECT_NEAR(a / 1000.0, ad, 0.002);
  std::vector<std::string> flags = VideoPacketFlags(name);
  ASSERT_EQ(90u, flags.size());
  // Checks both directions: frames 0, 30 and 60 must be marked as sync samples, and no other frame
  // may be.
  for (size_t i = 0; i < flags.size(); ++i)
    EXPECT_EQ(i % 30 == 0, flags[i][0] == 'K') << i;
  EXPECT_EQ("", DecodeErrors(name));
  // An empty error list alone would also fit a file with frames missing, so the decoded pictures
  // are counted as well.
  EXPECT_EQ(90, DecodedVideoFrames(name));
}

// With slices=4 a picture is spread over several NAL units. They must all land in the same sample;
// a lost slice would show up as a decode error, and a split picture as a wrong frame count.
TEST_F(Mp4FileIntegrationTest, MultiSliceFramesDecode) {
  std::vector<Bytes> video =
      Video("s.h264", 640, 360, 60, "keyint=30:slices=4");
  ASSERT_EQ(60u, video.size());
  std::string name = dir_.file("slices.mp4");
  MediaFile* file = MediaFile::Create(name.c_str(), 5, vexo::nyx::codec_h264,
                                      kMediaTypeVideo);
  ASSERT_NE(nullptr, file);
  ASSERT_EQ(0, file->Start());
  Feed(file, video, {}, 500);
  file->Stop();
  MediaFile::Destroy(file);
  EXPECT_EQ("", DecodeErrors(name));
  EXPECT_EQ(60, DecodedVideoFrames(name));
  // No audio was fed, and a track is added only by its first frame, so the file must not carry an
  // empty audio track.
  EXPECT_EQ(0u, ProbeStreams(name).count("audio"));
}

TEST_F(Mp4FileIntegrationTest, SizeChangeStartsTheNextFile) {
  std::vector<Bytes> small = Video("a.h264", 320, 240, 30);
  std::vector<Bytes> large = Video("b.h264", 640, 480, 30);
  std::vector<Bytes> audio = Aac(2.2);
  std::string name = dir_.file("size.mp4");
  MediaFile* file = MediaFile::Create(name.c_str(), 5, vexo::nyx::codec_h264,
                                      kMediaTypeAudioVideo);
  Names names;
  // Set before Start, which already reports the first name. The listener is a local variable, so
  // the file is destroyed before it goes out of scope.
  file->SetListener(&names);
  ASSERT_EQ(0, file->Start());
  // Joined into one stream so that the stamps run on: the first 640 x 480 key frame is frame 30,
  // at 3000, with audio continuing across the change into the second file.
  std::vector<Bytes> both = small;
  both.insert(both.end(), large.begin(), large.end());
  Feed(file, both, audio, 2000);
  file->Stop();
  MediaFile::Destroy(file);
  ASSERT_EQ((std::vector<std::string>{name, dir_.file("size_1.mp4")}),
            names.names);
  struct {
    std::string file;
    const char* width;
    const char* height;
  } expected[] = {{names.names[0], "320", "240"},
                  {names.names[1], "640", "480"}};
  for (const auto& e : expected) {
    auto streams = ProbeStreams(e.file);
    EXPECT_EQ(e.width, streams["video"]["width"]) << e.file;
    EXPECT_EQ(e.height, streams["video"]["height"]) << e.file;
    // Thirty in both files means nothing is lost at the switch: the key frame that causes the move
    // is itself the first sample of the new file.
    EXPECT_EQ("30", streams["video"]["nb_frames"]) << e.file;
    EXPECT_EQ("aac", streams["audio"]["codec_name"]) << e.file;
    EXPECT_EQ("", DecodeErrors(e.file)) << e.file;
  }
}

TEST_F(Mp4FileIntegrationTest, PauseAndResumeWriteTwoPlayableFiles) {
  std::vector<Bytes> video = Video("p.h264", 320, 240, 60);
  std::string name = dir_.file("p.mp4");
  MediaFile* file = MediaFile::Create(name.c_str(), 5, vexo::nyx::codec_h264,
                                      kMediaTypeVideo);
  ASSERT_EQ(0, file->Start());
  std::vector<Bytes> first(video.begin(), video.begin() + 30);
  // Starts on a key frame, which the file opened by Resume needs before it can have a video track.
  std::vector<Bytes> second(video.begin() + 30, video.end());
  Feed(file, first, {}, 100);
  // Feed expects 0 for frames sent during the pause too, so dropping them is not an error to the
  // caller; the count of 30 in both files shows that they were not written.
  EXPECT_EQ(0, file->Pause());
  // Frames while paused are dropped by the writer.
  Feed(file, first, {}, 2000);
  EXPECT_EQ(0, file->Resume());
  Feed(file, second, {}, 3000);
  file->Stop();
  char current[512];
  // Still answers after Stop, with the name of the last file opened.
  file->GetFileName(current, sizeof(current));
  EXPECT_EQ(dir_.file("p_1.mp4"), current);
  MediaFile::Destroy(file);
  for (const std::string& f : {name, dir_.file("p_1.mp4")}) {
    EXPECT_EQ("30", ProbeStreams(f)["video"]["nb_frames"]) << f;
    EXPECT_EQ("", DecodeErrors(f)) << f;
  }
}

}  // namespace

namespace {

using namespace recbox_testing;

TEST(Mp4PcmIntegrationTest, PcmAndH264MakeAPlayableFile) {
  vexo::testing::TempDir dir;
  std::string h264 = MakeH264(dir.file("v.h264"), 320, 240, 90, "keyint=30");
  ASSERT_FALSE(h264.empty());
  std::vector<Bytes> video = AccessUnits(ReadBytes(h264));
  ASSERT_EQ(0, recbox_testing::RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i "
                   "sine=frequency=440:sample_rate=16000:duration=3 -ac 1 "
                   "-f s16le '" + dir.file("a.pcm") + "'"));
  Bytes pcm = ReadBytes(dir.file("a.pcm"));
  // Three seconds of 16000 samples at 2 bytes each, mono.
  ASSERT_EQ(96000u, pcm.size());
  std::string name = dir.file("pcm.mp4");
  MediaFile* file = MediaFile::Create(name.c_str(), 2, vexo::nyx::codec_h264,
                                      kMediaTypeAudioVideo);
  ASSERT_NE(nullptr, file);
  ASSERT_EQ(0, file->Start());
  // 20 ms blocks of 640 bytes, video at 30 fps, in time order.
  size_t block = 0;
  for (size_t v = 0; v < video.size(); ++v) {
    uint32_t vt = 1000 + static_cast<uint32_t>(v * 1000 / 30);
    // The first condition keeps reads inside the 150 whole blocks of the buffer. The last video
    // stamp is 3966, so block 148 (at 3960) is the last one sent, 149 in all.
    while ((block + 1) * 640 <= pcm.size() && 1000 + block * 20 <= vt) {
      EXPECT_EQ(0, file->IncomingAudioData(pcm.data() + block * 640, 640,
                                           1000 + block * 20, 16000, 1));
      ++block;
    }
    file->IncomingVideoData(video[v].data(), video[v].size(), vt, 320, 240, 0);
  }
  file->Stop();
  MediaFile::Destroy(file);
  auto streams = ProbeStreams(name);
  EXPECT_EQ("h264", streams["video"]["codec_name"]);
  EXPECT_EQ("aac", streams["audio"]["codec_name"]);
  EXPECT_EQ("16000", streams["audio"]["sample_rate"]);
  EXPECT_EQ("1", streams["audio"]["channels"]);
  EXPECT_NEAR(3.0, atof(streams["video"]["duration"].c_str()), 0.05);
  // Up to two frames stay in the encoder's look-ahead.
  EXPECT_NEAR(3.0, atof(streams["audio"]["duration"].c_str()), 0.2);
  EXPECT_EQ("", DecodeErrors(name));
}

}  // namespace

namespace {

using namespace recbox_testing;

// The pictures of each video frame of |path| as ffmpeg decodes them, one
// hash a frame.
std::vector<std::string> PictureHashes(const std::string& path) {
  // Errors are merged into the output, so a decoder complaint becomes an extra entry and spoils
  // the comparison instead of passing unnoticed.
  std::istringstream in(Capture("ffmpeg -nostdin -v error -i '" + path +
                                "' -map 0:v -f framemd5 - 2>&1"));
  std::vector<std::string> hashes;
  for (std::string line; std::getline(in, line);) {
    // Header lines of framemd5 start with '#'. In the others the hash is the last comma-separated
    // column; the columns before it hold stamps and sizes, and the stamps may differ between IVF
    // and MP4 for the same picture. A line without a comma is kept whole, as npos + 1 wraps to 0.
    if (!line.empty() && line[0] != '#')
      hashes.push_back(line.substr(line.rfind(',') + 1));
  }
  return hashes;
}

// What the media recorders write for a VP8 camera: a "vp08" track that
// ffprobe names vp8, every frame decoding to the very picture the camera
// sent, beside the AAC of the PCM; H.264 coming after it goes on in the
// next file.
TEST(Mp4Vp8IntegrationTest, Vp8AndPcmMakeAPlayableFileOfTheSamePictures) {
  vexo::testing::TempDir dir;
  const std::string ivf = MakeVp8Ivf(dir.file("v.ivf"), 320, 240, 90);
  ASSERT_FALSE(ivf.empty()) << "ffmpeg with libvpx";
  const std::vector<Bytes> video = IvfFrames(ReadBytes(ivf));
  ASSERT_EQ(90u, video.size());
  const std::string h264 = MakeH264(dir.file("v.h264"), 160, 120, 30);
  ASSERT_FALSE(h264.empty());
  const std::vector<Bytes> after = AccessUnits(ReadBytes(h264));
  const Bytes silence(640, 0);
  const std::string name = dir.file("vp8.mp4");
  MediaFile* file = MediaFile::Create(name.c_str(), 2, vexo::nyx::codec_vp8,
                                      kMediaTypeAudioVideo);
  ASSERT_NE(nullptr, file);
  Names names;
  file->SetListener(&names);
  ASSERT_EQ(0, file->Start());
  std::vector<Bytes> all = video;
  // The H.264 key frame comes as frame 90, at stamp 4000, with no Stop or Pause before it; the
  // codec change alone must open the second file.
  all.insert(all.end(), after.begin(), after.end());
  size_t block = 0;
  for (size_t v = 0; v < all.size(); ++v) {
    const uint32_t vt = 1000 + static_cast<uint32_t>(v * 1000 / 30);
    for (; 1000 + block * 20 <= vt; ++block)
      file->IncomingAudioData(silence.data(), 640, 1000 + block * 20, 16000, 1);
    file->IncomingVideoData(all[v].data(), all[v].size(), vt, 320, 240, 0);
  }
  file->Stop();
  MediaFile::Destroy(file);

  ASSERT_EQ((std::vector<std::string>{name, dir.file("vp8_1.mp4")}),
            names.names);
  auto streams = ProbeStreams(name);
  EXPECT_EQ("vp8", streams["video"]["codec_name"]);
  EXPECT_EQ("320", streams["video"]["width"]);
  EXPECT_EQ("240", streams["video"]["height"]);
  EXPECT_EQ("90", streams["video"]["nb_frames"]);
  EXPECT_NEAR(3.0, atof(streams["video"]["duration"].c_str()), 0.05);
  EXPECT_EQ("aac", streams["audio"]["codec_name"]);
  std::vector<std::string> flags = VideoPacketFlags(name);
  ASSERT_EQ(90u, flags.size());
  for (size_t i = 0; i < flags.size(); ++i)
    EXPECT_EQ(i % 30 == 0, flags[i][0] == 'K') << i;
  EXPECT_EQ("", DecodeErrors(name));
  const std::vector<std::string> sent = PictureHashes(ivf);
  // Without this check two empty lists, from a decoder that failed on both files, would compare
  // equal below.
  ASSERT_EQ(90u, sent.size());
  EXPECT_EQ(sent, PictureHashes(name));

  streams = ProbeStreams(names.names[1]);
  EXPECT_EQ("h264", streams["video"]["codec_name"]);
  EXPECT_EQ("30", streams["video"]["nb_frames"]);
  EXPECT_EQ("", DecodeErrors(names.names[1]));
}

}  // namespace
