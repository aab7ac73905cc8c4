// Our P2P transport channel against independent ICE agents on 127.0.0.1:
// aioice (tests/fixtures/aioice_peer.py) as the controlling and as the
// controlled agent, and relay-only pairs through coturn (two of our
// channels, and ours with a relay-only aioice). Each test starts its own
// peers, bounds its time and stops them.

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/ice/base/testing/agent_test.h"
#include "webrtc/ice/base/testing/turnserver_launcher.h"

namespace cricket {
namespace {

using testing::AgentTest;
using testing::kTimeoutMs;
using testing::OurAgent;
using testing::PythonPeersAvailable;
using testing::TurnServerLauncher;

const char kUfrag[] = "nyxU";
const char kPwd[] = "nyx-ice-password-0123456789";

// aioice checks, nominates or follows the nomination, and echoes what our
// channel sends over the pair both agents selected.
class AioiceRoleTest : public AgentTest,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(AioiceRoleTest, PairsNominatesAndCarriesADatagram) {
  NYX_REQUIRE_TOOL(PythonPeersAvailable(), "python3-aioice");
  const std::string aioice_role = GetParam();
  const bool we_control = aioice_role == "controlled";
  std::string ufrag, pwd;
  std::vector<Candidate> remote;
  ASSERT_NO_FATAL_FAILURE(
      StartAioice({"--role", aioice_role}, &ufrag, &pwd, &remote));

  rtc::LogCapture capture(rtc::LS_INFO);
  OurAgent ours;
  ours.Create(&factory_, we_control ? ICE_ROLE_CONTROLLING : ICE_ROLE_CONTROLLED,
              0x1234, kUfrag, kPwd);
  ASSERT_NO_FATAL_FAILURE(
      Exchange(&ours, kUfrag, kPwd, ufrag, pwd, remote));

  std::string key, value;
  ASSERT_TRUE(peer_.Read(&thread_, kTimeoutMs, &key, &value))
      << peer_.Errors();
  ASSERT_EQ("connected", key) << value << "\n" << peer_.Errors();
  ASSERT_TRUE(RunUntil([&] { return ours.connected(); }));
  EXPECT_TRUE(ours.channel->readable());
  const Connection* best = ours.channel->best_connection();
  EXPECT_EQ(remote[0].address(), best->remote_candidate().address());
  if (we_control) {
    // aioice's connect() ends only once it has a nominated pair: ours.
    EXPECT_TRUE(capture.Contains(
        "Switching best connection on controlling side"));
    EXPECT_EQ(STATE_COMPLETED, ours.channel->GetState());
  } else {
    // Our controlled side took the pair aioice nominated.
    EXPECT_TRUE(capture.Contains("Switching best connection on controlled "
                                 "side"));
  }
  ASSERT_NO_FATAL_FAILURE(RoundTrip(&ours));
  // No password of either side in any log line.
  EXPECT_FALSE(capture.Contains(kPwd));
  EXPECT_FALSE(capture.Contains(pwd));
}

INSTANTIATE_TEST_SUITE_P(Roles,
                         AioiceRoleTest,
                         ::testing::Values("controlling", "controlled"));

// A libnice agent (tests/fixtures/nice_peer.c) in its RFC 5245 mode in
// both roles, and in its Google compatibility mode, the one independent
// agent that speaks our legacy dialect (user names without colon, no
// integrity, no fingerprint).
struct NiceCase {
  const char* name;
  const char* mode;
  const char* nice_role;
  IceProtocolType ours;
};

// Names the case in test listings (its bytes hold pointers, which differ
// from one run to the next).
void PrintTo(const NiceCase& c, std::ostream* os) {
  *os << c.name;
}

class NiceTest : public AgentTest,
                 public ::testing::WithParamInterface<NiceCase> {};

// test_peers/nice_peer beside the test program (NYX_NICE_PEER overrides).
std::string NicePeerPath() {
  if (const char* path = getenv("NYX_NICE_PEER"))
    return path;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0)
    return "";
  std::string dir(exe, static_cast<size_t>(n));
  return dir.substr(0, dir.rfind('/')) + "/test_peers/nice_peer";
}

TEST_P(NiceTest, PairsAndCarriesADatagram) {
  const std::string program = NicePeerPath();
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath(program),
                   "the libnice peer (built with libnice-dev)");
  const NiceCase& param = GetParam();
  const bool we_control = std::string(param.nice_role) == "controlled";
  std::string ufrag, pwd;
  std::vector<Candidate> remote;
  ASSERT_NO_FATAL_FAILURE(StartProgram({program, param.mode, param.nice_role},
                                       &ufrag, &pwd, &remote));
  const bool legacy = param.ours == ICEPROTO_LEGACY;
  if (legacy) {
    // The legacy dialect's user names are 16 characters; its password
    // never reaches the wire, and libnice leaves it empty.
    EXPECT_EQ(16u, ufrag.size());
    if (pwd.empty())
      pwd = "not-on-the-wire!";
  }
  const std::string our_ufrag = legacy ? "nyxLegacyUfrag16" : kUfrag;
  const std::string our_pwd = legacy ? "nyxLegacyPasswd1" : kPwd;

  rtc::LogCapture capture(rtc::LS_INFO);
  OurAgent ours;
  ours.Create(&factory_, we_control ? ICE_ROLE_CONTROLLING : ICE_ROLE_CONTROLLED,
              0x5151, our_ufrag, our_pwd);
  ours.channel->SetIceProtocolType(param.ours);
  // libnice takes our candidates before our checks reach it (in its
  // Google mode a check from an address it learns later as a candidate
  // trips an assertion of its own).
  ASSERT_NO_FATAL_FAILURE(Exchange(&ours, our_ufrag, our_pwd, ufrag, pwd, {}));
  std::string key, value;
  ASSERT_TRUE(peer_.Read(&thread_, kTimeoutMs, &key, &value))
      << peer_.Errors();
  ASSERT_EQ("checking", key) << value << "\n" << peer_.Errors();
  for (const Candidate& c : remote)
    ours.channel->OnCandidate(c);

  ASSERT_TRUE(peer_.Read(&thread_, kTimeoutMs, &key, &value))
      << peer_.Errors();
  ASSERT_EQ("connected", key) << value << "\n" << peer_.Errors();
  ASSERT_TRUE(RunUntil([&] { return ours.connected(); }));
  EXPECT_EQ(remote[0].address(),
            ours.channel->best_connection()->remote_candidate().address());
  ASSERT_NO_FATAL_FAILURE(RoundTrip(&ours));
  EXPECT_FALSE(capture.Contains(our_pwd));
}

INSTANTIATE_TEST_SUITE_P(
    Modes,
    NiceTest,
    ::testing::Values(
        NiceCase{"rfc5245_controlling", "rfc5245", "controlling",
                 ICEPROTO_RFC5245},
        NiceCase{"rfc5245_controlled", "rfc5245", "controlled",
                 ICEPROTO_RFC5245},
        NiceCase{"google", "google", "controlled", ICEPROTO_LEGACY}),
    [](const ::testing::TestParamInfo<NiceCase>& info) {
      return std::string(info.param.name);
    });

// Relay-only pairs through coturn on 127.0.0.1: every candidate is a relay
// candidate, so the media must go through the server.
class RelayOnlyTest : public AgentTest {
 protected:
  void SetUp() override {
    NYX_REQUIRE_TOOL(TurnServerLauncher::Available(), "coturn");
    ASSERT_TRUE(turn_.Start(TurnServerLauncher::Options())) << turn_.Log();
  }

  RelayServerConfig Relay() const {
    RelayServerConfig relay(RELAY_TURN);
    relay.ports.push_back(ProtocolAddress(turn_.udp_address(), PROTO_UDP));
    relay.credentials = RelayCredentials(turn_.options().username,
                                         turn_.options().password);
    return relay;
  }

  static bool RelayOnly(const std::vector<Candidate>& candidates) {
    for (const Candidate& c : candidates) {
      if (c.type() != RELAY_PORT_TYPE)
        return false;
    }
    return !candidates.empty();
  }

  TurnServerLauncher turn_;
};

TEST_F(RelayOnlyTest, TwoOfOurChannelsConnectThroughTheRelay) {
  const RelayServerConfig relay = Relay();
  OurAgent a, b;
  a.Create(&factory_, ICE_ROLE_CONTROLLING, 2, "ufragAAAA",
           "passwordAAAAAAAAAAAAAAAA", PORTALLOCATOR_DISABLE_UDP, &relay);
  b.Create(&factory_, ICE_ROLE_CONTROLLED, 1, "ufragBBBB",
           "passwordBBBBBBBBBBBBBBBB", PORTALLOCATOR_DISABLE_UDP, &relay);
  a.on_candidate = [&](const Candidate& c) { b.channel->OnCandidate(c); };
  b.on_candidate = [&](const Candidate& c) { a.channel->OnCandidate(c); };
  a.channel->SetRemoteIceCredentials("ufragBBBB", "passwordBBBBBBBBBBBBBBBB");
  b.channel->SetRemoteIceCredentials("ufragAAAA", "passwordAAAAAAAAAAAAAAAA");
  a.channel->Connect();
  b.channel->Connect();
  ASSERT_TRUE(RunUntil([&] { return a.connected() && b.connected(); }))
      << turn_.Log();
  EXPECT_TRUE(RelayOnly(a.candidates));
  EXPECT_TRUE(RelayOnly(b.candidates));
  for (OurAgent* side : {&a, &b}) {
    const Connection* best = side->channel->best_connection();
    EXPECT_EQ(RELAY_PORT_TYPE, best->LocalCandidate().type());
    EXPECT_EQ(RELAY_PORT_TYPE, best->remote_candidate().type());
    // The relayed addresses are coturn's, not ours.
    EXPECT_NE(turn_.udp_address(), best->LocalCandidate().address());
  }
  ASSERT_EQ(5, a.Send("hello"));
  ASSERT_EQ(5, b.Send("world"));
  ASSERT_TRUE(RunUntil([&] {
    return !a.received.empty() && !b.received.empty();
  }));
  EXPECT_EQ("hello", b.received[0]);
  EXPECT_EQ("world", a.received[0]);
}

TEST_F(RelayOnlyTest, OurRelayedChannelConnectsWithARelayOnlyAioice) {
  NYX_REQUIRE_TOOL(PythonPeersAvailable(), "python3-aioice");
  std::string ufrag, pwd;
  std::vector<Candidate> remote;
  ASSERT_NO_FATAL_FAILURE(StartAioice(
      {"--role", "controlled", "--turn", turn_.udp_address().ToString(),
       "--turn-user", turn_.options().username, "--turn-password",
       turn_.options().password, "--relay-only"},
      &ufrag, &pwd, &remote));
  ASSERT_TRUE(RelayOnly(remote));

  const RelayServerConfig relay = Relay();
  OurAgent ours;
  ours.Create(&factory_, ICE_ROLE_CONTROLLING, 0x77, kUfrag, kPwd,
              PORTALLOCATOR_DISABLE_UDP, &relay);
  ASSERT_NO_FATAL_FAILURE(
      Exchange(&ours, kUfrag, kPwd, ufrag, pwd, remote));
  EXPECT_TRUE(RelayOnly(ours.candidates));

  std::string key, value;
  ASSERT_TRUE(peer_.Read(&thread_, kTimeoutMs, &key, &value))
      << peer_.Errors() << turn_.Log();
  ASSERT_EQ("connected", key) << value << "\n" << peer_.Errors();
  ASSERT_TRUE(RunUntil([&] { return ours.connected(); }));
  EXPECT_EQ(RELAY_PORT_TYPE,
            ours.channel->best_connection()->LocalCandidate().type());
  ASSERT_NO_FATAL_FAILURE(RoundTrip(&ours));
}

}  // namespace
}  // namespace cricket
