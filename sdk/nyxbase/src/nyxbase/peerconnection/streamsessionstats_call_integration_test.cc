// The collector on a live call: two of our peer connections on loopback
// (audio and video, about six seconds) in a network namespace of the
// test's own, captured by dumpcap. Each receive rate the collector gives the
// remote video is the growth of its byte counter over the time between the
// reports compared; that counter agrees with what tshark counts for the
// video's SSRC up to each answer (less what a socket dropped, plus what the
// capture lost); and the records' counters never go back.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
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
  // Of the video's receive report (ms since 1970): when its counters were
  // taken.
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
      const webrtc::StatsReport::Value* track = r->FindValue(kTrackId);
      const webrtc::StatsReport::Value* ssrc = r->FindValue(kSsrc);
      // The receive report: it counts bytes received.
      if (r->type() == webrtc::StatsReport::kStatsReportTypeSsrc && track &&
          ssrc && track->ToString() == "caller-v" &&
          r->FindValue(kBytesReceived)) {
        c.ssrc = ssrc->int64_val();
        c.timestampMs = r->timestamp();
      }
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

// dumpcap on the namespace's loopback, writing |path| until stopped; its
// closing notes go to |path|.txt.
class LoopbackCapture {
 public:
  explicit LoopbackCapture(const std::string& path)
      : path_(path), notes_(path + ".txt") {
    // Bounded by timeout, which passes our stop on to dumpcap, so that a
    // test that dies leaves no capture running.
    const char* argv[] = {"timeout", "120", "dumpcap", "-q", "-i", "lo",
                          "-f", "udp", "-w", path.c_str(), nullptr};
    // On the test's output its notes would hold it open after the test
    // ends.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, notes_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
  // After Stop: the packets the capture lost (fell behind the loopback),
  // from dumpcap's "Packets received/dropped on interface 'lo': R/D" note;
  // -1 without one.
  int64_t Dropped() const {
    std::FILE* f = std::fopen(notes_.c_str(), "r");
    if (!f)
      return -1;
    int64_t dropped = -1;
    char line[1024];
    while (std::fgets(line, sizeof(line), f)) {
      if (std::strstr(line, "Packets received/dropped") == nullptr)
        continue;
      const char* counts = std::strstr(line, "': ");
      long long received = 0, lost = 0;
      if (counts && std::sscanf(counts + 3, "%lld/%lld", &received, &lost) == 2)
        dropped = lost;
    }
    std::fclose(f);
    return dropped;
  }

 private:
  std::string path_;
  std::string notes_;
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

// The namespace's UDP counters (the "Udp:" lines of /proc/net/snmp): a
// datagram the capture saw but the receiving socket had no room for (its
// reader held up for longer than the buffer lasts) is counted in
// RcvbufErrors and never reaches the collector.
struct UdpCounters {
  int64_t inDatagrams = -1;
  int64_t rcvbufErrors = -1;
};

UdpCounters ReadUdpCounters() {
  UdpCounters counters;
  // The thread's own namespace, which the test thread entered.
  std::FILE* f = std::fopen("/proc/thread-self/net/snmp", "r");
  if (!f)
    return counters;
  std::vector<std::string> names, values;
  char line[1024];
  while (std::fgets(line, sizeof(line), f)) {
    if (std::strncmp(line, "Udp: ", 5) != 0)
      continue;
    std::istringstream words(line + 5);
    std::vector<std::string>& into = names.empty() ? names : values;
    for (std::string w; words >> w;)
      into.push_back(w);
  }
  std::fclose(f);
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
    if (names[i] == "InDatagrams")
      counters.inDatagrams = std::stoll(values[i]);
    if (names[i] == "RcvbufErrors")
      counters.rcvbufErrors = std::stoll(values[i]);
  }
  return counters;
}

// RcvbufErrors read at wall times (ms since 1970), in order.
class DropLog {
 public:
  void Sample() {
    const UdpCounters counters = ReadUdpCounters();
    const double ms =
        std::chrono::duration<double, std::milli>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::lock_guard<std::mutex> lock(mutex_);
    readings_.push_back({ms, counters.rcvbufErrors});
  }
  // Datagrams dropped between |fromMs| and |toMs|, from the readings just
  // outside them; -1 while there is no reading at or before |fromMs| or
  // none yet at or after |toMs|.
  int64_t DroppedBetween(double fromMs, double toMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    int64_t from = -1, to = -1;
    for (const Reading& r : readings_) {
      if (r.ms <= fromMs)
        from = r.drops;
      if (r.ms >= toMs) {
        to = r.drops;
        break;
      }
    }
    return from < 0 || to < 0 ? -1 : to - from;
  }

 private:
  struct Reading {
    double ms;
    int64_t drops;
  };
  std::mutex mutex_;
  std::vector<Reading> readings_;
};

// The cycles with a rate: both answers had the video's receive report, and
// the one before had published its counters to measure from.
std::vector<size_t> MeasuredCycles(const std::vector<Cycle>& cycles) {
  std::vector<size_t> measured;
  for (size_t i = 1; i < cycles.size(); ++i) {
    if (cycles[i - 1].video.recvBytes > 0 && cycles[i - 1].timestampMs > 0 &&
        cycles[i].timestampMs > 0)
      measured.push_back(i);
  }
  return measured;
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
  // The frame thread also notes the socket drops with every frame (it
  // was started in the test's namespace).
  std::atomic<bool> stop{false};
  DropLog drops;
  std::thread frames([&] {
    auto next = std::chrono::steady_clock::now();
    for (uint32_t n = 0; !stop; ++n) {
      drops.Sample();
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
  const UdpCounters udpBefore = ReadUdpCounters();
  ASSERT_EQ(0, stats->enableStats(true));
  // Eight answers, three of them with a rate: video starts late on a
  // loaded machine.
  const bool ran = WaitFor(
      [&] {
        const std::vector<Cycle> cycles = stats->cycles();
        return cycles.size() >= 8 && MeasuredCycles(cycles).size() >= 3;
      },
      60000);
  stats->enableStats(false);
  // The answers to compare, then a reading of the drops after the last of
  // them (this thread is in the namespace too); an answer still on its way
  // is left out.
  const std::vector<Cycle> cycles = stats->cycles();
  drops.Sample();
  const UdpCounters udpAfter = ReadUdpCounters();
  stop = true;
  frames.join();
  pair.Close();
  capture.Stop();
  ASSERT_TRUE(ran) << "the collector got " << cycles.size() << " answers, "
                   << MeasuredCycles(cycles).size()
                   << " of them with a video rate";

  int64_t ssrc = 0;
  for (const Cycle& c : cycles)
    ssrc = c.ssrc ? c.ssrc : ssrc;
  ASSERT_NE(0, ssrc) << "no receive report of the video";
  const std::vector<Packet> packets = TsharkPackets(pcap, ssrc);
  ASSERT_FALSE(packets.empty()) << "tshark found no packet of ssrc " << ssrc;

  for (size_t i = 1; i < cycles.size(); ++i) {
    EXPECT_GE(cycles[i].video.recvPackets, cycles[i - 1].video.recvPackets);
    EXPECT_GE(cycles[i].video.recvBytes, cycles[i - 1].video.recvBytes);
    EXPECT_GE(cycles[i].audio.recvPackets, cycles[i - 1].audio.recvPackets);
  }
  printf("udp: %lld datagrams in, %lld dropped for want of buffer\n",
         static_cast<long long>(udpAfter.inDatagrams - udpBefore.inDatagrams),
         static_cast<long long>(udpAfter.rcvbufErrors -
                                udpBefore.rcvbufErrors));

  // Each rate is the growth of the video's byte counter over the time
  // between the two reports that gave it: under load the answers come
  // seconds late and far apart, and a rate over the 2 s asked for, or over
  // the time between their arrivals, is wrong then.
  const std::vector<size_t> measured = MeasuredCycles(cycles);
  ASSERT_GE(measured.size(), 3u);
  for (size_t i : measured) {
    const Cycle& before = cycles[i - 1];
    const Cycle& c = cycles[i];
    const double seconds = (c.timestampMs - before.timestampMs) / 1000.0;
    ASSERT_GT(seconds, 1.0);
    int64_t wire = 0;
    for (const Packet& p : packets) {
      if (p.ms > before.timestampMs && p.ms <= c.timestampMs)
        wire += p.bytes;
    }
    const double grown = (c.video.recvBytes - before.video.recvBytes) * 8.0;
    printf("cycle %zu: collector %d bps, counter %.0f bps, tshark %.0f bps "
           "over %.3f s, %lld datagrams dropped\n",
           i, c.video.recvBitrate, grown / seconds, wire * 8 / seconds,
           seconds,
           static_cast<long long>(
               drops.DroppedBetween(before.timestampMs, c.timestampMs)));
    EXPECT_NEAR(c.video.recvBitrate, grown / seconds,
                grown / seconds * 0.01 + 8)
        << "cycle " << i << " over " << seconds << " s";
  }

  // The counter against the wire. The receiver counts a packet when it
  // reads it, later than the wire shows it when its thread is held up: so
  // what was counted from the answer after the base |a| up to each answer
  // |i| was on the wire between the base and |i|, or lost by the capture.
  // Over the whole span to the last answer |b|, a receiver held up for a
  // moment has caught up: all the wire carried up to the answer before the
  // last is counted by the last, less what a socket dropped (a receiver
  // held up for longer overflows its socket's buffer, which the socket
  // counts). A dropped or lost packet is at most the largest the
  // wire shows (the audio's, the RTCP's and ICE's are smaller than the
  // video's).
  const size_t a = measured.front() - 1, b = measured.back();
  auto counted = [&](size_t from, size_t to) {
    return (cycles[to].video.recvBytes - cycles[from].video.recvBytes) * 8.0;
  };
  auto carried = [&](size_t from, size_t to) {
    int64_t bytes = 0;
    for (const Packet& p : packets) {
      if (p.ms > cycles[from].timestampMs && p.ms <= cycles[to].timestampMs)
        bytes += p.bytes;
    }
    return bytes * 8.0;
  };
  const double spanSeconds =
      (cycles[b].timestampMs - cycles[a].timestampMs) / 1000.0;
  const int64_t dropped =
      drops.DroppedBetween(cycles[a].timestampMs, cycles[b].timestampMs);
  const int64_t captureLost = capture.Dropped();
  printf("over %.3f s: counter %.0f bps, tshark %.0f bps, %lld datagrams "
         "dropped at a socket, %lld packets lost by the capture\n",
         spanSeconds, counted(a, b) / spanSeconds,
         carried(a, b) / spanSeconds, static_cast<long long>(dropped),
         static_cast<long long>(captureLost));
  ASSERT_GT(carried(a, b) / spanSeconds, 10000)
      << "hardly any video on the wire";
  ASSERT_GE(dropped, 0) << "no reading of the socket drops around the span";
  ASSERT_GE(captureLost, 0) << "dumpcap gave no count of what it lost";
  int64_t largest = 0;
  for (const Packet& p : packets)
    largest = std::max(largest, p.bytes);
  const double lostBits = captureLost * largest * 8.0;
  for (size_t i : measured) {
    EXPECT_LE(counted(a + 1, i), carried(a, i) * 1.05 + lostBits)
        << "answer " << i << ", " << captureLost << " packets lost by the capture";
  }
  EXPECT_GE(counted(a, b), (carried(a, b - 1) - dropped * largest * 8.0) * 0.95)
      << dropped << " datagrams dropped at a socket";
  EXPECT_EQ("video", cycles.back().video.mediaType);
  EXPECT_EQ("audio", cycles.back().audio.mediaType);
  EXPECT_GT(cycles.back().audio.recvPackets, 0);
  stats->resetConnection(nullptr, "");
}

}  // namespace
}  // namespace rtcimp
