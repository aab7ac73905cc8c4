// Two engine processes meet in a peer-to-peer room of the test signalling
// server, each with the virtual devices of NYX_VIRTUAL_AV (its own camera
// pattern, microphone tone and speaker file): each publishes its camera and
// microphone and subscribes to the other's camera; the other's microphone
// comes by the session's own subscription. At each side every frame kept
// from the render shows the other's pattern (zbarimg reads its barcode);
// and at least 100 of them come in 5 s; each speaker carries the other's
// tone and not its own (Goertzel); a capture of the loopback (dumpcap,
// read by tshark) shows the media as RTP flowing straight between the two
// processes' own UDP sockets, both ways, keyed by a DTLS handshake on the
// same sockets. When one leaves, the other hears its camera and
// microphone go and the leave itself. No log shows the room token or an
// ICE password.
//
// Both participants are this program again in the role "meeting-peer".
// Each asks for its camera at 30 frames a second (the engine's default
// publishes 15) and prints "joined 0"; on "publish" it publishes and
// prints "published <camera> <microphone>"; once the other's camera is
// announced it subscribes, attaches its render and prints "subscribed
// <result>"; on "check" it prints "frames <read> <kept> <of pattern>"
// (kept: those of the first 5 s after the first second) and "tone <other>
// <own>" (power ratios against a frequency nobody sends), on "hear" the
// tone line alone; on "ports" it
// prints "ports <its UDP ports>"; every user leaving is printed as
// "user-leave <id>", every camera status as "camera <status> <device>",
// every microphone status as "microphone <status> <user>"; on "leave" it
// leaves, writes its log to $NYX_MEETING_LOG and prints "left".

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_audio.h"
#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_usermanager.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_video_frame.h"
#include "nyx/nyx_video_render.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/meeting/testing/meeting_media_checks.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_test_server.h"
#include "src/meeting/testing/meeting_run_test.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-meeting";
const char kRoomToken[] = "room-token-91c4e2";
const char kIcePassword[] = "ice-pwd-6b0f3a";
// The frames kept for the barcode check: those of 5 s of a 30 fps camera,
// after the first second, while the encoder still finds its rate.
constexpr int kSkippedFrames = 30;
constexpr size_t kKeptFrames = 150;
constexpr int kKeptMs = 5000;

class Events : public vexo::nyx::IRoom::IListener,
               public vexo::nyx::IMUserManager::IListener,
               public vexo::nyx::IMVideo::IListener,
               public vexo::nyx::IMAudio::IListener,
               public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onUserJoinNotify(const vexo::nyx::User& user) override {
    Add("user-join " + user.userId);
  }
  void onUserLeaveNotify(int, const vexo::nyx::User& user) override {
    Add("user-leave " + user.userId);
  }
  void onUserLeaveNotify(const vexo::nyx::User& user) override {
    Add("user-leave " + user.userId);
  }
  void onUserUpdateNotify(const vexo::nyx::User&) override {}
  void onUserStatusNotify(vexo::nyx::UserStatus, const std::string&) override {}
  void onUserDataNotify(const std::string&, const std::string&) override {}
  void onCameraStatusNotify(vexo::nyx::DeviceStatus status,
                            const std::string& deviceId) override {
    Add("camera " + std::to_string(status) + " " + deviceId);
  }
  void onMicrophoneStatusNotify(vexo::nyx::DeviceStatus status,
                                const std::string& userId) override {
    Add("microphone " + std::to_string(status) + " " + userId);
  }
  void onAudioLevelMonitorNotify(const vexo::nyx::AudioInfo&) override {}
  void onOpenMicrophoneResult(int) override {}
  void onCloseMicrophoneResult(int) override {}
  void onSubscribeMicrophoneResult(int, const std::string&) override {}
  void onUnsubscribeMicrophoneResult(int, const std::string&) override {}
  void onCameraDataNotify(int, const std::string&, const std::string&) override {
  }
  // An own camera is announced here too, after its publish result.
  void onPublishCameraNotify(const vexo::nyx::Camera& camera) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (camera.id != ownCamera_ && remoteCamera_.empty())
      remoteCamera_ = camera.id;
  }
  void onUnpublishCameraNotify(const vexo::nyx::Camera&) override {}
  void onSubscribeResult(int result, const std::string&) override {
    Add("subscribed " + std::to_string(result));
  }
  void onUnsubscribeResult(int, const std::string&) override {}
  void onPublishLocalResult(int result, const std::string& deviceId) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ownCamera_ = deviceId;
    }
    Add("camera-published " + std::to_string(result));
  }
  void onUnpublishLocalResult(int, const std::string&) override {}
  std::string remoteCamera() {
    std::lock_guard<std::mutex> lock(mutex_);
    return remoteCamera_;
  }

 private:
  std::mutex mutex_;
  std::string ownCamera_;
  std::string remoteCamera_;
};

int Peer(testing::ChildSide& side) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_VERBOSE);
  const std::string userId = side.Get("NYX_MEETING_USER");
  const int otherPattern = atoi(side.Get("NYX_MEETING_OTHER_PATTERN").c_str());
  const double ownTone = atof(side.Get("NYX_MEETING_OWN_TONE").c_str());
  const double otherTone = atof(side.Get("NYX_MEETING_OTHER_TONE").c_str());
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, side.port(), "meeting");
  Events events;
  // 640x480 at 30 frames a second, as the camera gives them.
  vexo::nyx::CameraCapability capability(640, 480, 30);
  vexo::nyx::IRoom* room =
      engine && engine->setOption(vexo::nyx::eo_camera_capability_default,
                                  &capability) == 0
          ? vexo::nyx::IRoom::obtain(kRoom, userId)
          : nullptr;
  if (!room) {
    side.Say("joined failed");
    return 1;
  }
  room->setListener(&events);
  vexo::nyx::IMUserManager::getUserManager(room)->setListener(&events);
  vexo::nyx::IMVideo* video = vexo::nyx::IMVideo::getVideo(room);
  vexo::nyx::IMAudio* audio = vexo::nyx::IMAudio::getAudio(room);
  video->setListener(&events);
  audio->setListener(&events);
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = "name-" + userId;
  if (room->join(user, "", nullptr) != 0 || !events.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  testing::FrameKeeper render(kSkippedFrames, kKeptFrames, kKeptMs);
  bool subscribed = false;
  size_t reported = 0;
  const auto each = [&] {
    const std::vector<std::string> all = events.All();
    for (; reported < all.size(); ++reported) {
      const std::string& line = all[reported];
      if (line.compare(0, 11, "user-leave ") == 0 ||
          line.compare(0, 7, "camera ") == 0 ||
          line.compare(0, 11, "microphone ") == 0 ||
          line.compare(0, 11, "subscribed ") == 0 ||
          line.compare(0, 17, "camera-published ") == 0)
        side.Say(line);
    }
    const std::string camera = events.remoteCamera();
    if (!subscribed && !camera.empty()) {
      subscribed = true;
      const int attached = video->attachRender(camera, &render);
      side.Say("subscribe " + std::to_string(video->subscribe(camera)) + " " +
               std::to_string(attached));
    }
  };
  // The last three seconds the speaker played: the other's tone and its own.
  const auto sayTone = [&] {
    const std::vector<int16_t> heard =
        testing::SpeakerSamples(side.Get("NYX_MEETING_SPEAKER"), 3);
    const long other = static_cast<long>(testing::ToneRatio(heard, otherTone));
    const long own = static_cast<long>(testing::ToneRatio(heard, ownTone));
    side.Say("tone " + std::to_string(other) + " " + std::to_string(own));
  };
  std::string command;
  while (side.NextCommand(&command, ChildLimitMs(120000), each) &&
         command != "leave") {
    if (command == "publish") {
      side.Say("published " + std::to_string(video->publishLocalCamera()) +
               " " + std::to_string(audio->openMicrophone()));
    } else if (command == "check") {
      char folder[] = "/tmp/meeting_frames_XXXXXX";
      int read = 0;
      std::vector<std::string> paths;
      if (mkdtemp(folder))
        paths = render.Write(folder, &read);
      const int ofPattern = testing::FramesOfPattern(paths, otherPattern);
      side.Say("frames " + std::to_string(read) + " " +
               std::to_string(render.kept()) + " " +
               std::to_string(ofPattern));
      for (const std::string& path : paths)
        std::remove(path.c_str());
      rmdir(folder);
      sayTone();
    } else if (command == "hear") {
      sayTone();
    } else if (command == "ports") {
      std::string line = "ports";
      for (int port : side.UdpPorts())
        line += " " + std::to_string(port);
      side.Say(line);
    }
  }
  video->detachRender(&render);
  room->leave(0);
  room->release();
  engine->release();
  std::ofstream(side.Get("NYX_MEETING_LOG")) << log.Text();
  side.Say("left");
  return 0;
}

testing::ChildRole g_peer("meeting-peer", &Peer);

// dumpcap on the loopback, UDP only, writing |path| until stopped.
class LoopbackCapture {
 public:
  explicit LoopbackCapture(const std::string& path) : path_(path) {
    // Bounded by timeout, which passes our stop on to dumpcap, so that a
    // test that dies leaves no capture running.
    const char* argv[] = {"timeout", "120", "dumpcap", "-q", "-i", "lo",
                          "-f", "udp", "-w", path.c_str(), nullptr};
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
  // Whether the file has its header: dumpcap is capturing.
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

// What the capture shows of the UDP packets that touch |a| or |b| (the
// two participants' ports).
struct Flows {
  int rtpAtoB = 0;  // RTP (version 2) from a port of |a| to one of |b|
  int rtpBtoA = 0;
  int dtlsAtoB = 0;  // DTLS handshake records, likewise
  int dtlsBtoA = 0;
  // RTP of the participants' own streams (by the sources those flows
  // carry) between a participant and any other port. The loopback carries
  // the other tests' media too, and a port number of ours may have been
  // another program's earlier in the capture or still be the address its
  // peer sends to: their packets are not counted.
  int elsewhere = 0;
  std::vector<std::string> elsewhereSamples;  // the first few, for a failure
};

Flows ReadFlows(const std::string& pcap,
                const std::set<int>& a,
                const std::set<int>& b) {
  // Every line: source and destination port, RTP version and source, DTLS
  // content types (22 is a handshake).
  const std::string text = testing::CommandOutput(
      "timeout 120 tshark -r " + pcap +
      " --enable-heuristic rtp_udp -Y 'rtp or dtls' -T fields"
      " -e udp.srcport -e udp.dstport -e rtp.version -e rtp.ssrc"
      " -e dtls.record.content_type -E separator=/s -E occurrence=f"
      " 2>/dev/null");
  struct Packet {
    int from = 0, to = 0;
    std::string rtp, ssrc, dtls;
  };
  std::vector<Packet> packets;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Empty fields stay empty between their separators.
    std::vector<std::string> fields;
    std::istringstream words(line);
    std::string field;
    while (std::getline(words, field, ' '))
      fields.push_back(field);
    fields.resize(5);
    Packet p;
    p.from = atoi(fields[0].c_str());
    p.to = atoi(fields[1].c_str());
    p.rtp = fields[2];
    p.ssrc = fields[3];
    p.dtls = fields[4];
    packets.push_back(p);
  }
  Flows flows;
  std::set<std::string> ours;
  for (const Packet& p : packets) {
    const bool aToB = a.count(p.from) && b.count(p.to);
    const bool bToA = b.count(p.from) && a.count(p.to);
    if (p.rtp == "2") {
      if (aToB)
        ++flows.rtpAtoB;
      else if (bToA)
        ++flows.rtpBtoA;
      if (aToB || bToA)
        ours.insert(p.ssrc);
    } else if (p.dtls == "22") {
      flows.dtlsAtoB += aToB;
      flows.dtlsBtoA += bToA;
    }
  }
  for (const Packet& p : packets) {
    const bool between = (a.count(p.from) && b.count(p.to)) ||
                         (b.count(p.from) && a.count(p.to));
    const bool touches =
        a.count(p.from) || a.count(p.to) || b.count(p.from) || b.count(p.to);
    if (p.rtp == "2" && !between && touches && ours.count(p.ssrc)) {
      if (flows.elsewhere++ < 5) {
        flows.elsewhereSamples.push_back(std::to_string(p.from) + " -> " +
                                         std::to_string(p.to) + " ssrc " +
                                         p.ssrc);
      }
    }
  }
  return flows;
}

std::set<int> Ports(const std::string& line) {
  std::istringstream words(line.substr(std::min(line.size(), size_t{6})));
  std::set<int> ports;
  int port;
  while (words >> port)
    ports.insert(port);
  return ports;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

class MeetingTest : public testing::MeetingRunTest {
 protected:
  bool Start(testing::RoomChild* child,
             const testing::MeetingSide& own,
             const testing::MeetingSide& other) {
    return StartPeer("meeting-peer", child, own, other, {}, true);
  }
};

TEST_F(MeetingTest, TwoPeersSeeEachOthersPatternAndLeavingIsHeard) {
  // A child that ended early must fail the test, not kill it on a write.
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("zbarimg"), "zbarimg");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("dumpcap") &&
                       nyx_os::test_tools::OnPath("tshark"),
                   "tshark (dumpcap)");
  const std::string pcap = ::testing::TempDir() + "meeting_" +
                           std::to_string(getpid()) + ".pcapng";
  files_.push_back(pcap);
  LoopbackCapture capture(pcap);
  ASSERT_TRUE(rtcbase::testing::PumpMainThreadUntil(
      [&] { return capture.Started(); }, ChildLimitMs(10000)))
      << "dumpcap did not start (it needs the right to capture)";
  ASSERT_TRUE(server_.StartServer(
      std::string("{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\", "
                  "\"room_token\": \"") +
      kRoomToken + "\", \"ice_pwd\": \"" + kIcePassword + "\"}"))
      << "NYX_FIXTURES_DIR names tests/fixtures";
  const testing::MeetingSide a = testing::kSideA;
  const testing::MeetingSide b = testing::kSideB;
  ASSERT_TRUE(Start(&a_, a, b));
  ASSERT_TRUE(a_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  ASSERT_TRUE(Start(&b_, b, a));
  ASSERT_TRUE(b_.Expect("joined 0", nullptr, ChildLimitMs(30000)));
  for (testing::RoomChild* child : {&a_, &b_}) {
    ASSERT_TRUE(child->Write("publish"));
    std::string line;
    ASSERT_TRUE(child->Expect("published ", &line));
    EXPECT_EQ("published 0 0", line);
  }
  for (testing::RoomChild* child : {&a_, &b_}) {
    std::string line;
    ASSERT_TRUE(child->Expect("subscribe ", &line, ChildLimitMs(20000)));
    EXPECT_EQ("subscribe 0 0", line);
    ASSERT_TRUE(child->Expect("subscribed ", &line, ChildLimitMs(20000)));
    EXPECT_EQ("subscribed 0", line);
  }
  // Six seconds of media, and one to spare (longer where a sanitizer slows
  // the encoders down).
  rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                        ChildLimitMs(7000));
  for (testing::RoomChild* child : {&a_, &b_}) {
    SCOPED_TRACE(child == &a_ ? "a" : "b");
    ASSERT_TRUE(child->Write("check"));
    std::string line;
    ASSERT_TRUE(child->Expect("frames ", &line, ChildLimitMs(30000)));
    int rendered = 0, kept = 0, ofPattern = 0;
    ASSERT_EQ(3, sscanf(line.c_str(), "frames %d %d %d", &rendered, &kept,
                        &ofPattern))
        << line;
    // Printed for runs on a loaded machine, where the count varies most.
    printf("peer %s: %s\n", child == &a_ ? "a" : "b", line.c_str());
    // At least 100 in 5 s of the camera's 30 fps: each side kept 148 to
    // 150 of 150 in runs alone, even at a 1-min load of 43 to 53 from
    // builds beside them; a sanitizer's encoder is allowed its slowdown.
    EXPECT_GE(kept * rtc::testing::kSanitizerSlowdown, 100) << line;
    EXPECT_EQ(kept, ofPattern) << line;
    ASSERT_TRUE(child->Expect("tone ", &line));
    long other = 0, own = 0;
    ASSERT_EQ(2, sscanf(line.c_str(), "tone %ld %ld", &other, &own)) << line;
    // A loaded machine's audio path can fall silent for a moment: listen
    // again, a second apart, for a bounded while before judging.
    for (int again = 0; again < 10 && (other < 100 || own * 10 >= other);
         ++again) {
      rtcbase::testing::PumpMainThreadUntil([] { return false; },
                                            ChildLimitMs(1000));
      ASSERT_TRUE(child->Write("hear"));
      ASSERT_TRUE(child->Expect("tone ", &line));
      ASSERT_EQ(2, sscanf(line.c_str(), "tone %ld %ld", &other, &own))
          << line;
    }
    // The other's tone 20 dB above a frequency nobody sends, its own 10 dB
    // below the other's (a plain build hears some 50 dB).
    EXPECT_GE(other, 100) << line;
    EXPECT_LT(own * 10, other) << line;
  }
  std::set<int> ports[2];
  for (int i : {0, 1}) {
    testing::RoomChild* child = i == 0 ? &a_ : &b_;
    std::string line;
    ASSERT_TRUE(child->Write("ports"));
    ASSERT_TRUE(child->Expect("ports", &line));
    ports[i] = Ports(line);
    EXPECT_FALSE(ports[i].empty()) << line;
  }
  capture.Stop();
  const Flows flows = ReadFlows(pcap, ports[0], ports[1]);
  printf("rtp a->b %d, b->a %d; dtls handshakes a->b %d, b->a %d\n",
         flows.rtpAtoB, flows.rtpBtoA, flows.dtlsAtoB, flows.dtlsBtoA);
  // Six seconds of audio (50 packets a second) and video each way.
  EXPECT_GE(flows.rtpAtoB, 300);
  EXPECT_GE(flows.rtpBtoA, 300);
  EXPECT_GE(flows.dtlsAtoB, 1);
  EXPECT_GE(flows.dtlsBtoA, 1);
  std::string samples;
  for (const std::string& sample : flows.elsewhereSamples)
    samples += sample + "\n";
  EXPECT_EQ(0, flows.elsewhere) << samples;
  // What b hears of a's leave, from here on.
  const size_t before = b_.lines().size();
  ASSERT_TRUE(a_.Write("leave"));
  ASSERT_TRUE(a_.Expect("left", nullptr, ChildLimitMs(10000)));
  EXPECT_TRUE(b_.ExpectEach({"user-leave u1", "camera 0 u1_", "microphone 0 u1"},
                           ChildLimitMs(10000)));
  for (size_t i = before; i < b_.lines().size(); ++i)
    printf("b after a's leave: %s\n", b_.lines()[i].c_str());
  ASSERT_TRUE(b_.Write("leave"));
  ASSERT_TRUE(b_.Expect("left", nullptr, ChildLimitMs(10000)));
  for (const std::string& path : logs_) {
    const std::string text = ReadAll(path);
    EXPECT_FALSE(text.empty()) << path;
    for (const char* secret : {kRoomToken, kIcePassword})
      EXPECT_EQ(std::string::npos, text.find(secret)) << path;
  }
  // A sanitizer's report in a child shows only on its stderr.
  for (const std::string& path : errors_) {
    const std::string text = ReadAll(path);
    for (const char* report : {"ThreadSanitizer", "AddressSanitizer",
                               "LeakSanitizer", "runtime error:"})
      EXPECT_EQ(std::string::npos, text.find(report)) << path << ":\n" << text;
  }
}

}  // namespace
}  // namespace rtcimp
