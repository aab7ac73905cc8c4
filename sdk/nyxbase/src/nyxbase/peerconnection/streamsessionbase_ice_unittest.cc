// Remote candidates and the ICE connection state of a session against the
// fake peer connection, on the fake clock: which candidates reach the
// connection and when, the media server's address rewrites, host-name
// resolution, and the reactions to connected, failed and disconnected.

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/hostresolverpool.h"
#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/testing/gated_resolver.h"
#include "src/nyxbase/peerconnection/testing/negotiation_test_base.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "talk/app/webrtc/jsep.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::FakePeerConnection;
using testing::NegotiationTestBase;
using testing::StepOutcome;
using Ice = webrtc::PeerConnectionInterface;
using SDI = webrtc::SessionDescriptionInterface;

const char kUdpAt[] = "candidate:1 1 udp 2122260223 %s 5000 typ host";
const char kTcpAt[] =
    "candidate:2 1 tcp 1518280447 %s 5001 typ host tcptype passive";

std::string Line(const char* format, const std::string& host) {
  char text[160];
  snprintf(text, sizeof(text), format, host.c_str());
  return text;
}

// "udp" or "tcp" for each candidate the connection was given, in order.
std::string Protocols(const std::vector<FakePeerConnection::Candidate>& list) {
  std::string out;
  for (const auto& c : list) {
    if (!out.empty())
      out += ",";
    out += c.line.find(" tcp ") != std::string::npos ? "tcp" : "udp";
  }
  return out;
}

bool IsLoopbackLine(const std::string& line, int port) {
  const std::string p = " " + std::to_string(port) + " typ";
  return line.find(" 127.0.0.1" + p) != std::string::npos ||
         line.find(" ::1" + p) != std::string::npos;
}

class IceTest : public NegotiationTestBase {
 protected:
  void Params(const std::string& protocol) {
    OnSdk([&] {
      return session_->setParams("me", 7, "token", true, true, "active",
                                 kServerUfragText, kServerPwdText,
                                 kServerDigestText, protocol, "opus");
    });
  }
  void ServerAddr(const std::string& addr, bool udpBlocked) {
    OnSdk([&] { return session_->setRemoteICEaddr(addr, udpBlocked); });
  }
  void Candidate(const std::string& line) {
    OnSdk([&] { return session_->setRemoteICECandidate("audio", 0, line); });
  }
  // Waits (on the real clock: the lookup is the system's) until no host
  // name is being resolved.
  bool Resolved() {
    for (int i = 0; i < 5000; ++i) {
      if (OnSdk([&] { return session_->m_resolvingCandidates.empty(); }))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // The state arrives on the signalling thread and moves to the worker,
  // which may post a restart at once: two turns of the worker.
  void State(Ice::IceConnectionState state) {
    pc_->FireIceConnectionChange(state);
    rtcbase::testing::SdkThreadBarrier();
    rtcbase::testing::SdkThreadBarrier();
  }
  // The states reported to the room.
  std::vector<int32_t> States() {
    std::vector<int32_t> out;
    for (const std::string& line : sink_.calls())
      out.push_back(std::stoi(line.substr(line.rfind(' ') + 1)));
    return out;
  }
  size_t Restarts() {
    size_t n = 0;
    for (const auto& call : pc_->create_calls()) {
      for (const auto& c : call.mandatory)
        n += c.key == "IceRestart" && c.value == "true";
    }
    return n;
  }
};

// --- Ordering
// --------------------------------------------------------------------

struct OrderCase {
  const char* preferred;
  bool udpBlocked;
  bool udpFirst;
  bool hostName;
  const char* atOnce;  // applied before the clock moves
  const char* later;   // applied once 100 ms passed
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.preferred << (c.udpBlocked ? " udp blocked" : "")
      << (c.udpFirst ? " udp first" : " tcp first")
      << (c.hostName ? " by name" : " by address");
}

class IceCandidateOrderTest : public IceTest,
                              public ::testing::WithParamInterface<OrderCase> {
};

TEST_P(IceCandidateOrderTest, AcceptedProtocolFirstOthersWaitOrDrop) {
  const OrderCase& c = GetParam();
  Params(c.preferred);
  ServerAddr("10.9.8.7", c.udpBlocked);
  const std::string host = c.hostName ? "localhost" : "127.0.0.1";
  const std::string udp = Line(kUdpAt, host);
  const std::string tcp = Line(kTcpAt, host);
  for (const std::string& line : c.udpFirst
                                     ? std::vector<std::string>{udp, tcp}
                                     : std::vector<std::string>{tcp, udp}) {
    Candidate(line);
    ASSERT_TRUE(Resolved());
  }
  EXPECT_EQ(c.atOnce, Protocols(pc_->candidates()));
  Tick(100);
  EXPECT_EQ(c.later, Protocols(pc_->candidates()));
  Tick(1000);
  EXPECT_EQ(c.later, Protocols(pc_->candidates()));
  for (const auto& applied : pc_->candidates())
    EXPECT_TRUE(IsLoopbackLine(applied.line, 5000) ||
                IsLoopbackLine(applied.line, 5001))
        << applied.line;
}

std::vector<OrderCase> OrderCases() {
  std::vector<OrderCase> cases;
  for (bool hostName : {false, true}) {
    // UDP accepted: it goes first; TCP after it at once, or 100 ms later
    // when it came first.
    cases.push_back({"UDP", false, true, hostName, "udp,tcp", "udp,tcp"});
    cases.push_back({"udp", false, false, hostName, "udp", "udp,tcp"});
    // TCP accepted (preferred, or UDP blocked): UDP candidates are dropped.
    for (const char* preferred : {"udp", "tcp", "TCP"}) {
      const bool blocked = std::string(preferred) != "tcp";
      for (bool udpFirst : {true, false})
        cases.push_back({preferred, blocked, udpFirst, hostName, "tcp", "tcp"});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ProtocolBlockedArrivalForm,
                         IceCandidateOrderTest,
                         ::testing::ValuesIn(OrderCases()),
                         [](const ::testing::TestParamInfo<OrderCase>& info) {
                           const OrderCase& c = info.param;
                           return std::string(c.preferred) +
                                  (c.udpBlocked ? "Blocked" : "Open") +
                                  (c.udpFirst ? "UdpFirst" : "TcpFirst") +
                                  (c.hostName ? "Name" : "Address") +
                                  std::to_string(info.index);
                         });

TEST_F(IceTest, OtherProtocolAloneIsAppliedAfter100Ms) {
  Params("udp");
  Candidate(Line(kTcpAt, "127.0.0.1"));
  Tick(99);
  EXPECT_TRUE(pc_->candidates().empty());
  Tick(1);
  EXPECT_EQ("tcp", Protocols(pc_->candidates()));
}

// A resolved candidate of the other protocol waits for one of the accepted
// protocol in steps of 100 ms, but not past the connection's success.
TEST_F(IceTest, ResolvedOtherProtocolWaitsUntilConnected) {
  Params("udp");
  Candidate(Line(kTcpAt, "localhost"));
  ASSERT_TRUE(Resolved());
  Tick(500);
  EXPECT_TRUE(pc_->candidates().empty());
  State(Ice::kIceConnectionConnected);
  Tick(100);
  // A candidate of the accepted protocol would have let it through.
  Candidate(Line(kUdpAt, "127.0.0.1"));
  Tick(1000);
  EXPECT_EQ("udp", Protocols(pc_->candidates()));
}

TEST_F(IceTest, ResolvedOtherProtocolIsDroppedOnceClosed) {
  Params("udp");
  Candidate(Line(kTcpAt, "localhost"));
  ASSERT_TRUE(Resolved());
  State(Ice::kIceConnectionClosed);
  Tick(100);
  // A candidate of the accepted protocol would have let it through.
  Candidate(Line(kUdpAt, "127.0.0.1"));
  Tick(1000);
  EXPECT_EQ("udp", Protocols(pc_->candidates()));
}

// A candidate the connection refuses stays cached and is tried again when
// the checks start.
TEST_F(IceTest, RefusedCandidateIsTriedAgainAtChecking) {
  Params("udp");
  pc_->set_accept_candidates(false);
  rtc::LogCapture log(rtc::LS_WARNING);
  Candidate(Line(kUdpAt, "127.0.0.1"));
  EXPECT_EQ(1u, log.Count("Failed to apply the received candidate"));
  pc_->set_accept_candidates(true);
  pc_->FireIceConnectionChange(Ice::kIceConnectionChecking);
  rtcbase::testing::SdkThreadBarrier();
  EXPECT_EQ("udp,udp", Protocols(pc_->candidates()));
  EXPECT_EQ(1u, log.Count("Failed to apply the received candidate"));
}

TEST_F(IceTest, UnreadableCandidateIsDroppedWithAWarning) {
  Params("udp");
  rtc::LogCapture log(rtc::LS_WARNING);
  Candidate("candidate:nonsense");
  Tick(200);
  EXPECT_TRUE(pc_->candidates().empty());
  EXPECT_EQ(1u, log.Count("Can't parse received candidate message."));
}

// --- Host names
// ----------------------------------------------------------------

TEST_F(IceTest, HostNamesAreResolvedBeforeTheyAreApplied) {
  Params("udp");
  rtc::LogCapture log(rtc::LS_INFO);
  Candidate(Line(kUdpAt, "localhost"));
  ASSERT_TRUE(Resolved());
  ASSERT_EQ(1u, pc_->candidates().size());
  EXPECT_TRUE(IsLoopbackLine(pc_->candidates()[0].line, 5000))
      << pc_->candidates()[0].line;
  EXPECT_EQ(1u, log.Count("DNS received candidate message."));

  // A name that cannot exist: one error, nothing applied, nothing kept.
  Candidate(Line(kUdpAt, "nyx-session-test.invalid"));
  ASSERT_TRUE(Resolved());
  Tick(1000);
  EXPECT_EQ(1u, pc_->candidates().size());
  EXPECT_EQ(1u, log.Count("DNS Parse error, num = "));
}

// Names from a peer are looked up on the process's shared pool: a bounded
// number at once, and a name given twice (two candidates of one host) once.
TEST_F(IceTest, HostNamesAreLookedUpFewAtATimeEachNameOnce) {
  Params("udp");
  testing::GatedResolver gate;
  const int kNames = HostResolverPool::kThreads + 3;
  for (int i = 0; i < kNames; ++i) {
    const std::string host = "peer" + std::to_string(i) + ".bounded.test";
    for (int port : {7000 + i, 7100 + i}) {
      Candidate("candidate:1 1 udp 2122260223 " + host + " " +
                std::to_string(port) + " typ host");
    }
  }
  ASSERT_TRUE(gate.WaitHeld(static_cast<int>(HostResolverPool::kThreads)));
  gate.Open();
  ASSERT_TRUE(Resolved());
  EXPECT_EQ(static_cast<int>(HostResolverPool::kThreads), gate.most_at_once());
  for (int i = 0; i < kNames; ++i) {
    EXPECT_EQ(1, gate.lookups("peer" + std::to_string(i) + ".bounded.test"))
        << i;
  }
  EXPECT_EQ(static_cast<size_t>(2 * kNames), pc_->candidates().size());
}

// --- The media server's address ---------------------------------------------

struct RewriteCase {
  const char* name;
  const char* candidateHost;
  const char* optionHost;
  int32_t optionPort;
  const char* expectedHost;  // "loopback": 127.0.0.1 or ::1
  int expectedPort;
};

class IceRewriteTest : public IceTest,
                       public ::testing::WithParamInterface<RewriteCase> {
 protected:
  void TearDown() override {
    std::string none;
    int32_t zero = 0;
    setEngineOption(vexo::nyx::eo_media_server_address, &none);
    setEngineOption(vexo::nyx::eo_media_server_port, &zero);
    IceTest::TearDown();
  }
};

TEST_P(IceRewriteTest, ServerCandidatesTakeTheConfiguredHostAndPort) {
  const RewriteCase& c = GetParam();
  std::string host = c.optionHost;
  int32_t port = c.optionPort;
  ASSERT_EQ(0, setEngineOption(vexo::nyx::eo_media_server_address, &host));
  ASSERT_EQ(0, setEngineOption(vexo::nyx::eo_media_server_port, &port));
  Params("udp");
  ServerAddr("127.0.0.1", false);
  Candidate(Line(kUdpAt, c.candidateHost));
  ASSERT_TRUE(Resolved());
  ASSERT_EQ(1u, pc_->candidates().size()) << c.name;
  const std::string applied = pc_->candidates()[0].line;
  if (std::string(c.expectedHost) == "loopback") {
    EXPECT_TRUE(IsLoopbackLine(applied, c.expectedPort)) << applied;
  } else {
    EXPECT_NE(std::string::npos,
              applied.find(std::string(" ") + c.expectedHost + " " +
                           std::to_string(c.expectedPort) + " typ"))
        << applied;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options25And26,
    IceRewriteTest,
    ::testing::Values(
        RewriteCase{"unchanged", "127.0.0.1", "", 0, "127.0.0.1", 5000},
        RewriteCase{"port", "127.0.0.1", "", 6000, "127.0.0.1", 6000},
        RewriteCase{"host name", "127.0.0.1", "localhost", 0, "loopback", 5000},
        RewriteCase{"host name and port", "127.0.0.1", "localhost", 6000,
                    "loopback", 6000},
        RewriteCase{"host address", "127.0.0.1", "127.0.0.2", 0, "127.0.0.2",
                    5000},
        RewriteCase{"not the server's", "10.0.0.5", "localhost", 6000,
                    "10.0.0.5", 5000}));

TEST_F(IceTest, LastCandidateIsSentAgainOnceAfterARefresh) {
  Params("udp");
  ServerAddr("10.1.1.1", false);
  Candidate(Line(kUdpAt, "127.0.0.1"));
  ASSERT_EQ(1u, pc_->candidates().size());
  // Without a refresh a new address sends nothing again.
  ServerAddr("10.1.1.2", false);
  EXPECT_EQ(1u, pc_->candidates().size());

  OnSdk([&] { return session_->refreshNetwork(); });
  rtcbase::testing::SdkThreadBarrier();
  EXPECT_EQ(1, pc_->transport_disconnects());
  EXPECT_EQ(1u, Restarts());
  ServerAddr("10.1.1.2", false);
  EXPECT_EQ(2u, pc_->candidates().size());
  EXPECT_EQ(pc_->candidates()[0].line, pc_->candidates()[1].line);
  ServerAddr("10.1.1.2", false);
  EXPECT_EQ(2u, pc_->candidates().size());
}

// --- Connection state
// ----------------------------------------------------------

class IceStateTest : public IceTest {
 protected:
  void SetUp() override {
    IceTest::SetUp();
    Params("udp");
    OnSdk([&] {
      session_->SetLocalSdp(SDI::kOffer, false);
      return session_->SetRemoteSdp(SDI::kAnswer,
                                    SDPUtils::getLoopbackSdp(true));
    });
  }
  int Queue(const MediaId& id) {
    return OnSdk([&] {
      return session_->m_taskManager->AsyncDoTask(
          CreateMediaTask(id, MediaOptType_Pub,
                          StreamSessionBase::kMediaTaskTimeoutMs),
          false, false);
    });
  }
  std::vector<std::string> Failed() { return session_->failed(); }
};

TEST_F(IceStateTest, RepeatedStateIsReportedOnce) {
  State(Ice::kIceConnectionChecking);
  State(Ice::kIceConnectionChecking);
  State(Ice::kIceConnectionConnected);
  State(Ice::kIceConnectionCompleted);
  State(Ice::kIceConnectionCompleted);
  State(Ice::kIceConnectionClosed);
  EXPECT_EQ((std::vector<int32_t>{1, 2, 2, 5}), States());
  EXPECT_EQ(StreamSession::kStateClosed,
            OnSdk([&] { return session_->getState(); }));
}

TEST_F(IceStateTest, CheckingAppliesTheCachedCandidatesAgain) {
  Candidate(Line(kUdpAt, "127.0.0.1"));
  Candidate(Line(kTcpAt, "127.0.0.1"));
  ASSERT_EQ("udp,tcp", Protocols(pc_->candidates()));
  State(Ice::kIceConnectionChecking);
  EXPECT_EQ("udp,tcp,udp,tcp", Protocols(pc_->candidates()));
  EXPECT_TRUE(OnSdk([&] { return session_->m_candidateCache.empty(); }));
}

// Failed outside a refresh: an ICE restart (new local ufrag, the server's
// password kept), then "disconnected" to the room; again after every
// further failure.
TEST_F(IceStateTest, FailureRestartsIceAndReportsDisconnected) {
  State(Ice::kIceConnectionChecking);
  State(Ice::kIceConnectionConnected);
  State(Ice::kIceConnectionFailed);
  EXPECT_EQ(1u, Restarts());
  EXPECT_EQ((std::vector<int32_t>{1, 2, 4}), States());
  const std::string local = pc_->local_sdp();
  EXPECT_NE(std::string::npos,
            local.find("a=ice-ufrag:" + FakePeerConnection::DefaultIceUfrag(1)))
      << SDPUtils::maskSecrets(local);
  EXPECT_NE(std::string::npos,
            local.find(std::string("a=ice-pwd:") + kServerPwdText));
  EXPECT_EQ(FakePeerConnection::DefaultIceUfrag(1),
            OnSdk([&] { return session_->m_iceUfrag; }));
  // The answer is taken again, with the server's ufrag.
  EXPECT_NE(
      std::string::npos,
      pc_->remote_sdp().find(std::string("a=ice-ufrag:") + kServerUfragText));

  State(Ice::kIceConnectionChecking);
  State(Ice::kIceConnectionDisconnected);
  EXPECT_EQ(2u, Restarts());
  EXPECT_EQ((std::vector<int32_t>{1, 2, 4, 1, 4}), States());
}

TEST_F(IceStateTest, RepeatedFailureRestartsAndReportsOnce) {
  State(Ice::kIceConnectionConnected);
  State(Ice::kIceConnectionFailed);
  State(Ice::kIceConnectionFailed);
  EXPECT_EQ(1u, Restarts());
  EXPECT_EQ((std::vector<int32_t>{2, 4}), States());
}

// The queue waits while ICE checks, and starts once it is up: on
// "connected", or on a "completed" with no "connected" before it (a
// transport may report only that). A "completed" after a "connected"
// changes nothing.
TEST_F(IceStateTest, TasksRunOnceIceIsUp) {
  ASSERT_EQ(0, Queue(MediaId("me", "cam1", MediaId::kVideo)));
  State(Ice::kIceConnectionChecking);
  Tick(1000);
  EXPECT_TRUE(session_->steps().empty());
  State(Ice::kIceConnectionCompleted);
  Tick(100);
  EXPECT_EQ((std::vector<std::string>{"PublishMedia_S me cam1 2 mask=0"}),
            session_->steps());
  State(Ice::kIceConnectionConnected);
  State(Ice::kIceConnectionCompleted);
  Tick(100);
  EXPECT_EQ(1u, session_->steps().size());
}

TEST_F(IceStateTest, FailureWhileRefreshingIsReportedWithoutARestart) {
  State(Ice::kIceConnectionConnected);
  OnSdk([&] { return session_->refreshNetwork(); });
  rtcbase::testing::SdkThreadBarrier();
  ASSERT_EQ(1u, Restarts());
  State(Ice::kIceConnectionFailed);
  EXPECT_EQ(1u, Restarts());
  EXPECT_EQ((std::vector<int32_t>{2, 3}), States());
  // Connected again ends the refresh: the next failure restarts.
  State(Ice::kIceConnectionConnected);
  State(Ice::kIceConnectionFailed);
  EXPECT_EQ(2u, Restarts());
}

TEST_F(IceStateTest, RestartWithoutConnectionOrOfferFails) {
  pc_->Script(FakePeerConnection::kCreateOffer, StepOutcome::Fail("no"));
  EXPECT_EQ(1001, OnSdk([&] { return session_->RestartICEConnection(); }));
  OnSdk([&] { session_->m_peerConnection = nullptr; });
  EXPECT_EQ(-1, OnSdk([&] { return session_->RestartICEConnection(); }));
  EXPECT_EQ(-1, OnSdk([&] { return session_->RefreshNetworkInternal(); }));
  EXPECT_TRUE(OnSdk([&] { return session_->m_networkRefreshing; }));
}

// The queue runs only while connected; 7000 ms after a failure that did
// not recover, every task still queued fails, in queue order.
TEST_F(IceStateTest, QueuedTasksFailWith1014SevenSecondsAfterAFailure) {
  State(Ice::kIceConnectionConnected);
  State(Ice::kIceConnectionFailed);
  ASSERT_EQ(0, Queue(MediaId("me", "cam1", MediaId::kVideo)));
  ASSERT_EQ(0, Queue(MediaId("me", "cam2", MediaId::kVideo)));
  Tick(6999);
  EXPECT_TRUE(Failed().empty());
  Tick(1);
  EXPECT_EQ((std::vector<std::string>{"cam1", "cam2"}), Failed());
  Tick(10000);
  EXPECT_EQ(2u, Failed().size());
}

// The old connection's state does not carry over a reconnection: the
// reconnection's time-out fails what is still queued.
TEST_F(IceStateTest, QueuedTasksFailSevenSecondsAfterAReconnection) {
  State(Ice::kIceConnectionConnected);
  testing::RecordingConnectionSink sink;
  // The scripted factory makes no second connection: the time-out is set
  // before that.
  OnSdk([&] { return session_->reconnect(&sink, false); });
  ASSERT_EQ(0, Queue(MediaId("me", "cam1", MediaId::kVideo)));
  Tick(6999);
  EXPECT_TRUE(Failed().empty());
  Tick(1);
  // The reconnection's own recovery of the publications first.
  EXPECT_EQ((std::vector<std::string>{"", "cam1"}), Failed());
}

TEST_F(IceStateTest, TimeOutDoesNothingOnceConnectedAgain) {
  State(Ice::kIceConnectionConnected);
  State(Ice::kIceConnectionDisconnected);
  ASSERT_EQ(0, Queue(MediaId("me", "cam1", MediaId::kVideo)));
  Tick(3000);
  State(Ice::kIceConnectionConnected);
  Tick(5000);
  EXPECT_TRUE(Failed().empty());
}

// ICE states arrive on the connection's signalling thread while tasks are
// queued on the worker; the session moves the states to the worker first.
TEST_F(IceStateTest, StatesFromTheSignallingThreadWhileTasksQueue) {
  std::atomic<bool> stop{false};
  std::thread queuer([&] {
    for (int i = 0; !stop.load() && i < 200; ++i)
      Queue(MediaId("me", "cam" + std::to_string(i % 3), MediaId::kVideo));
  });
  for (int i = 0; i < 50; ++i) {
    pc_->FireIceConnectionChange(i % 2 ? Ice::kIceConnectionDisconnected
                                       : Ice::kIceConnectionConnected);
  }
  stop = true;
  queuer.join();
  rtcbase::testing::SdkThreadBarrier();
  pc_->FireIceConnectionChange(Ice::kIceConnectionConnected);
  rtcbase::testing::SdkThreadBarrier();
  EXPECT_TRUE(OnSdk([&] { return session_->m_iceConnected; }));
  EXPECT_EQ(StreamSession::kStateConnected,
            OnSdk([&] { return session_->getState(); }));
}

}  // namespace
}  // namespace rtcimp
