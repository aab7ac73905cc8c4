// A hostile peer on the media ports of a two-party meeting
// (tests/fixtures/hostile_media_peer.py): garbage RTP, RTCP, STUN and DTLS
// datagrams, random, truncated, with whole headers and bad lengths, then a
// flood, from a socket of its own and, through a raw socket, with the
// address of the far end the victim already talks to (so that they pass
// the address checks and reach the parsers behind). Peer to peer, they go
// to participant a's UDP ports, spoofed as b's; through the test media
// server, to a's ports spoofed as the server's and to the server's port
// spoofed as a's. The meeting goes on: each side keeps rendering the
// other's barcode with no long gap and hears the other's tone;
// neither application hears a connection change or a leave; a's memory
// and the media server's stay bounded. With NYX_LONG_RUN set the peer
// sends for NYX_HOSTILE_SECONDS (default 120) instead of 5 seconds.
//
// Both participants are this program again in the role
// "hostile-media-peer" (meeting_participant.h): on "ports" it prints
// "ports <address:port> ..." (its UDP sockets, IPv6 ones as
// [address]:port); on "mark" it starts
// counting afresh (frames, the longest gap between two, its memory's
// peak) and prints "marked"; on "check" it prints "frames <rendered>
// <kept> <of pattern> <longest gap ms>", "tone <other> <own>", "rss <at
// mark kB> <peak kB>" and "refused <SRTCP packets refused since the
// mark>".

#include <dirent.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/meeting/testing/meeting_media_checks.h"
#include "src/meeting/testing/meeting_participant.h"
#include "src/meeting/testing/meeting_run_test.h"
#include "src/meeting/testing/meeting_subscription.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxengine/testing/rss_sampler.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-hostile-media";

// The render: how many frames came and the longest gap between two since
// the mark, and the Y planes of every fifth one (for zbarimg).
class GapRender : public vexo::nyx::IVideoRender {
 public:
  ~GapRender() override { NotifyDestroy(); }
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    if (!frame || !frame->GetYPlane() || frame->GetWidth() == 0)
      return;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (rendered_ > 0)
      longest_ = std::max(longest_, now - last_);
    last_ = now;
    if (rendered_++ % 5 != 0 || planes_.size() >= 60)
      return;
    const unsigned width = frame->GetWidth(), height = frame->GetHeight();
    std::string bytes;
    for (unsigned row = 0; row < height; ++row)
      bytes.append(reinterpret_cast<const char*>(frame->GetYPlane() +
                                                 row * frame->GetYPitch()),
                   width);
    planes_.push_back({width, height, bytes});
  }
  // Counting starts again; the gap from the mark to the first frame after
  // it counts as well.
  void Mark() {
    std::lock_guard<std::mutex> lock(mutex_);
    rendered_ = 1;
    last_ = std::chrono::steady_clock::now();
    longest_ = std::chrono::steady_clock::duration::zero();
    planes_.clear();
  }
  // "<rendered> <kept> <of pattern> <longest gap ms>", the gap counted to
  // now as well (a render that stopped has a gap still open).
  std::string Check(int pattern) {
    std::vector<std::string> paths;
    int rendered;
    long long gap;
    char folder[] = "/tmp/hostile_media_frames_XXXXXX";
    const bool made = mkdtemp(folder) != nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      rendered = rendered_ - 1;
      gap = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::max(longest_, std::chrono::steady_clock::now() - last_))
                .count();
      for (size_t i = 0; made && i < planes_.size(); ++i) {
        const std::string path = std::string(folder) + "/f" +
                                 std::to_string(i) + ".pgm";
        std::ofstream out(path, std::ios::binary);
        out << "P5\n" << planes_[i].width << " " << planes_[i].height
            << "\n255\n" << planes_[i].bytes;
        paths.push_back(path);
      }
    }
    const int ofPattern = testing::FramesOfPattern(paths, pattern);
    for (const std::string& path : paths)
      std::remove(path.c_str());
    if (made)
      rmdir(folder);
    return std::to_string(rendered) + " " + std::to_string(paths.size()) +
           " " + std::to_string(ofPattern) + " " + std::to_string(gap);
  }

 private:
  struct Plane {
    unsigned width, height;
    std::string bytes;
  };
  std::mutex mutex_;
  int rendered_ = 0;
  std::chrono::steady_clock::time_point last_;
  std::chrono::steady_clock::duration longest_{};
  std::vector<Plane> planes_;
};

// The UDP sockets of this process bound to an address (the wildcard gives
// no one address to aim at), IPv6 ones as "[address]:port".
std::vector<std::string> OwnUdpSockets(const testing::ChildSide& side) {
  std::vector<std::string> found;
  for (const std::string& socket : side.UdpSockets()) {
    if (socket.compare(0, 8, "0.0.0.0:") != 0 && socket.compare(0, 5, "[::]:") != 0)
      found.push_back(socket);
  }
  return found;
}

// Whether "address:port" is an IPv6 one ("[address]:port").
bool IsV6(const std::string& socket) {
  return !socket.empty() && socket[0] == '[';
}

// How many of |log|'s lines hold |needle|.
size_t LinesWith(const rtcbase::testing::SdkLogCapture& log,
                 const std::string& needle) {
  size_t n = 0;
  for (const std::string& line : log.Lines())
    n += line.find(needle) != std::string::npos;
  return n;
}

constexpr char kSrtcpRefused[] = "Failed to unprotect SRTCP packet";

int Peer(testing::ChildSide& side) {
  // The warnings are kept: an SRTCP packet refused is one.
  testing::MeetingParticipant me(side, testing::Resubscribe::kWhenItCameBack,
                                 rtcbase::LS_WARNING);
  if (!me.Join(kRoom, "hostile-media"))
    return 1;
  size_t refusedAtMark = 0;
  GapRender render;
  testing::RssSampler rss;
  const auto each = [&] {
    rss.Sample();
    me.Each(&render);
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(300000), each) &&
         command != "leave") {
    if (me.Answer(command)) {
    } else if (command == "ports") {
      std::string line = "ports";
      for (const std::string& socket : OwnUdpSockets(side))
        line += " " + socket;
      side.Say(line);
    } else if (command == "mark") {
      render.Mark();
      rss = testing::RssSampler();
      refusedAtMark = LinesWith(me.log(), kSrtcpRefused);
      side.Say("marked");
    } else if (command == "check") {
      side.Say("frames " + render.Check(me.otherPattern()));
      side.Say(me.Tone());
      side.Say("rss " + std::to_string(rss.firstKb()) + " " +
               std::to_string(rss.peakKb()));
      side.Say("refused " + std::to_string(LinesWith(me.log(), kSrtcpRefused) -
                                           refusedAtMark));
    }
  }
  me.Leave();
  return 0;
}

testing::ChildRole g_peer("hostile-media-peer", &Peer);

// What a side's "frames" and "rss" lines say.
struct Seen {
  int rendered = 0, kept = 0, ofPattern = 0;
  long long gapMs = 0;
  long otherTone = 0, ownTone = 0;
  long rssMarkKb = 0, rssPeakKb = 0;
  long refused = 0;  // SRTCP packets refused since the mark
};

// The pid of the running program whose first argument is |program|.
// The process running |program| whose parent is |parent|: the media server
// this test's room server started, not another test's running beside it.
pid_t ProcessOf(const std::string& program, pid_t parent) {
  DIR* procs = opendir("/proc");
  if (!procs)
    return 0;
  pid_t found = 0;
  while (dirent* entry = readdir(procs)) {
    const pid_t pid = atoi(entry->d_name);
    if (pid <= 0)
      continue;
    std::ifstream cmdline("/proc/" + std::string(entry->d_name) + "/cmdline");
    std::string first;
    std::getline(cmdline, first, '\0');
    if (first != program)
      continue;
    // The parent is the field after the name, which ends with the last ')'.
    std::ifstream statFile("/proc/" + std::string(entry->d_name) + "/stat");
    std::string stat;
    std::getline(statFile, stat);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
      continue;
    char state = 0;
    int ppid = 0;
    if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
        ppid == parent) {
      found = pid;
      break;
    }
  }
  closedir(procs);
  return found;
}

int HostileSeconds() {
  if (!getenv("NYX_LONG_RUN"))
    return 5;
  const char* s = getenv("NYX_HOSTILE_SECONDS");
  return s && atoi(s) > 0 ? atoi(s) : 120;
}

// How far a participant's or the media server's resident memory may grow
// while the garbage comes: what a meeting's own buffers take over such a
// while is some MB; the bound is far below what keeping the garbage would
// take (the flood alone is some 15 MB, the long run GBs).
constexpr long kGrowthBoundKb = 48 * 1024;

// The longest the render may go without a frame while the garbage comes:
// the longest gaps were 74 to 98 ms in runs alone, peer to peer and
// through the media server, even at a 1-min load of 45 to 61 from builds
// beside them (80 to 150 ms before); ten times that is the bound.
constexpr int kGapBoundMs = 1000;

class HostileMediaTest : public testing::MeetingRunTest,
                         public ::testing::WithParamInterface<bool> {
 protected:
  void StopPeers() override { peer_.Stop(); }
  static Seen Check(testing::RoomChild* child) {
    Seen s;
    std::string line;
    EXPECT_TRUE(child->Write("check"));
    EXPECT_TRUE(child->Expect("frames ", &line, ChildLimitMs(30000)));
    EXPECT_EQ(4, sscanf(line.c_str(), "frames %d %d %d %lld", &s.rendered,
                        &s.kept, &s.ofPattern, &s.gapMs))
        << line;
    EXPECT_TRUE(child->Expect("tone ", &line));
    EXPECT_EQ(2, sscanf(line.c_str(), "tone %ld %ld", &s.otherTone,
                        &s.ownTone))
        << line;
    EXPECT_TRUE(child->Expect("rss ", &line));
    EXPECT_EQ(2, sscanf(line.c_str(), "rss %ld %ld", &s.rssMarkKb,
                        &s.rssPeakKb))
        << line;
    EXPECT_TRUE(child->Expect("refused ", &line));
    EXPECT_EQ(1, sscanf(line.c_str(), "refused %ld", &s.refused)) << line;
    return s;
  }
  static std::vector<std::string> Ports(testing::RoomChild* child) {
    std::string line;
    EXPECT_TRUE(child->Write("ports"));
    EXPECT_TRUE(child->Expect("ports", &line));
    std::istringstream words(line.substr(5));
    std::vector<std::string> ports;
    for (std::string w; words >> w;)
      ports.push_back(w);
    return ports;
  }

  rtcbase::testing::FixtureProcess peer_;
};

TEST_P(HostileMediaTest, TheMeetingGoesOnWhileGarbageComes) {
  const bool throughServer = GetParam();
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("zbarimg"), "zbarimg");
  const char* fixtures = getenv("NYX_FIXTURES_DIR");
  ASSERT_NE(nullptr, fixtures) << "NYX_FIXTURES_DIR names tests/fixtures";
  int mediaPort = 0;
  std::string mediaProgram;
  if (throughServer) {
    mediaProgram = testing::MediaServerProgram();
    mediaPort = StartMediaServerRoom();
    ASSERT_NE(0, mediaPort);
  } else {
    ASSERT_TRUE(server_.StartServer(
        "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}"));
  }
  ASSERT_NO_FATAL_FAILURE(Meet("hostile-media-peer"));
  // The media settle; then counting starts.
  testing::Pause(ChildLimitMs(4000));
  for (testing::RoomChild* child : {&a_, &b_}) {
    ASSERT_TRUE(child->Write("mark"));
    ASSERT_TRUE(child->Expect("marked"));
  }
  const size_t linesBefore[2] = {a_.lines().size(), b_.lines().size()};

  // Who sends a's media to it, and where a's go.
  const std::vector<std::string> aPorts = Ports(&a_);
  ASSERT_FALSE(aPorts.empty());
  std::vector<std::string> argv = {
      "/usr/bin/python3", std::string(fixtures) + "/hostile_media_peer.py",
      "--seconds", std::to_string(HostileSeconds())};
  const std::string server = "127.0.0.1:" + std::to_string(mediaPort);
  const std::vector<std::string> bPorts =
      throughServer ? std::vector<std::string>() : Ports(&b_);
  for (const std::string& port : aPorts) {
    argv.insert(argv.end(), {"--to", port});
    if (throughServer) {
      if (!IsV6(port)) {
        argv.insert(argv.end(), {"--as", server, "--spoof-to", port});
        argv.insert(argv.end(), {"--as", port, "--spoof-to", server});
      }
    } else {
      for (const std::string& from : bPorts) {
        if (IsV6(from) == IsV6(port))
          argv.insert(argv.end(), {"--as", from, "--spoof-to", port});
      }
    }
  }
  if (throughServer)
    argv.insert(argv.end(), {"--to", server});
  const pid_t mediaServer =
      throughServer ? ProcessOf(mediaProgram, server_.serverPid()) : 0;
  if (throughServer) {
    ASSERT_NE(0, mediaServer) << "no media server started by this room server";
  }
  testing::RssSampler serverRss(mediaServer);
  ASSERT_TRUE(peer_.Start(argv));
  std::string report;
  const auto start = std::chrono::steady_clock::now();
  // The tones are heard along the way, every two seconds.
  long leastTone[2] = {1L << 40, 1L << 40};
  while (!peer_.ReadLine(&report, 2000)) {
    if (mediaServer)
      serverRss.Sample();
    for (int i = 0; i < 2; ++i) {
      testing::RoomChild* child = i == 0 ? &a_ : &b_;
      std::string line;
      long other = 0, own = 0;
      ASSERT_TRUE(child->Write("hear"));
      ASSERT_TRUE(child->Expect("tone ", &line));
      ASSERT_EQ(2, sscanf(line.c_str(), "tone %ld %ld", &other, &own));
      leastTone[i] = std::min(leastTone[i], other);
    }
    ASSERT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(HostileSeconds() + 120))
        << "the hostile peer did not end";
  }
  printf("hostile peer (%s): %s\n", throughServer ? "media server" : "p2p",
         report.c_str());
  EXPECT_NE(std::string::npos, report.find("\"spoofed\": true"))
      << "no raw socket: only unspoofed datagrams went";

  for (int i = 0; i < 2; ++i) {
    testing::RoomChild* child = i == 0 ? &a_ : &b_;
    SCOPED_TRACE(i == 0 ? "a" : "b");
    const Seen s = Check(child);
    printf("%s: %d frames, %d of %d kept show the pattern, longest gap %lld "
           "ms, tone %ld (least along the way %ld) own %ld, rss %ld kB at "
           "the mark, %ld kB peak, %ld SRTCP packets refused\n",
           i == 0 ? "a" : "b", s.rendered, s.ofPattern, s.kept, s.gapMs,
           s.otherTone, leastTone[i], s.ownTone, s.rssMarkKb, s.rssPeakKb,
           s.refused);
    // The spoofed garbage reached a's media transport: its SRTCP refused
    // some.
    if (i == 0) {
      EXPECT_GT(s.refused, 0);
    }
    EXPECT_GE(s.rendered, 5 * HostileSeconds());
    EXPECT_EQ(s.kept, s.ofPattern);
    EXPECT_LE(s.gapMs, ChildLimitMs(kGapBoundMs));
    EXPECT_GT(leastTone[i], 100);
    EXPECT_LT(s.ownTone * 20, s.otherTone);
    if (testing::kRssBoundsHold) {
      EXPECT_LT(s.rssPeakKb - s.rssMarkKb, kGrowthBoundKb);
    }
    // Nothing changed for the application: no connection status, no leave.
    const std::vector<std::string>& lines = child->lines();
    for (size_t n = linesBefore[i]; n < lines.size(); ++n) {
      EXPECT_NE(0u, lines[n].compare(0, 11, "connection ")) << lines[n];
      EXPECT_NE(0u, lines[n].compare(0, 11, "user-leave ")) << lines[n];
      EXPECT_NE(0u, lines[n].compare(0, 17, "leave-indication ")) << lines[n];
    }
  }
  if (mediaServer) {
    printf("media server: rss %ld kB first, %ld kB peak\n",
           serverRss.firstKb(), serverRss.peakKb());
    if (testing::kRssBoundsHold) {
      EXPECT_LT(serverRss.GrowthKb(), kGrowthBoundKb);
    }
    EXPECT_NE(0, testing::ResidentKb(mediaServer)) << "the media server is gone";
  }
}

INSTANTIATE_TEST_SUITE_P(Meetings,
                         HostileMediaTest,
                         ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ThroughTheMediaServer"
                                                         : "PeerToPeer");
                         });

}  // namespace
}  // namespace rtcimp
