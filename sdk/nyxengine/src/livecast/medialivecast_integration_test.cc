// The livecast's push path end to end: a pattern and a tone through the
// media pipeline to nginx-rtmp on 127.0.0.1, the server's recording read
// back with ffprobe and ffmpeg, the wire with tshark, the stream pulled by
// rtmpdump; a server restarted mid-push, and one left down.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/livecast/medialivecast.h"
#include "src/livecast/testing/livecast_media.h"
#include "src/livecast/testing/recording_livecast_owner.h"
#include "src/meeting/testing/meeting_media_checks.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "webrtc/base/testing/rtmp_servers.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace rtcimp {
namespace {

using testing::RecordingLivecastOwner;

using testing::CommandOutput;
using testing::kCastHeight;
using testing::kCastRate;
using testing::kCastWidth;

constexpr int kFps = 15;
constexpr int kChunkSamples = 1024;
// The media the push test feeds, and how far from it the recording's span
// and the feeder's end may be. Measured in three runs (with some forty
// other jobs running): the feeder ended 9.985 to 9.988 s after its start
// (its last chunk is due at 9.985 s), the recording spanned 9.949 to
// 9.956 s (its last frame is due at 9.933 s): 0.2 s is four times the
// span's widest miss of 10 s, and more than sixty times the feeder's.
constexpr double kFedSeconds = 10.0;
constexpr double kFeederLateS = 0.2;
constexpr double kSpanS = 0.2;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty())
      lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  std::string field;
  while (std::getline(in, field, sep))
    fields.push_back(field);
  return fields;
}

std::string MakeTempDir() {
  std::string path = ::testing::TempDir() + "livecast_XXXXXX";
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

// Feeds the pipeline as the mixers do: 1024-sample chunks of a 1 kHz tone
// and frames of the pattern, each once its time has come on one timeline
// that starts with the first call. A call adds |seconds| to that timeline
// and returns when all of it is delivered, so the time spent between calls
// (starting and ending a player) is caught up by the next call and nothing
// due before the end is left out: the push's wall clock, which stamps what
// goes out, and the media fed stay together.
//
// A feeder held up by a loaded machine hands over the sound it owes at
// once, as a mixer would, but only the newest due picture: the pipeline
// keeps only the latest one anyway, and painting every stale frame made a
// late feeder later still, until its bursts overflowed the pipeline's ring
// (some 200 ms of sound, what a live push may fall behind before it drops).
class Feeder {
 public:
  explicit Feeder(MediaLivecast* media) : media_(media) {}

  void Feed(double seconds) {
    const auto now = std::chrono::steady_clock::now();
    if (!started_) {
      start_ = now;
      started_ = true;
    }
    end_ += seconds;
    const int64_t lastChunk =
        static_cast<int64_t>(ceil(end_ * kCastRate / kChunkSamples));
    const int64_t lastFrame = static_cast<int64_t>(ceil(end_ * kFps));
    for (;;) {
      const double t = std::chrono::duration<double>(
                           std::chrono::steady_clock::now() - start_)
                           .count();
      while (chunks_ < lastChunk && chunks_ * kChunkSamples < t * kCastRate) {
        const std::vector<int16_t> pcm = testing::CastTone(
            chunks_ * kChunkSamples, kChunkSamples, 10000);
        media_->onAudioData(0, reinterpret_cast<const char*>(pcm.data()),
                            kChunkSamples * 2);
        ++chunks_;
      }
      if (frames_ < lastFrame && frames_ < t * kFps) {
        const int64_t newest = static_cast<int64_t>(ceil(t * kFps)) - 1;
        frames_ = std::max(frames_, std::min(newest, lastFrame - 1));
        VideoFrameImp frame(kCastWidth, kCastHeight, 0,
                            frames_ * 1000000000LL / kFps);
        testing::PaintCastPattern(&frame, static_cast<int>(frames_));
        media_->RenderFrame(&frame);
        ++frames_;
      }
      if (chunks_ >= lastChunk && frames_ >= lastFrame)
        break;
      rtcbase::RtThread::sleepMs(5);
    }
    wallSeconds_ = std::chrono::duration<double>(
                       std::chrono::steady_clock::now() - start_)
                       .count();
  }

  // Wall time from the first call to the end of the last one: at least
  // the media fed, more when the feeder ended late.
  double wallSeconds() const { return wallSeconds_; }

 private:
  MediaLivecast* media_;
  bool started_ = false;
  std::chrono::steady_clock::time_point start_;
  double end_ = 0.0;
  double wallSeconds_ = 0.0;
  int64_t chunks_ = 0;
  int64_t frames_ = 0;
};

vexo::nyx::CameraCapability Format() {
  vexo::nyx::CameraCapability format;
  format.width = kCastWidth;
  format.height = kCastHeight;
  format.maxFPS = kFps;
  return format;
}

struct Packet {
  std::string type;
  double dts;
  bool key;
};

std::vector<Packet> Packets(const std::string& file) {
  std::vector<Packet> packets;
  for (const std::string& line :
       Lines(CommandOutput("ffprobe -v error -show_entries packet=codec_type,dts_time,"
                 "flags -of csv=p=0 '" + file + "' 2>&1"))) {
    const std::vector<std::string> f = Split(line, ',');
    if (f.size() < 3)
      continue;
    packets.push_back({f[0], atof(f[1].c_str()), f[2].find('K') == 0});
  }
  return packets;
}

// nginx-rtmp in a folder of its own and a pipeline started towards it.
class MediaLivecastIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool :
         {"nginx", "ffprobe", "ffmpeg", "tshark", "rtmpdump"})
      NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath(tool), tool);
    dir_ = MakeTempDir();
    ASSERT_FALSE(dir_.empty());
    nginx_.reset(new rtc::NginxRtmp(dir_));
    ASSERT_TRUE(nginx_->ready());
    owner_.url_ = nginx_->url("cast");
  }
  void Start() { ASSERT_EQ(0, media_.init(owner_.url_, Format(), false)); }

  std::string dir_;
  std::unique_ptr<rtc::NginxRtmp> nginx_;
  RecordingLivecastOwner owner_;
  MediaLivecast media_{&owner_};
  Feeder feeder_{&media_};
};

TEST_F(MediaLivecastIntegrationTest, TenSecondsOfPatternAndToneReachNginx) {
  const std::string pcap = dir_ + "/wire.pcap";
  rtc::Child capture({"tshark", "-q", "-i", "lo", "-f",
                      "tcp port " + std::to_string(nginx_->port()), "-w", pcap});
  for (int i = 0; i < 250; ++i) {
    struct stat st;
    if (stat(pcap.c_str(), &st) == 0)
      break;
    usleep(20000);
  }
  usleep(300000);

  Start();
  // kFedSeconds in all.
  feeder_.Feed(3.0);
  // A player pulls the live stream for a while.
  const std::string pulled = dir_ + "/pulled.flv";
  {
    rtc::Child rtmpdump({"rtmpdump", "-q", "-v", "-r", owner_.url_, "-o",
                         pulled});
    feeder_.Feed(4.0);
  }
  feeder_.Feed(3.0);
  const double fedFor = feeder_.wallSeconds();
  media_.uninit();
  EXPECT_TRUE(owner_.failures().empty());
  EXPECT_FALSE(owner_.stats().empty());

  const std::string flv = nginx_->Recording("cast", 10000);
  ASSERT_FALSE(flv.empty());
  const std::string streams =
      CommandOutput("ffprobe -v error -show_entries stream=codec_type,codec_name,width,"
          "height,sample_rate,channels -of csv=p=0 '" + flv + "' 2>&1");
  EXPECT_NE(std::string::npos, streams.find("h264,video,320,240")) << streams;
  EXPECT_NE(std::string::npos, streams.find("aac,audio,44100,1")) << streams;

  const std::vector<Packet> packets = Packets(flv);
  ASSERT_FALSE(packets.empty());
  std::map<std::string, double> first, last;
  bool firstVideoSeen = false;
  for (const Packet& p : packets) {
    if (p.type == "video" && !firstVideoSeen) {
      EXPECT_TRUE(p.key) << "the first video packet is a key frame";
      firstVideoSeen = true;
    }
    if (last.count(p.type)) {
      EXPECT_LE(last[p.type], p.dts) << p.type << " at " << p.dts;
    } else {
      first[p.type] = p.dts;
    }
    last[p.type] = p.dts;
  }
  ASSERT_TRUE(first.count("video") && first.count("audio"));
  EXPECT_LT(fabs(first["video"] - first["audio"]), 0.2);
  const double duration =
      std::max(last["video"], last["audio"]) -
      std::min(first["video"], first["audio"]);
  // Everything is stamped with the wall clock of the push, and the feeder
  // hands each chunk and frame over once its time has come on its clock:
  // the recording spans the 10 s of media fed. A feeder that ended late
  // would stretch it, so the feeder's own lateness is bounded too.
  RecordProperty("fed_s", std::to_string(fedFor));
  RecordProperty("span_s", std::to_string(duration));
  EXPECT_LT(fedFor, kFedSeconds + kFeederLateS) << "the feeder fell behind";
  EXPECT_NEAR(kFedSeconds, duration, kSpanS) << "fed for " << fedFor << " s";

  // The tone comes back out of the AAC.
  const std::string raw = dir_ + "/sound.raw";
  CommandOutput("ffmpeg -v error -nostdin -y -i '" + flv +
                "' -vn -f s16le -ac 1 -ar 44100 '" + raw + "' 2>&1");
  std::ifstream in(raw, std::ios::binary);
  const std::string pcm((std::istreambuf_iterator<char>(in)),
                        std::istreambuf_iterator<char>());
  ASSERT_GT(pcm.size(), 44100u * 2 * 8)
      << media_.droppedAudioForTesting() << " chunks dropped, fed for "
      << fedFor << " s";
  const int16_t* samples =
      reinterpret_cast<const int16_t*>(pcm.data()) + 44100 * 2;
  const size_t n = 44100;
  const double tone = webrtc::test::GoertzelPower(samples, n, kCastRate, testing::kCastToneHz);
  const double off = webrtc::test::GoertzelPower(samples, n, kCastRate, testing::kMeetingQuietHz);
  EXPECT_GT(tone, 1000.0 * std::max(off, 1.0));

  // Video on chunk stream 4 as type 9, audio on 5 as type 8.
  capture.Signal(SIGINT);
  capture.WaitExit(5000);
  const std::string wire =
      CommandOutput("tshark -r '" + pcap + "' -d tcp.port==" +
          std::to_string(nginx_->port()) +
          ",rtmpt -Y 'rtmpt.header.typeid==8 || rtmpt.header.typeid==9' "
          "-T fields -e rtmpt.header.typeid -e rtmpt.header.csid 2>/dev/null");
  std::set<std::string> pairs;
  for (const std::string& line : Lines(wire)) {
    const std::vector<std::string> types = Split(Split(line, '\t')[0], ',');
    const std::vector<std::string> ids =
        Split(Split(line, '\t').size() > 1 ? Split(line, '\t')[1] : "", ',');
    for (size_t i = 0; i < types.size() && i < ids.size(); ++i)
      pairs.insert(std::to_string(strtol(types[i].c_str(), nullptr, 0)) +
                   "/" + std::to_string(strtol(ids[i].c_str(), nullptr, 0)));
  }
  EXPECT_TRUE(pairs.count("9/4")) << wire.substr(0, 400);
  EXPECT_TRUE(pairs.count("8/5")) << wire.substr(0, 400);
  EXPECT_FALSE(pairs.count("9/5"));
  EXPECT_FALSE(pairs.count("8/4"));

  // rtmpdump got a playable part of it.
  const std::string pulledStreams =
      CommandOutput("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" +
          pulled + "' 2>&1");
  EXPECT_NE(std::string::npos, pulledStreams.find("h264")) << pulledStreams;
  EXPECT_NE(std::string::npos, pulledStreams.find("aac")) << pulledStreams;
}

TEST_F(MediaLivecastIntegrationTest, ARestartedServerGetsTheHeadersAgain) {
  Start();
  feeder_.Feed(2.0);
  // Nothing is sent while the server restarts; the next send meets the
  // reset connection and the pipeline connects again.
  // What was fed has gone out well before the restart.
  rtcbase::RtThread::sleepMs(300);
  const std::string second = dir_ + "/second";
  ASSERT_EQ(0, mkdir(second.c_str(), 0700));
  ASSERT_TRUE(nginx_->Restart(second));
  feeder_.Feed(4.0);
  EXPECT_EQ(MediaLivecast::kPushing, media_.status());
  EXPECT_TRUE(owner_.failures().empty());
  media_.uninit();

  const std::string flv = nginx_->Recording("cast", 10000);
  ASSERT_FALSE(flv.empty());
  const std::vector<Packet> packets = Packets(flv);
  ASSERT_FALSE(packets.empty());
  bool sawVideo = false;
  for (const Packet& p : packets) {
    if (p.type == "video") {
      EXPECT_TRUE(p.key) << "the second recording starts at a key frame";
      sawVideo = true;
      break;
    }
  }
  EXPECT_TRUE(sawVideo);
  const std::string streams =
      CommandOutput("ffprobe -v error -show_entries stream=codec_name,width,sample_rate "
          "-of csv=p=0 '" + flv + "' 2>&1");
  EXPECT_NE(std::string::npos, streams.find("h264,320")) << streams;
  EXPECT_NE(std::string::npos, streams.find("aac,44100")) << streams;
}

TEST_F(MediaLivecastIntegrationTest, AServerLeftDownEndsThePushWithOneFailure) {
  Start();
  feeder_.Feed(1.5);
  // The peer goes away under a running push: the writes meet a reset
  // connection (no SIGPIPE may end the process), the reconnect finds
  // nobody.
  nginx_->Stop();
  feeder_.Feed(2.0);
  EXPECT_EQ(MediaLivecast::kStarting, media_.status());
  EXPECT_EQ((std::vector<int>{1001}), owner_.failures());
  feeder_.Feed(0.5);
  EXPECT_EQ(1u, owner_.failures().size());
  media_.uninit();
  EXPECT_EQ(MediaLivecast::kStopped, media_.status());
}

}  // namespace
}  // namespace rtcimp
