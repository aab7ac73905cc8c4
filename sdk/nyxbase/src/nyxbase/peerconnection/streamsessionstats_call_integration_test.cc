// The collector on a live call: two of our peer connections on loopback
// (audio and video, about six seconds) in a network namespace of the
// test's own, captured by dumpcap. The receive rate the collector gives the
// remote video agrees with what tshark counts for the video's SSRC over the
// same cycles, and the records' counters never go back.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/paced_devices.h"
#include "src/nyxbase/peerconnection/streamsessionstats.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "talk/app/webrtc/statsvaluenames.h"
#include "talk/app/webrtc/testing/connected_pair.h"
#include "talk/media/webrtc/testing/framenumbercapturer.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/base/testing/ping_namespace.h"

extern char** environ;

namespace rtcimp {
namespace {

using namespace webrtc::stats_value;  // NOLINT(build/namespaces)
using webrtc::testing::WaitFor;

const MediaId kCallerCam("caller", "cam", MediaId::kVideo);
const MediaId kCallerMic("caller", "mic", MediaId::kAudio);

// What the collector published after one answer.
struct Cycle {
  double timestampMs;
  int64_t ssrc;
  vexo::nyx::MediaStats video;
  vexo::nyx::MediaStats audio;
};

// Keeps what each answer left in the records.
class RecordingStats : public StreamSessionStats {
 public:
  void OnComplete(const webrtc::StatsReports& reports) override {
    StreamSessionStats::OnComplete(reports);
    Cycle c{0, 0, getMediaStats(kCallerCam), getMediaStats(kCallerMic)};
    for (const auto& r : reports) {
      c.timestampMs = r->timestamp();
      const webrtc::StatsReport::Value* track = r->FindValue(kTrackId);
      const webrtc::StatsReport::Value* ssrc = r->FindValue(kSsrc);
      // The receive report: it counts bytes received.
      if (r->type() == webrtc::StatsReport::kStatsReportTypeSsrc && track &&
          ssrc && track->ToString() == "caller-v" &&
          r->FindValue(kBytesReceived))
        c.ssrc = ssrc->int64_val();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    cycles_.push_back(c);
  }
  std::vector<Cycle> cycles() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cycles_;
  }

 private:
  std::mutex mutex_;
  std::vector<Cycle> cycles_;
};

// dumpcap on the namespace's loopback, writing |path| until stopped.
class LoopbackCapture {
 public:
  explicit LoopbackCapture(const std::string& path) : path_(path) {
    // Bounded by timeout, which passes our stop on to dumpcap, so that a
    // test that dies leaves no capture running.
    const char* argv[] = {"timeout", "120", "dumpcap", "-q", "-i", "lo",
                          "-f", "udp", "-w", path.c_str(), nullptr};
    // Its notes would hold the test's output open after the test ends.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "timeout", &quiet, nullptr,
                     const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&quiet);
  }
  ~LoopbackCapture() { Stop(); }
  // Whether the capture file has its header: dumpcap is capturing.
  bool Started() {
    struct stat st;
    return pid_ > 0 && stat(path_.c_str(), &st) == 0 && st.st_size > 0;
  }
  void Stop() {
    if (pid_ <= 0)
      return;
    kill(pid_, SIGINT);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

std::string Run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), p)) > 0)
      out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// A packet of one SSRC as tshark reads it: arrival (ms since 1970) and
// the RTP packet's size (the UDP payload less SRTP's 10-byte tag).
struct Packet {
  double ms;
  int64_t bytes;
};

std::vector<Packet> TsharkPackets(const std::string& pcap, int64_t ssrc) {
  char filter[64];
  snprintf(filter, sizeof(filter), "rtp.ssrc == 0x%08llx",
           static_cast<unsigned long long>(ssrc));
  const std::string text =
      Run("timeout 120 tshark -r " + pcap +
          " --enable-heuristic rtp_udp -Y '" + filter +
          "' -T fields -e frame.time_epoch -e udp.length 2>/dev/null");
  std::vector<Packet> packets;
  std::istringstream lines(text);
  double seconds;
  int64_t udpLength;
  while (lines >> seconds >> udpLength)
    packets.push_back(Packet{seconds * 1000.0, udpLength - 8 - 10});
  return packets;
}

class StreamSessionStatsCallTest : public rtcbase::testing::RtThreadLayerTest {
};

TEST_F(StreamSessionStatsCallTest, VideoReceiveRateMatchesTheWire) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("dumpcap") &&
                       nyx_os::test_tools::OnPath("tshark"),
                   "tshark (dumpcap)");
  // Only this call's packets on this loopback.
  rtc::ScopedPingNamespace netns;
  NYX_REQUIRE_TOOL(netns.ok(), "a network namespace of the test's own (" +
                                   netns.error() + ")");
  rtc::TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const std::string pcap = folder.Path("call.pcapng");
  LoopbackCapture capture(pcap);
  ASSERT_TRUE(WaitFor([&] { return capture.Started(); }, 10000))
      << "dumpcap did not start";

  webrtc::testing::FactoryHarness harness;
  webrtc::PeerConnectionFactoryInterface::Options options;
  options.network_ignore_mask = 0;
  harness.factory()->SetOptions(options);
  nyx_os::test_tools::SoundCardClock soundClock(harness.sound());
  webrtc::PeerConnectionFactoryInterface* factory = harness.factory();

  webrtc::testing::RecordingObserver callerEvents, calleeEvents;
  webrtc::testing::ConnectedPair pair(&harness, &callerEvents, &calleeEvents);
  ASSERT_TRUE(pair.Create());
  // A capturer belongs to the thread it is made on, as a camera's does.
  rtc::scoped_refptr<cricket::FrameNumberCapturer> camera =
      harness.worker()->Invoke<rtc::scoped_refptr<cricket::FrameNumberCapturer>>(
          [] { return new rtc::RefCountedObject<cricket::FrameNumberCapturer>(); });
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
      factory->CreateLocalMediaStream("caller");
  rtc::scoped_refptr<webrtc::VideoSourceInterface> source =
      factory->CreateVideoSource(camera.get(), nullptr);
  ASSERT_TRUE(source);
  ASSERT_TRUE(stream->AddTrack(
      factory->CreateAudioTrack("caller-a", factory->CreateAudioSource(nullptr))
          .get()));
  ASSERT_TRUE(
      stream->AddTrack(factory->CreateVideoTrack("caller-v", source.get()).get()));
  ASSERT_TRUE(pair.caller()->AddLocalStream(stream.get()));

  // 320x240 frames at 30 a second whose picture changes with every frame.
  std::atomic<bool> stop{false};
  std::thread frames([&] {
    auto next = std::chrono::steady_clock::now();
    for (uint32_t n = 0; !stop; ++n) {
      camera->CaptureNumberedFrame(n, 320, 240, int64_t{n} * 33333333);
      next += std::chrono::microseconds(33333);
      std::this_thread::sleep_until(next);
    }
  });

  pair.Connect();
  if (HasFatalFailure()) {
    stop = true;
    frames.join();
    return;
  }

  // The callee's collector, knowing the caller's tracks.
  testing::FakeRoom room;
  auto streams = StreamResourceManager::Create(&room);
  streams->idFactory()->SetMediaId(kCallerCam, "caller-v");
  streams->idFactory()->SetMediaId(kCallerMic, "caller-a");
  rtcbase::scoped_refptr<RecordingStats> stats(
      new rtcbase::RefCountedObject<RecordingStats>());
  stats->setStreamMananger(streams);
  stats->resetConnection(pair.callee(), "callee");
  ASSERT_EQ(0, stats->enableStats(true));
  const bool ran = WaitFor([&] { return stats->cycles().size() >= 8; }, 30000);
  stats->enableStats(false);
  stop = true;
  frames.join();
  pair.Close();
  capture.Stop();
  ASSERT_TRUE(ran) << "the collector got " << stats->cycles().size()
                   << " answers";

  const std::vector<Cycle> cycles = stats->cycles();
  int64_t ssrc = 0;
  for (const Cycle& c : cycles)
    ssrc = c.ssrc ? c.ssrc : ssrc;
  ASSERT_NE(0, ssrc) << "no receive report of the video";
  const std::vector<Packet> packets = TsharkPackets(pcap, ssrc);
  ASSERT_FALSE(packets.empty()) << "tshark found no packet of ssrc " << ssrc;

  // A rate covers the time since the answer before, once that answer had
  // published the record. Compared over all such cycles together: a
  // receiver starved for a moment counts a packet in the cycle after the one
  // the wire shows it in.
  double collectorBits = 0, wireBits = 0, spanSeconds = 0;
  int compared = 0;
  for (size_t i = 1; i < cycles.size(); ++i) {
    const Cycle& before = cycles[i - 1];
    const Cycle& c = cycles[i];
    EXPECT_GE(c.video.recvPackets, before.video.recvPackets);
    EXPECT_GE(c.video.recvBytes, before.video.recvBytes);
    EXPECT_GE(c.audio.recvPackets, before.audio.recvPackets);
    if (before.video.recvBytes == 0)
      continue;  // nothing to measure from yet
    int64_t wire = 0;
    for (const Packet& p : packets) {
      if (p.ms > before.timestampMs && p.ms <= c.timestampMs)
        wire += p.bytes;
    }
    const double seconds = (c.timestampMs - before.timestampMs) / 1000.0;
    ASSERT_GT(seconds, 1.0);
    printf("cycle %zu: collector %d bps, tshark %.0f bps over %.3f s\n", i,
           c.video.recvBitrate, wire * 8 / seconds, seconds);
    collectorBits += c.video.recvBitrate * seconds;
    wireBits += wire * 8.0;
    spanSeconds += seconds;
    ++compared;
  }
  ASSERT_GE(compared, 2);
  const double collectorBps = collectorBits / spanSeconds;
  const double wireBps = wireBits / spanSeconds;
  ASSERT_GT(wireBps, 10000) << "hardly any video on the wire";
  EXPECT_NEAR(collectorBps, wireBps, wireBps * 0.10)
      << "over " << spanSeconds << " s";
  EXPECT_EQ("video", cycles.back().video.mediaType);
  EXPECT_EQ("audio", cycles.back().audio.mediaType);
  EXPECT_GT(cycles.back().audio.recvPackets, 0);
  stats->resetConnection(nullptr, "");
}

}  // namespace
}  // namespace rtcimp
