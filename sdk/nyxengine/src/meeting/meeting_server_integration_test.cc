// Two engine processes meet in a free room of the test signalling server,
// whose media go through the test media server that the signalling server
// starts and whose credentials, digest and address it hands to each joiner.
// Each participant has the virtual devices of NYX_VIRTUAL_AV (its own
// camera pattern, microphone tone and speaker file), publishes its camera
// and microphone and subscribes to the other's camera. At each side the
// render shows the other's pattern (zbarimg); a loopback capture (tshark)
// holds every RTP packet of the two on the media server's port, on the
// SSRCs their publications announced. A subscriber's lower quality reaches
// the publisher as a modify request and lowers its capture once the
// debounce has passed. When the server drops a participant's signalling
// link, the engine connects again; the server, which took the drop for a
// leave, asks it to join again, and once it has the media flow both ways
// once more. No log shows the room token or an ICE password. A second run
// has the server send the room's publications straight after each join
// reply, so that they reach a re-joining engine before its media
// connection is set up anew.
//
// Both participants are this program again in the role
// "meeting-server-peer" (meeting_participant.h). On "check" it prints
// "frames <read> <of pattern> <last size>" and "tone <other> <own>"; on
// "fresh" it forgets the frames rendered so far; on "kept <n>" it waits
// until it kept n frames of the other's camera (past the skipped ones) and
// prints "kept <kept>"; on "smaller <pixels>" it waits until the frames it
// renders have fewer pixels and prints "size <last size>"; on "quality
// <q>" it asks for the other's camera at that quality and prints "quality
// <result>"; on "log <text>" it prints "log <line>" with its last log line
// holding the text, or "log none"; on "modified" it prints "modified
// <ms>": the time from a modify request's arrival to its handling, once
// handled.

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_video.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/meeting/testing/meeting_media_checks.h"
#include "src/meeting/testing/meeting_participant.h"
#include "src/meeting/testing/meeting_run_test.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-meeting-server";
const char kRoomToken[] = "room-token-5d27a8";
constexpr int kSkippedFrames = 30;
constexpr size_t kKeptFrames = 150;

std::string LastLineWith(const rtcbase::testing::SdkLogCapture& log,
                         const std::string& needle) {
  std::string found = "none";
  for (const std::string& line : log.Lines()) {
    if (line.find(needle) != std::string::npos)
      found = line;
  }
  return found;
}

int Peer(testing::ChildSide& side) {
  testing::MeetingParticipant me(side);
  if (!me.Join(kRoom))
    return 1;
  const rtcbase::testing::SdkLogCapture& log = me.log();
  vexo::nyx::IMVideo* video = me.video();
  testing::FrameKeeper render(kSkippedFrames, kKeptFrames);
  // When the modify request arrived and when it was handled, as this
  // loop saw the publisher's log lines come.
  std::chrono::steady_clock::time_point queued, handled;
  bool queuedSeen = false, handledSeen = false;
  const auto each = [&] {
    me.Each(&render);
    if (!queuedSeen && log.Contains("Delay Do HandleModifyResourceReq")) {
      queuedSeen = true;
      queued = std::chrono::steady_clock::now();
    }
    if (queuedSeen && !handledSeen &&
        log.Contains("HandleModifyResourceReq: id=")) {
      handledSeen = true;
      handled = std::chrono::steady_clock::now();
    }
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(180000), each) &&
         command != "leave") {
    if (me.Answer(command)) {
    } else if (command == "check") {
      char folder[] = "/tmp/meeting_server_frames_XXXXXX";
      int read = 0;
      std::vector<std::string> paths;
      if (mkdtemp(folder))
        paths = render.Write(folder, &read);
      side.Say("frames " + std::to_string(read) + " " +
               std::to_string(
                   testing::FramesOfPattern(paths, me.otherPattern())) +
               " " + render.lastSize());
      for (const std::string& path : paths)
        std::remove(path.c_str());
      rmdir(folder);
      side.Say(me.Tone());
    } else if (command == "fresh") {
      render.Reset();
      side.Say("fresh");
    } else if (command.compare(0, 5, "kept ") == 0) {
      const size_t wanted = static_cast<size_t>(atoi(command.c_str() + 5));
      side.PumpUntil([&] {
        each();
        return render.kept() >= wanted;
      }, ChildLimitMs(30000));
      side.Say("kept " + std::to_string(render.kept()));
    } else if (command.compare(0, 8, "smaller ") == 0) {
      const long pixels = atol(command.c_str() + 8);
      side.PumpUntil([&] {
        each();
        unsigned width = 0, height = 0;
        sscanf(render.lastSize().c_str(), "%ux%u", &width, &height);
        return static_cast<long>(width) * height < pixels;
      }, ChildLimitMs(10000));
      side.Say("size " + render.lastSize());
    } else if (command.compare(0, 8, "quality ") == 0) {
      const int quality = atoi(command.c_str() + 8);
      side.Say("quality " +
               std::to_string(video->changeSubscribedVideoQuality(
                   me.events().remoteCamera(),
                   static_cast<vexo::nyx::VideoQuality>(quality))));
    } else if (command.compare(0, 4, "log ") == 0) {
      side.Say("log " + LastLineWith(log, command.substr(4)));
    } else if (command == "modified") {
      side.PumpUntil([&] {
        each();
        return handledSeen;
      }, ChildLimitMs(10000));
      side.Say("modified " +
               std::to_string(
                   handledSeen
                       ? std::chrono::duration_cast<std::chrono::milliseconds>(
                             handled - queued)
                             .count()
                       : -1));
    }
  }
  me.Leave();
  return 0;
}

testing::ChildRole g_peer("meeting-server-peer", &Peer);

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// What a side's "frames" line says.
struct Frames {
  int rendered = 0;
  int ofPattern = 0;
  int width = 0;
  int height = 0;
  // The speaker's power ratios at the other's tone and at its own.
  long otherTone = 0;
  long ownTone = 0;
};

class MeetingServerTest : public testing::MeetingRunTest {
 protected:
  void StopPeers() override { capture_.Stop(); }
  // Starts tshark on the loopback device, writing UDP to a file; false
  // when it did not start writing within its bound.
  bool StartCapture() {
    pcap_ = ::testing::TempDir() + "meeting_server_" +
            std::to_string(getpid()) + ".pcapng";
    files_.push_back(pcap_);
    if (!capture_.Start({"tshark", "-n", "-q", "-i", "lo", "-f", "udp", "-w",
                         pcap_},
                        pcap_ + ".err"))
      return false;
    files_.push_back(pcap_ + ".err");
    // tshark says "Capturing on" once its capture runs.
    return rtcbase::testing::PumpMainThreadUntil(
        [&] {
          return ReadAll(pcap_ + ".err").find("Capturing on") !=
                 std::string::npos;
        },
        ChildLimitMs(10000));
  }
  // Waits for media to flow, then has |child| check what it rendered.
  Frames Check(testing::RoomChild* child) {
    Frames f;
    std::string line;
    EXPECT_TRUE(child->Write("check"));
    EXPECT_TRUE(child->Expect("frames ", &line, ChildLimitMs(30000)));
    EXPECT_EQ(4, sscanf(line.c_str(), "frames %d %d %dx%d", &f.rendered,
                        &f.ofPattern, &f.width, &f.height))
        << line;
    EXPECT_TRUE(child->Expect("tone ", &line));
    EXPECT_EQ(2, sscanf(line.c_str(), "tone %ld %ld", &f.otherTone,
                        &f.ownTone))
        << line;
    return f;
  }
  // Every frame kept shows the other's pattern, and enough were kept.
  void ExpectPattern(const Frames& f, int atLeast) {
    const int kept = std::min(f.rendered - kSkippedFrames,
                              static_cast<int>(kKeptFrames));
    EXPECT_GE(kept, atLeast) << f.rendered;
    EXPECT_EQ(kept, f.ofPattern) << f.rendered;
  }
  // The SSRCs of the a=ssrc lines of every publication the server got.
  std::set<uint32_t> AnnouncedSsrcs() {
    std::set<uint32_t> ssrcs;
    const std::regex line("a=ssrc:([0-9]+) ");
    for (const std::string& e : server_.Events("\"type\": 2005,")) {
      for (auto it = std::sregex_iterator(e.begin(), e.end(), line);
           it != std::sregex_iterator(); ++it)
        ssrcs.insert(static_cast<uint32_t>(std::stoul((*it)[1].str())));
    }
    return ssrcs;
  }
  // |child| waits until it kept |frames| frames of the other's camera.
  static void Kept(testing::RoomChild* child, int frames) {
    std::string line;
    ASSERT_TRUE(child->Write("kept " + std::to_string(frames)));
    ASSERT_TRUE(child->Expect("kept ", &line, ChildLimitMs(35000)));
  }
  // |child|'s last log line holding |text|, asked again until it holds
  // |wanted| too or |limitMs| passed; "none" or the last line seen.
  static std::string LogUntil(testing::RoomChild* child,
                              const std::string& text,
                              const std::string& wanted,
                              int limitMs) {
    std::string line;
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (child->Write("log " + text) && child->Expect("log ", &line) &&
           line.find(wanted) == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
      rtcbase::testing::PumpMainThreadUntil([] { return false; }, 100);
    }
    return line;
  }
  // The signalling server in a free room through the media server, with
  // these room options added; the media server's port, or 0.
  int StartRoom(const std::string& options) {
    return StartMediaServerRoom(std::string(", \"room_token\": \"") +
                                kRoomToken + "\"" + options);
  }
  bool Join(testing::RoomChild* child,
            const testing::MeetingSide& own,
            const testing::MeetingSide& other) {
    return JoinPeer("meeting-server-peer", child, own, other, {}, true);
  }
  // The server drops a's signalling link and, once a has connected again,
  // asks it to join again (the engine keeps its old node after connecting
  // by itself, and the server has no member for it): b hears a's camera
  // again and subscribes, a subscribes again to what it had, and the media
  // flow both ways once more.
  void DropAndRejoinA() {
    for (testing::RoomChild* child : {&a_, &b_}) {
      ASSERT_TRUE(child->Write("fresh"));
      ASSERT_TRUE(child->Expect("fresh"));
    }
    std::string node;
    for (const std::string& e : server_.Events("\"ev\": \"invite\"")) {
      if (e.find("\"user_id\": \"u1\"") != std::string::npos)
        node = testing::Field(e, "node");
    }
    ASSERT_FALSE(node.empty());
    const size_t opened = server_.Events("\"ev\": \"open_req\"").size();
    ASSERT_TRUE(server_.Write("{\"cmd\": \"close\", \"node\": " + node + "}"));
    EXPECT_TRUE(a_.Expect("connection 1", nullptr, ChildLimitMs(10000)));
    ASSERT_EQ(opened + 1,
              server_.WaitForEvents("\"ev\": \"open_req\"", opened + 1,
                                    ChildLimitMs(20000)));
    const std::string again = server_.Events("\"ev\": \"open_req\"").back();
    ASSERT_TRUE(server_.Write(
        "{\"cmd\": \"rejoin\", \"n\": " + testing::Field(again, "n") + "}"));
    EXPECT_TRUE(a_.Expect("connection 2", nullptr, ChildLimitMs(30000)));
    ASSERT_NO_FATAL_FAILURE(Subscribed(&b_));
    for (testing::RoomChild* child : {&a_, &b_})
      ASSERT_NO_FATAL_FAILURE(Kept(child, 30));
    for (testing::RoomChild* child : {&a_, &b_}) {
      SCOPED_TRACE(child == &a_ ? "a after the re-join"
                                : "b after the re-join");
      const Frames f = Check(child);
      ExpectPattern(f, 30);
      ExpectTone(child, 20, "tone " + std::to_string(f.otherTone) + " " +
                                std::to_string(f.ownTone));
    }
  }
  // Both leave, b hearing a go.
  void Leave() {
    ASSERT_TRUE(a_.Write("leave"));
    ASSERT_TRUE(a_.Expect("left", nullptr, ChildLimitMs(10000)));
    EXPECT_TRUE(b_.Expect("user-leave u1", nullptr, ChildLimitMs(10000)));
    ASSERT_TRUE(b_.Write("leave"));
    ASSERT_TRUE(b_.Expect("left", nullptr, ChildLimitMs(10000)));
  }
  // A sanitizer's reports go to the children's stderr.
  void ExpectNoSanitizerReports() {
    for (const std::string& path : errors_) {
      const std::string text = ReadAll(path);
      EXPECT_EQ(std::string::npos, text.find("WARNING: ThreadSanitizer"))
          << path << "\n"
          << text.substr(0, 4000);
    }
  }

  rtcbase::testing::FixtureProcess capture_;
  std::string pcap_;
};

TEST_F(MeetingServerTest, ThroughTheMediaServerBothSeeEachOtherAndComeBack) {
  // A child that ended early must fail the test, not kill it on a write.
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("zbarimg"), "zbarimg");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("tshark"), "tshark");
  ASSERT_TRUE(StartCapture()) << ReadAll(pcap_ + ".err");
  const int mediaPort = StartRoom("");
  ASSERT_NE(0, mediaPort);

  ASSERT_NO_FATAL_FAILURE(Meet("meeting-server-peer", {}, true));

  // Media until each side kept the frames its check needs, at whatever
  // rate this build renders them.
  for (testing::RoomChild* child : {&a_, &b_})
    ASSERT_NO_FATAL_FAILURE(Kept(child, 60));
  for (testing::RoomChild* child : {&a_, &b_}) {
    SCOPED_TRACE(child == &a_ ? "a" : "b");
    const Frames f = Check(child);
    ExpectPattern(f, 60);
    ExpectTone(child, 20, "tone " + std::to_string(f.otherTone) + " " +
                              std::to_string(f.ownTone));
  }

  // The loopback capture: every RTP packet of the two goes to or comes
  // from the media server's port, on an announced SSRC.
  {
    capture_.Stop();
    const testing::SrtpOnWire wire = testing::ReadSrtpOnWire(pcap_, mediaPort);
    printf("on the wire: %zu clients, %d RTP packets through the server on "
           "%zu SSRCs, %d RTP or RTCP packets around it\n",
           wire.clients.size(), wire.throughServer, wire.ssrcs.size(),
           wire.bypassing);
    EXPECT_EQ(2u, wire.clients.size());
    EXPECT_EQ(0, wire.bypassing);
    EXPECT_GT(wire.throughServer, 600);
    const std::set<uint32_t> announced = AnnouncedSsrcs();
    for (const auto& entry : wire.ssrcs)
      EXPECT_EQ(1u, announced.count(entry.first)) << entry.first;
    // Each camera and microphone: sent up and forwarded down.
    size_t busy = 0;
    for (const auto& entry : wire.ssrcs)
      busy += entry.second >= 50;
    EXPECT_GE(busy, 4u);
  }

  // b asks for a's camera at low quality: a gets the request and lowers
  // its capture once the debounce has passed, and b's render shows it.
  const Frames before = Check(&b_);
  ASSERT_TRUE(b_.Write("quality 1"));
  std::string line;
  ASSERT_TRUE(b_.Expect("quality ", &line));
  EXPECT_EQ("quality 0", line);
  EXPECT_EQ(1u, server_.WaitForEvents("\"type\": 2023, \"priority\"", 1,
                                      ChildLimitMs(5000)));
  ASSERT_TRUE(a_.Write("modified"));
  ASSERT_TRUE(a_.Expect("modified ", &line, ChildLimitMs(15000)));
  const int waited = atoi(line.c_str() + 9);
  EXPECT_GE(waited, 900) << line;
  ASSERT_TRUE(a_.Write("log HandleModifyResourceReq: id="));
  ASSERT_TRUE(a_.Expect("log ", &line));
  EXPECT_NE(std::string::npos, line.find(",ret=0,")) << line;
  EXPECT_EQ(std::string::npos, line.find("[ 640 * 480")) << line;
  ASSERT_TRUE(b_.Write("smaller " +
                       std::to_string(before.width * before.height)));
  ASSERT_TRUE(b_.Expect("size ", &line, ChildLimitMs(15000)));
  Frames after;
  EXPECT_EQ(2, sscanf(line.c_str(), "size %dx%d", &after.width,
                      &after.height))
      << line;
  EXPECT_LT(after.width * after.height, before.width * before.height)
      << before.width << "x" << before.height << " then " << after.width
      << "x" << after.height;

  // Asked for high quality again, a restores its capture (what b renders
  // grows back only as the send rate climbs again, which takes longer).
  ASSERT_TRUE(b_.Write("quality 4"));
  ASSERT_TRUE(b_.Expect("quality ", &line));
  EXPECT_EQ("quality 0", line);
  line = LogUntil(&a_, "HandleModifyResourceReq: id=", "[ 640 * 480",
                  ChildLimitMs(10000));
  EXPECT_NE(std::string::npos, line.find(",ret=0, [ 640 * 480")) << line;

  ASSERT_NO_FATAL_FAILURE(DropAndRejoinA());
  ASSERT_NO_FATAL_FAILURE(Leave());
  std::smatch m;
  // Every ICE password the server handed out: one a joiner.
  std::vector<std::string> passwords;
  for (const std::string& e : server_.Events("\"line\": \"client ")) {
    if (std::regex_search(e, m, std::regex("client \\S+ (\\S+)\"")))
      passwords.push_back(m[1].str());
  }
  EXPECT_EQ(3u, passwords.size());
  for (const std::string& path : logs_) {
    const std::string text = ReadAll(path);
    EXPECT_FALSE(text.empty()) << path;
    EXPECT_EQ(std::string::npos, text.find(kRoomToken)) << path;
    for (const std::string& secret : passwords)
      EXPECT_EQ(std::string::npos, text.find(secret)) << path;
    // Nor a key: the media keys come from DTLS, none goes in a description.
    EXPECT_EQ(std::string::npos, text.find("inline:")) << path;
  }
  ExpectNoSanitizerReports();
}

// A server that sends the room's publications straight after the join
// reply: b hears a's on its first join before its media connection
// exists, and a, re-joining, hears b's on the new channel before its
// media connection is set up anew. Nothing heard then is lost, and the
// old connection's subscriptions do not stand in the way of the new ones.
TEST_F(MeetingServerTest,
       PublicationsSentWithTheJoinReplyAreKeptAcrossARejoin) {
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("zbarimg"), "zbarimg");
  ASSERT_NE(0, StartRoom(", \"replay\": \"invite\""));
  ASSERT_TRUE(Join(&a_, testing::kSideA, testing::kSideB));
  ASSERT_NO_FATAL_FAILURE(Publish(&a_));
  ASSERT_TRUE(Join(&b_, testing::kSideB, testing::kSideA));
  ASSERT_NO_FATAL_FAILURE(Subscribed(&b_));
  ASSERT_NO_FATAL_FAILURE(Publish(&b_));
  ASSERT_NO_FATAL_FAILURE(Subscribed(&a_));
  for (testing::RoomChild* child : {&a_, &b_})
    ASSERT_NO_FATAL_FAILURE(Kept(child, 30));
  for (testing::RoomChild* child : {&a_, &b_}) {
    SCOPED_TRACE(child == &a_ ? "a" : "b");
    const Frames f = Check(child);
    ExpectPattern(f, 30);
    ExpectTone(child, 20, "tone " + std::to_string(f.otherTone) + " " +
                              std::to_string(f.ownTone));
  }

  ASSERT_NO_FATAL_FAILURE(DropAndRejoinA());
  // Whether b's publications came before a's media connection was set up
  // anew depends on the threads; say which way it went.
  std::string line;
  ASSERT_TRUE(a_.Write("log publications held for this connection"));
  ASSERT_TRUE(a_.Expect("log ", &line));
  printf("a's re-join: %s\n", line.c_str());
  ASSERT_NO_FATAL_FAILURE(Leave());
  ExpectNoSanitizerReports();
}

}  // namespace
}  // namespace rtcimp
