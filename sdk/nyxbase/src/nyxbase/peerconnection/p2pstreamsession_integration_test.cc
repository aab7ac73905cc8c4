// Peer-to-peer sessions through the fake signalling server's relay on
// 127.0.0.1 (tests/fixtures/signal_server.py). The relay itself first: it
// routes by dst and stamps src with the sender's node, whatever the sender
// wrote. Then two participants, each a P2PStreamSession in a process of its
// own (testing/p2p_session_peer.cc, one audio system each): they negotiate
// through the relay, publish the virtual camera's bars and the virtual
// microphone's tone, subscribe to each other, and each checks the frames at
// its renderer and the peer's tone at its virtual speaker. Once more with
// one end relay-only through coturn.

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "room_cmd_2.1.0.pb.h"
#include "room_pdu_test_paths.h"
#include "src/nyxbase/peerconnection/testing/relay_server.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/signalchannal/testing/recording_listener.h"
#include "src/nyxbase/signalsession/signalsession.h"
#include "src/pdu/room_pdu_envelope.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/openssl_tool.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/testing/turnserver_launcher.h"
#include "webrtc/voice/testing/wav_tools.h"

namespace rtcimp {
namespace {

using rtcbase::SignalChannel;
using rtcbase::testing::FixtureProcess;
using rtcbase::testing::RecordingListener;
using testing::JsonInt;
using testing::JsonText;
using testing::RelayServer;
using testing::Unhex;

constexpr int kMediaMs = 40000;

// test_peers/p2p_session_peer beside the test program.
std::string PeerProgram() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0)
    return "";
  const std::string path(exe, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/')) + "/test_peers/p2p_session_peer";
}

std::vector<std::string> OfType(const std::vector<std::string>& events,
                                const std::string& ev,
                                int type) {
  std::vector<std::string> out;
  for (const std::string& e : events) {
    if (e.find("\"ev\": \"" + ev + "\"") != std::string::npos &&
        JsonInt(e, "type") == type)
      out.push_back(e);
  }
  return out;
}

// --- The relay ---------------------------------------------------------------

class RelayTest : public ::testing::Test {
 protected:
  RelayTest() : thread_(&ss_), current_(&thread_) {}

  void SetUp() override { ASSERT_TRUE(server_.Start()); }
  void TearDown() override {
    for (size_t i = 0; i < sessions_.size(); ++i) {
      sessions_[i]->RemoveListener(&listeners_[i]);
      sessions_[i]->DisConnect();
    }
    sessions_.clear();
  }

  // Opens |count| sessions; their nodes in order.
  void Open(size_t count) {
    listeners_.resize(count);
    for (size_t i = 0; i < count; ++i) {
      sessions_.push_back(SignalSession::Create("room-r", "token", false,
                                                "linux_v3.0.2.9", false, true));
      sessions_.back()->AddListener(&listeners_[i]);
      ASSERT_EQ(0, sessions_.back()->Connect("127.0.0.1", server_.port()));
      const std::string open = Until("\"ev\": \"open_req\"");
      ASSERT_NE("", open);
      nodes_.push_back(static_cast<int>(JsonInt(open, "node")));
      ASSERT_TRUE(Pump([&] {
        return listeners_[i].Count(SignalChannel::SS_CONNECTED) == 1;
      }));
    }
  }
  std::string Until(const std::string& needle) {
    std::string found;
    Pump([&] {
      found = server_.Next(needle, 0);
      return !found.empty();
    });
    return found;
  }
  bool Pump(const std::function<bool()>& done) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(testing::kRelayStartMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      thread_.ProcessMessages(2);
    }
    return true;
  }
  // The OFFER_REQ packets that reached session |i|, as (src, dst, body).
  std::vector<std::string> Received(size_t i) {
    std::vector<std::string> out;
    for (const std::string& r : listeners_[i].records) {
      room_pdu::Packet p;
      if (room_pdu::ParseCleanEnvelope(r.data(), r.size(), &p) &&
          p.type() == room_pdu::OFFER_REQ)
        out.push_back(std::to_string(p.src()) + "->" +
                      std::to_string(p.dst()) + " " + p.body());
    }
    return out;
  }

  rtc::PhysicalSocketServer ss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  RelayServer server_;
  std::vector<RecordingListener> listeners_;
  std::vector<rtcbase::scoped_refptr<SignalSession>> sessions_;
  std::vector<int> nodes_;
};

TEST_F(RelayTest, RoutesByDstAndStampsTheSendersNode) {
  ASSERT_NO_FATAL_FAILURE(Open(3));
  EXPECT_EQ(std::vector<int>({1, 2, 3}), nodes_);
  struct Case {
    size_t from;
    int claimed_src;
    int dst;
    std::vector<size_t> reached;
  };
  // A sender that claims another node is still named by its own.
  const Case cases[] = {
      {0, 0, 2, {1}},
      {0, 3, 2, {1}},
      {2, 1, 0, {0, 1}},
      {1, 2, 1, {0}},
      {1, 2, 9, {}},  // nobody there
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    const std::string body = "case " + std::to_string(sent++);
    const std::string packet = room_pdu::SerializeEnvelope(
        room_pdu::OFFER_REQ, 0, c.claimed_src, c.dst, body);
    ASSERT_EQ(0, sessions_[c.from]->Send(packet.data(),
                                         static_cast<int>(packet.size())));
    ASSERT_NE("", Until("\"ev\": \"relayed\""));
    const std::string expected =
        std::to_string(nodes_[c.from]) + "->" + std::to_string(c.dst) + " " +
        body;
    for (size_t i = 0; i < sessions_.size(); ++i) {
      const bool wanted =
          std::find(c.reached.begin(), c.reached.end(), i) != c.reached.end();
      if (!wanted)
        continue;
      ASSERT_TRUE(Pump([&] {
        const auto got = Received(i);
        return std::find(got.begin(), got.end(), expected) != got.end();
      })) << body << " at session " << i;
    }
  }
  // Every packet reached exactly the sessions of its case, once.
  EXPECT_EQ(std::vector<std::string>({"3->0 case 2", "2->1 case 3"}),
            Received(0));
  EXPECT_EQ(std::vector<std::string>(
                {"1->2 case 0", "1->2 case 1", "3->0 case 2"}),
            Received(1));
  EXPECT_TRUE(Received(2).empty());

  // A node that left is nobody's address any more.
  sessions_[1]->RemoveListener(&listeners_[1]);
  sessions_[1]->DisConnect();
  ASSERT_NE("", Until("\"ev\": \"closed\""));
  const std::string packet =
      room_pdu::SerializeEnvelope(room_pdu::OFFER_REQ, 0, 0, 2, "late");
  ASSERT_EQ(0,
            sessions_[0]->Send(packet.data(), static_cast<int>(packet.size())));
  const std::string relayed = Until("\"ev\": \"relayed\"");
  EXPECT_NE(std::string::npos, relayed.find("\"to\": []")) << relayed;
}

// --- Two sessions in two processes ------------------------------------------

// One participant's process.
struct Peer {
  explicit Peer(const std::string& name) : user(name) {}
  std::string user;
  int node = 0;
  FixtureProcess process;
  std::string log_path;
  std::vector<std::string> lines;
  bool ice = false;
  std::string video;
  std::string tone;

  // Reads what the process said; false on a "fail" line.
  bool Poll() {
    std::string line;
    bool ok = true;
    while (process.ReadLine(&line, 0)) {
      lines.push_back(line);
      if (line == "ice")
        ice = true;
      else if (line.compare(0, 6, "video ") == 0)
        video = line.substr(6);
      else if (line.compare(0, 5, "tone ") == 0)
        tone = line.substr(5);
      else if (line.compare(0, 5, "fail ") == 0)
        ok = false;
    }
    return ok;
  }
  // Waits for the line |expected|.
  bool Expect(const std::string& expected, int limit_ms) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(limit_ms);
    std::string line;
    while (process.ReadLine(&line, std::max<int>(
                                       0, static_cast<int>(
                                              std::chrono::duration_cast<
                                                  std::chrono::milliseconds>(
                                                  end - std::chrono::
                                                            steady_clock::now())
                                                  .count())))) {
      lines.push_back(line);
      if (line == expected)
        return true;
      if (line == "ice")
        ice = true;
    }
    return false;
  }
  // The process's stderr, its last 6000 bytes when |tail|.
  std::string Log(bool tail = true) const {
    std::ifstream in(log_path);
    std::string text((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
    return tail && text.size() > 6000 ? text.substr(text.size() - 6000) : text;
  }
};

class P2PRelayFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure()) {
      for (Peer* p : {&a_, &b_}) {
        if (p->log_path.empty())
          continue;
        for (const std::string& l : p->lines)
          printf("%s said: %s\n", p->user.c_str(), l.c_str());
        printf("--- %s's log (tail)\n%s\n", p->user.c_str(), p->Log().c_str());
      }
      if (!outside_log_.empty()) {
        for (const std::string& l : outside_said_)
          printf("aiortc said: %s\n", l.c_str());
        std::ifstream in(outside_log_);
        const std::string log((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        printf("--- aiortc's log (tail)\n%s\n",
               (log.size() > 6000 ? log.substr(log.size() - 6000) : log)
                   .c_str());
      }
      for (const std::string& e : server_.events())
        printf("server: %.200s\n", e.c_str());
    }
    a_.process.Stop();
    b_.process.Stop();
  }

  // Starts |p|'s process and waits until the server gave it its node.
  void StartPeer(Peer* p,
                 const std::string& peer,
                 int tone,
                 int peer_tone,
                 const std::vector<std::string>& extra) {
    p->log_path = folder_.Path(p->user + ".log");
    // The SDK's log in it: what the peer did is there for a failure.
    setenv("NYX_PEER_LOG", "1", 1);
    std::vector<std::string> argv = {
        PeerProgram(),       std::to_string(server_.port()), p->user, peer,
        std::to_string(tone), std::to_string(peer_tone)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ASSERT_TRUE(p->process.Start(argv, p->log_path));
    const std::string open = server_.Next("\"ev\": \"open_req\"", testing::kRelayStartMs);
    ASSERT_NE("", open) << p->user << " never opened";
    p->node = static_cast<int>(JsonInt(open, "node"));
    ASSERT_TRUE(p->Expect("connected", testing::kRelayStartMs)) << p->user;
  }

  rtc::TempFolder folder_;
  RelayServer server_;
  Peer a_{std::string("ua")};
  Peer b_{std::string("ub")};
  // An outside peer's lines and where its stderr goes, shown on a failure.
  std::vector<std::string> outside_said_;
  std::string outside_log_;
  // Announcements to answer: (connection number, request id).
  std::vector<std::pair<int, int>> pending_reps_;
};

class P2PSessionRelayTest : public P2PRelayFixture,
                            public ::testing::WithParamInterface<bool> {};

using P2PAiortcRelayTest = P2PRelayFixture;

TEST_P(P2PSessionRelayTest, ExchangeCameraAndToneBothWays) {
  const bool relay_only = GetParam();
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath(PeerProgram()),
                   "test_peers/p2p_session_peer (build it with the tests)");
  ASSERT_TRUE(folder_.ok());
  cricket::testing::TurnServerLauncher turn;
  const std::string turn_log = folder_.Path("turn.log");
  std::vector<std::string> b_turn;
  if (relay_only) {
    NYX_REQUIRE_TOOL(cricket::testing::TurnServerLauncher::Available(),
                     "coturn");
    cricket::testing::TurnServerLauncher::Options options;
    options.extra_args = {"--verbose", "--log-file", turn_log};
    ASSERT_TRUE(turn.Start(options)) << turn.Log();
    b_turn = {"turn:" + turn.udp_address().ToString() + "?transport=udp",
              options.username, options.password};
  }
  ASSERT_TRUE(server_.Start());

  // The room's part that this server leaves to the test: the list of users,
  // and the results of the announcements.
  std::vector<std::string> faults;
  server_.on_event = [&](const std::string& e) {
    if (e.find("\"ev\": \"record\"") == std::string::npos ||
        JsonInt(e, "type") != room_pdu::PUB_ROOM_RESOURCE_MSG)
      return;
    room_pdu::PubRoomResourceMsg msg;
    if (!msg.ParsePartialFromString(Unhex(JsonText(e, "body_hex")))) {
      faults.push_back("unreadable announcement " + e);
      return;
    }
    pending_reps_.push_back({static_cast<int>(JsonInt(e, "n")), msg.id()});
  };

  ASSERT_NO_FATAL_FAILURE(StartPeer(&a_, "ub", 1000, 1500, {}));
  ASSERT_NO_FATAL_FAILURE(StartPeer(&b_, "ua", 1500, 1000, b_turn));
  ASSERT_NE(a_.node, b_.node);
  ASSERT_TRUE(a_.process.Write("start " + std::to_string(a_.node) + " " +
                               std::to_string(b_.node)));
  ASSERT_TRUE(b_.process.Write("start " + std::to_string(b_.node) + " " +
                               std::to_string(a_.node)));
  ASSERT_TRUE(a_.Expect("started", testing::kRelayStartMs));
  ASSERT_TRUE(b_.Expect("started", testing::kRelayStartMs));

  const room_pdu::UserInfoMsg users =
      testing::UserList({{a_.user, a_.node}, {b_.user, b_.node}});
  // B first: a relay-only B filters its candidates before A's offer comes.
  ASSERT_TRUE(server_.Send(b_.node, room_pdu::USER_INFO_MSG, users));
  if (relay_only) {
    ASSERT_TRUE(b_.Expect("relay-only", testing::kRelayStartMs));
  }
  ASSERT_TRUE(server_.Send(a_.node, room_pdu::USER_INFO_MSG, users));
  ASSERT_TRUE(a_.process.Write("publish"));
  ASSERT_TRUE(b_.process.Write("publish"));

  const auto end =
      std::chrono::steady_clock::now() +
      std::chrono::milliseconds(rtc::testing::SlowdownScaled(kMediaMs));
  bool ok = true;
  while (ok && std::chrono::steady_clock::now() < end &&
         (a_.video.empty() || b_.video.empty() || a_.tone.empty() ||
          b_.tone.empty())) {
    server_.Next("\"ev\": \"none\"", 20);
    // A reply sent reads the server's next events, which may add requests.
    std::vector<std::pair<int, int>> reps;
    reps.swap(pending_reps_);
    for (const auto& rep : reps) {
      room_pdu::PubRoomResourceMsgRep reply;
      reply.set_id(rep.second);
      reply.set_result(0);
      const int node = rep.first == 0 ? a_.node : b_.node;
      ASSERT_TRUE(
          server_.Send(node, room_pdu::PUB_ROOM_RESOURCE_MSG_REP, reply));
    }
    ok = a_.Poll() && b_.Poll();
  }
  EXPECT_TRUE(ok) << "a peer failed";
  for (const std::string& f : faults)
    ADD_FAILURE() << f;
  for (Peer* p : {&a_, &b_}) {
    EXPECT_TRUE(p->ice) << p->user << ": no ICE";
    ASSERT_FALSE(p->video.empty()) << p->user << " saw no frames";
    int w = 0, h = 0, luma = 0;
    ASSERT_EQ(3, sscanf(p->video.c_str(), "%d %d %d", &w, &h, &luma));
    EXPECT_EQ(320, w) << p->user;
    EXPECT_EQ(240, h) << p->user;
    // The bars: black to near white in one frame.
    EXPECT_GT(luma, 100) << p->user;
    EXPECT_FALSE(p->tone.empty()) << p->user << " heard no tone of the peer";
  }

  // The negotiation went through the relay, each packet from its sender's
  // node to the other's: the smaller user id offered.
  const auto offers = OfType(server_.events(), "relayed", room_pdu::OFFER_REQ);
  ASSERT_FALSE(offers.empty());
  for (const std::string& o : offers) {
    EXPECT_EQ(a_.node, JsonInt(o, "src")) << o;
    EXPECT_NE(std::string::npos,
              o.find("\"to\": [" + std::to_string(b_.node) + "]"))
        << o;
  }
  EXPECT_FALSE(
      OfType(server_.events(), "relayed", room_pdu::OFFER_REP).empty());
  int b_candidates = 0;
  for (const std::string& c :
       OfType(server_.events(), "record", room_pdu::CANDIDATE_MSG)) {
    room_pdu::CandidateMsg msg;
    ASSERT_TRUE(msg.ParsePartialFromString(Unhex(JsonText(c, "body_hex"))));
    if (JsonInt(c, "n") != 1)
      continue;
    ++b_candidates;
    if (relay_only) {
      EXPECT_NE(std::string::npos, msg.candidate().find(" typ relay"))
          << msg.candidate();
    }
  }
  EXPECT_GT(b_candidates, 0);

  for (Peer* p : {&a_, &b_}) {
    ASSERT_TRUE(p->process.Write("quit"));
    EXPECT_TRUE(p->Expect("bye", testing::kRelayStartMs))
        << p->user << " did not end";
    // To the end of its output: a sanitizer's findings are in its log.
    std::string rest;
    while (p->process.ReadLine(&rest, testing::kRelayStartMs))
      p->lines.push_back(rest);
    const std::string log = p->Log(false);
    EXPECT_EQ(std::string::npos, log.find("ThreadSanitizer")) << log;
    EXPECT_EQ(std::string::npos, log.find("AddressSanitizer")) << log;
  }
  if (relay_only) {
    // Its log is complete once it has ended.
    turn.Stop();
    std::ifstream in(turn_log);
    const std::string log((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, log.find("ALLOCATE processed, success"))
        << log;
  }
}

// Our session against aiortc playing the peer-to-peer protocol through the
// relay: our end (the smaller user id) offers, aiortc answers with
// OFFER_REP, both get connected and announce their camera and microphone;
// each subscribes to both of the other's, the grants carrying the new
// descriptions both ways. Our renderer gets aiortc's moving bars and our
// speaker its tone; aiortc records what it receives of ours, which ffprobe
// reads. aiortc stops a receiver's decoder for good on any RTCP BYE, so its
// video recording also shows that our camera's source never said goodbye
// while it went on through the renegotiations.
TEST_F(P2PAiortcRelayTest, ExchangesSubscriptionsAudioAndVideoWithAiortc) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath(PeerProgram()),
                   "test_peers/p2p_session_peer (build it with the tests)");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::HasPythonModules({"aiortc"}),
                   "aiortc");
  ASSERT_TRUE(folder_.ok());
  ASSERT_TRUE(server_.Start());
  ASSERT_NO_FATAL_FAILURE(StartPeer(&a_, "ub", 1000, 660, {}));
  FixtureProcess aiortc;
  outside_log_ = folder_.Path("aiortc.log");
  ASSERT_TRUE(aiortc.Start({"/usr/bin/python3",
                            testing::SourceRoot() +
                                "/tests/fixtures/aiortc_p2p_peer.py",
                            std::to_string(server_.port()), ROOM_PDU_PROTO_DIR,
                            "media", folder_.Path("")},
                           outside_log_));
  const std::string open =
      server_.Next("\"ev\": \"open_req\"", testing::kRelayStartMs);
  ASSERT_NE("", open);
  b_.node = static_cast<int>(JsonInt(open, "node"));
  std::vector<std::string>& said = outside_said_;
  auto Said = [&](const std::string& expected, int limit_ms) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(limit_ms);
    std::string line;
    while (std::chrono::steady_clock::now() < end) {
      // The server's events are read all along: a full pipe would stop it.
      server_.Next("\"ev\": \"none\"", 0);
      if (!aiortc.ReadLine(&line, 20)) {
        a_.Poll();
        continue;
      }
      said.push_back(line);
      if (line == expected)
        return true;
    }
    return false;
  };
  ASSERT_TRUE(Said("node " + std::to_string(b_.node), testing::kRelayStartMs));
  ASSERT_TRUE(aiortc.Write("peer " + std::to_string(a_.node)));
  ASSERT_TRUE(a_.process.Write("start " + std::to_string(a_.node) + " " +
                               std::to_string(b_.node)));
  ASSERT_TRUE(a_.Expect("started", testing::kRelayStartMs));

  const room_pdu::UserInfoMsg users =
      testing::UserList({{"ua", a_.node}, {"ub", b_.node}});
  ASSERT_TRUE(server_.Send(a_.node, room_pdu::USER_INFO_MSG, users));
  ASSERT_TRUE(a_.process.Write("publish"));
  EXPECT_TRUE(Said("offer", testing::kRelayStartMs)) << "no OFFER_REQ answered";
  EXPECT_TRUE(Said("ice completed", rtc::testing::SlowdownScaled(kMediaMs)))
      << "aiortc's ICE";
  const auto end =
      std::chrono::steady_clock::now() +
      std::chrono::milliseconds(rtc::testing::SlowdownScaled(kMediaMs));
  while (!a_.ice && std::chrono::steady_clock::now() < end && a_.Poll())
    server_.Next("\"ev\": \"none\"", 10);
  EXPECT_TRUE(a_.ice) << "our ICE";
  // Both ways: aiortc's media at our renderer and speaker, ours at its
  // recorder.
  bool tracks = false;
  while (std::chrono::steady_clock::now() < end &&
         (a_.tone.empty() || a_.video.empty() || !tracks)) {
    std::string line;
    server_.Next("\"ev\": \"none\"", 0);
    if (aiortc.ReadLine(&line, 20)) {
      said.push_back(line);
      tracks = tracks || line == "recording";
    }
    if (!a_.Poll())
      break;
  }
  EXPECT_FALSE(a_.tone.empty()) << "aiortc's tone at our speaker";
  EXPECT_TRUE(tracks) << "aiortc got no track of ours";
  EXPECT_FALSE(a_.video.empty()) << "aiortc's bars at our renderer";
  if (!a_.video.empty()) {
    int w = 0, h = 0, luma = 0;
    ASSERT_EQ(3, sscanf(a_.video.c_str(), "%d %d %d", &w, &h, &luma));
    EXPECT_EQ(320, w);
    EXPECT_EQ(240, h);
    // Eight grey bars from black to 224 in each frame.
    EXPECT_GT(luma, 150) << a_.video;
  }
  // Both of aiortc's media granted to us, both of ours to aiortc.
  const auto granted = [&] {
    return std::count_if(said.begin(), said.end(), [](const std::string& l) {
      return l == "granted aio-mic" || l == "granted aio-cam";
    });
  };
  const auto subscribed = [&] {
    return std::count_if(said.begin(), said.end(), [](const std::string& l) {
      return l.compare(0, 11, "subscribed ") == 0;
    });
  };
  // Two seconds of ours in aiortc's recordings, and the subscriptions still
  // under way (our end's work) allowed to finish.
  const auto recorded = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(2000);
  const auto settled =
      std::chrono::steady_clock::now() +
      std::chrono::milliseconds(rtc::testing::SlowdownScaled(testing::kRelayStartMs));
  while (std::chrono::steady_clock::now() < recorded ||
         ((granted() < 2 || subscribed() < 2) &&
          std::chrono::steady_clock::now() < settled)) {
    std::string line;
    server_.Next("\"ev\": \"none\"", 0);
    if (aiortc.ReadLine(&line, 20))
      said.push_back(line);
    a_.Poll();
  }
  EXPECT_EQ(2, granted());
  EXPECT_EQ(2, subscribed());
  EXPECT_EQ(std::string::npos,
            std::string(::testing::PrintToString(said)).find("error"))
      << ::testing::PrintToString(said);
  EXPECT_EQ(std::string::npos,
            std::string(::testing::PrintToString(said)).find("ignored"))
      << ::testing::PrintToString(said);
  // The offer and the answer went through the relay, each to the other's
  // node.
  const auto offers = OfType(server_.events(), "relayed", room_pdu::OFFER_REQ);
  ASSERT_FALSE(offers.empty());
  EXPECT_NE(std::string::npos,
            offers[0].find("\"to\": [" + std::to_string(b_.node) + "]"))
      << offers[0];
  const auto answers =
      OfType(server_.events(), "relayed", room_pdu::OFFER_REP);
  ASSERT_FALSE(answers.empty());
  EXPECT_NE(std::string::npos,
            answers[0].find("\"to\": [" + std::to_string(a_.node) + "]"))
      << answers[0];
  ASSERT_TRUE(aiortc.Write("close"));
  EXPECT_TRUE(Said("closed", testing::kRelayStartMs));
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffprobe"), "ffprobe");
  struct Recording {
    const char* file;
    const char* streams;
    const char* codec;
  };
  // What aiortc's recorder writes into MP4: H.264 and AAC.
  for (const Recording& r : {Recording{"recording-audio.mp4", "a:0", "aac"},
                             Recording{"recording-video.mp4", "v:0", "h264"}}) {
    const std::string probe = webrtc::testing::RunTool(
        std::string("ffprobe -v error -select_streams ") + r.streams +
        " -show_entries stream=codec_name,width,height:format=duration "
        "-of default=noprint_wrappers=1 " + folder_.Path(r.file));
    EXPECT_NE(std::string::npos,
              probe.find(std::string("codec_name=") + r.codec))
        << r.file << ": " << probe;
    if (std::string(r.streams) == "v:0") {
      EXPECT_NE(std::string::npos, probe.find("width=320")) << probe;
      EXPECT_NE(std::string::npos, probe.find("height=240")) << probe;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_search(probe, m, std::regex("duration=([0-9.]+)")))
        << r.file << ": " << probe;
    EXPECT_GT(std::stod(m[1]), 1.5) << r.file;
  }
  ASSERT_TRUE(a_.process.Write("quit"));
  EXPECT_TRUE(a_.Expect("bye", testing::kRelayStartMs));
  // To the end of its output: a sanitizer's findings are in its log.
  std::string rest;
  while (a_.process.ReadLine(&rest, testing::kRelayStartMs))
    a_.lines.push_back(rest);
  const std::string log = a_.Log(false);
  EXPECT_EQ(std::string::npos, log.find("ThreadSanitizer")) << log;
  EXPECT_EQ(std::string::npos, log.find("AddressSanitizer")) << log;
}

INSTANTIATE_TEST_SUITE_P(Paths,
                         P2PSessionRelayTest,
                         ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "RelayOnlyThroughCoturn"
                                          : "HostCandidates";
                         });

}  // namespace
}  // namespace rtcimp
