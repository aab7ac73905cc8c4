// A recorder's run in real time, read back by outside tools: a file
// recorder writes 640x360 H.264 from x264 and a 1 kHz tone at 16 kHz mono
// into an MP4 (ffprobe shows the tracks and a duration close to the run's,
// ffmpeg decodes the tone back); a stream-out recorder's collected video
// probes as raw H.264 and its PCM as the tone (sox).

#include <math.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "recbox/testing/ffprobe.h"
#include "recbox/testing/h264_fixtures.h"
#include "src/nyxbase/peerconnection/mediarecorder.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace rtcimp {
namespace {

using recbox_testing::Capture;

constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFps = 15;
constexpr int kFrames = 45;  // 3 s
// Shared by the encoder's keyint option and the key flags of Encoded(), which marks frames 0, 15
// and 30; both must follow a change together.
constexpr int kKeyInterval = 15;
constexpr int kRate = 16000;
constexpr int kBlockSamples = kRate / 100;
constexpr double kToneHz = 1000;
// Not a multiple of 1 kHz, so harmonics of the tone do not fall on the comparison frequency.
constexpr double kQuietHz = 1700;

// Computes the phase from the sample's number in the whole run, so a block goes on where the one
// before ended: block 2 starts at sample 320, t = 0.02 s. The peak of 8000 is about a quarter of
// the 16-bit range, so nothing clips.
std::vector<int16_t> ToneBlock(int index) {
  std::vector<int16_t> block(kBlockSamples);
  for (int i = 0; i < kBlockSamples; ++i) {
    const double t = static_cast<double>(index * kBlockSamples + i) / kRate;
    block[i] = static_cast<int16_t>(8000 * sin(2 * M_PI * kToneHz * t));
  }
  return block;
}

// The access units of an Annex-B stream made with aud=1, each without its
// delimiter, as an encoder hands them over.
std::vector<recbox_testing::Bytes> AccessUnits(
    const recbox_testing::Bytes& stream) {
  std::vector<size_t> starts;  // of each start code
  // The bound is written as a sum because size() - 3 would wrap around for a stream shorter than
  // three bytes.
  for (size_t i = 0; i + 3 <= stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      // A zero before the three-byte code makes it a four-byte one and belongs to the unit that
      // follows. For 00 00 00 01 the match is at i = 1 and 0 is stored.
      starts.push_back(i > 0 && stream[i - 1] == 0 ? i - 1 : i);
      i += 2;
    }
  }
  std::vector<recbox_testing::Bytes> units;
  for (size_t n = 0; n < starts.size(); ++n) {
    const size_t begin = starts[n];
    const size_t end = n + 1 < starts.size() ? starts[n + 1] : stream.size();
    // Byte 2 tells the two lengths apart: it is 1 in 00 00 01 and 0 in 00 00 00 01, so the header
    // byte is at begin + 3 or begin + 4.
    const size_t header = stream[begin + 2] == 1 ? begin + 3 : begin + 4;
    // A start code at the very end has no header byte; reading one would go past the stream.
    if (header >= end)
      continue;
    if ((stream[header] & 0x1f) == 9) {  // access unit delimiter
      units.emplace_back();
      continue;
    }
    // Data before the first delimiter still needs a unit, as back() on an empty vector is
    // undefined.
    if (units.empty())
      units.emplace_back();
    // The start code is copied too, so each unit stays valid Annex-B by itself.
    units.back().insert(units.back().end(), stream.begin() + begin,
                        stream.begin() + end);
  }
  return units;
}

// The stamp is in whole milliseconds, rounded down: index 1 gives 66, index 2 gives 133, index 15
// gives 1000. The key flag comes from the index, not from the bytes.
webrtc::EncodedFrame Encoded(const recbox_testing::Bytes& unit, int index) {
  return webrtc::EncodedFrame(
      unit.data(), unit.size(), kWidth, kHeight, index * 1000 / kFps,
      index % kKeyInterval == 0 ? webrtc::kVideoFrameKey
                                : webrtc::kVideoFrameDelta,
      webrtc::kVideoCodecH264);
}

class MediaRecorderRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"ffmpeg", "ffprobe", "sox"})
      NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath(tool), tool);
    // A writable array, since mkdtemp fills in the X characters in place.
    char dir[] = "/tmp/nyx-recorder-run-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    dir_ = dir;
    const std::string camera = recbox_testing::MakeH264(
        dir_ + "/camera.h264", kWidth, kHeight, kFrames,
        "keyint=" + std::to_string(kKeyInterval), "", kFps);
    ASSERT_FALSE(camera.empty());
    units_ = AccessUnits(recbox_testing::ReadBytes(camera));
    // Run() indexes units_ up to kFrames - 1 without a check, so a stream split into fewer units
    // must end the test here.
    ASSERT_EQ(static_cast<size_t>(kFrames), units_.size());
  }
  void TearDown() override {
    // gtest calls TearDown even when SetUp failed, and dir_ is still empty if that was before
    // mkdtemp succeeded.
    if (!dir_.empty())
      system(("rm -rf '" + dir_ + "'").c_str());
  }

  // Video at its rate and audio in 10 ms blocks, each from its own thread
  // as the media stack and the mixer do, paced by the wall clock; the
  // run's length in seconds.
  double Run(MediaRecorder* recorder) {
    // Both threads wait for points counted from this one start, so a late wakeup does not push
    // back the blocks and frames after it.
    const auto start = std::chrono::steady_clock::now();
    std::thread video([&] {
      for (int i = 0; i < kFrames; ++i) {
        std::this_thread::sleep_until(start +
                                      std::chrono::milliseconds(i * 1000 / kFps));
        recorder->EncodedFrameCallback(Encoded(units_[i], i));
      }
    });
    // 45 * 100 / 15 = 300 blocks, the same 3 s as the video.
    const int blocks = kFrames * 100 / kFps;
    for (int k = 0; k < blocks; ++k) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(k * 10));
      std::vector<int16_t> block = ToneBlock(k);
      // The stamp is in nanoseconds, 10,000,000 per block. The LL matters: block 299 gives
      // 2,990,000,000, more than a 32-bit int holds. The length is in bytes, 320 for 160 samples.
      recorder->onAudioData("mix", k * 10000000LL,
                            reinterpret_cast<const char*>(block.data()),
                            block.size() * 2);
    }
    // Joined before the clock is read, so the length covers both media, and before the locals the
    // thread refers to go away.
    video.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                         start)
        .count();
  }

  // The tone's power against a frequency nobody sends.
  static double ToneRatio(const std::vector<int16_t>& pcm) {
    const double tone =
        webrtc::test::GoertzelPower(pcm.data(), pcm.size(), kRate, kToneHz);
    const double quiet =
        webrtc::test::GoertzelPower(pcm.data(), pcm.size(), kRate, kQuietHz);
    // The small addend keeps the division defined when the quiet frequency has no power at all, as
    // in digital silence.
    return tone / (quiet + 1e-9);
  }

  // Takes the bytes in the host's order, which fits the little-endian samples on a little-endian
  // machine; an odd last byte is dropped.
  static std::vector<int16_t> ReadPcm(const std::string& path) {
    recbox_testing::Bytes bytes = recbox_testing::ReadBytes(path);
    std::vector<int16_t> pcm(bytes.size() / 2);
    memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
  }

  std::string dir_;
  std::vector<recbox_testing::Bytes> units_;
};

TEST_F(MediaRecorderRunTest, Mp4HoldsTheVideoAndTheTone) {
  const std::string path = dir_ + "/meeting.mp4";
  rtcbase::scoped_refptr<MediaRecorderFile> recorder(
      new rtcbase::RefCountedObject<MediaRecorderFile>("rec", false, path));
  ASSERT_EQ(0, recorder->StartRecorder());
  const double seconds = Run(recorder.get());
  ASSERT_EQ(0, recorder->StopRecorder());

  auto streams = recbox_testing::ProbeStreams(path);
  EXPECT_EQ("h264", streams["video"]["codec_name"]);
  EXPECT_EQ(std::to_string(kWidth), streams["video"]["width"]);
  EXPECT_EQ(std::to_string(kHeight), streams["video"]["height"]);
  EXPECT_EQ("aac", streams["audio"]["codec_name"]);
  EXPECT_EQ("16000", streams["audio"]["sample_rate"]);
  EXPECT_EQ("1", streams["audio"]["channels"]);
  const double duration = atof(
      Capture("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
              path + "'")
          .c_str());
  // The run is timed by the wall clock and the duration comes from the container, so the two, each
  // about 3 s, agree only roughly.
  EXPECT_NEAR(seconds, duration, 0.5);
  EXPECT_EQ("", recbox_testing::DecodeErrors(path));

  const std::string pcm = dir_ + "/audio.raw";
  // Decoded to just the layout that ReadPcm() and ToneRatio() assume: headerless 16-bit mono at 16
  // kHz.
  ASSERT_EQ(0, recbox_testing::RunCommand(
                   "ffmpeg -nostdin -v error -y -i '" + path +
                   "' -f s16le -ac 1 -ar 16000 '" + pcm + "'"));
  std::vector<int16_t> samples = ReadPcm(pcm);
  // More than one second must come back, so that the ratio below is measured on real audio and not
  // on a fragment.
  ASSERT_GT(samples.size(), static_cast<size_t>(kRate));
  EXPECT_GT(ToneRatio(samples), 100.0);
}

// Writes what a stream-out recorder hands over into two files.
class FileStreamOut : public RecorderStreamOut {
 public:
  FileStreamOut(const std::string& video, const std::string& audio)
      : video_(video, std::ios::binary), audio_(audio, std::ios::binary) {}
  void onVideoFrame(const std::string&,
                    int64_t stamp,
                    int32_t,
                    int32_t,
                    bool,
                    const uint8_t* data,
                    int32_t length) override {
    // The video callback touches only stamps and video_, the audio callback only formats and
    // audio_, so the two delivering threads share no member and no lock is taken.
    stamps.push_back(stamp);
    video_.write(reinterpret_cast<const char*>(data), length);
  }
  void onAudioFrame(const std::string&,
                    int64_t,
                    int32_t rate,
                    int32_t channels,
                    const int16_t* data,
                    int32_t length) override {
    // Packs both values into one number to compare: 16000 Hz mono becomes 160001.
    formats.push_back(rate * 10 + channels);
    // The length is written as a count of bytes, although data points to 16-bit samples.
    audio_.write(reinterpret_cast<const char*>(data), length);
  }
  // Flushes what the streams still buffer; the outside tools would otherwise read files cut short.
  void Close() {
    video_.close();
    audio_.close();
  }
  std::vector<int64_t> stamps;
  std::vector<int32_t> formats;

 private:
  std::ofstream video_;
  std::ofstream audio_;
};

TEST_F(MediaRecorderRunTest, StreamOutHandsOverPlayableMedia) {
  const std::string video = dir_ + "/out.h264";
  const std::string audio = dir_ + "/out.pcm";
  // Declared before the recorder, which is given its address, so that it is destroyed after the
  // recorder.
  FileStreamOut out(video, audio);
  rtcbase::scoped_refptr<MediaRecorderStreamOut> recorder(
      new rtcbase::RefCountedObject<MediaRecorderStreamOut>("out", false,
                                                            &out));
  ASSERT_EQ(0, recorder->StartRecorder());
  Run(recorder.get());
  recorder->StopRecorder();
  out.Close();

  // Fatal on a mismatch, because the next line reads the second element.
  ASSERT_EQ(static_cast<size_t>(kFrames), out.stamps.size());
  // 1000 / 15 is 66 in integers, so frame 1 must carry 66,000,000 ns, the 66 ms that Encoded()
  // gave it.
  EXPECT_EQ(1000 / kFps * 1000000LL, out.stamps[1]);
  for (int32_t format : out.formats)
    ASSERT_EQ(160001, format);
  const std::string probe = Capture(
      "ffprobe -v error -f h264 -show_entries stream=codec_name,width,height "
      "-of default=noprint_wrappers=1 '" +
      video + "'");
  EXPECT_NE(std::string::npos, probe.find("codec_name=h264")) << probe;
  EXPECT_NE(std::string::npos, probe.find("width=640")) << probe;
  EXPECT_NE(std::string::npos, probe.find("height=360")) << probe;
  // Raw PCM has no header, so its format is spelled out, and sox prints its statistics to stderr,
  // hence the redirection.
  const std::string stat = Capture("sox -t raw -r 16000 -e signed -b 16 -c 1 '" +
                                   audio + "' -n stat 2>&1");
  const size_t at = stat.find("Rough   frequency:");
  ASSERT_NE(std::string::npos, at) << stat;
  // The label is 18 characters long; atof skips the blanks after it.
  EXPECT_NEAR(kToneHz, atof(stat.c_str() + at + 18), 20) << stat;
  EXPECT_GT(ToneRatio(ReadPcm(audio)), 100.0);
}

}  // namespace
}  // namespace rtcimp
