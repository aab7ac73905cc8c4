/*
 * Runs our agent's sockets, its signals and the pipe to the peer on one thread, which the waiting
 * helpers pump; nothing arrives unless a test is waiting. A test creates an OurAgent with the
 * fixture's factory, starts the peer and reads its credentials and candidates, calls Exchange(),
 * waits for connected() and then calls RoundTrip(). Both directions of the pipe carry key and
 * value lines closed by "end". The helpers use ASSERT macros, which leave only the helper itself,
 * so a test that must stop on failure has to check for a fatal failure after each call.
 */
#pragma once

// What the integration tests of our ICE and DTLS channels against outside
// agents share: one of our agents (a P2P channel over the loopback
// network, gathering host or relay candidates), and a fixture that starts
// an aioice or aiortc peer (tests/fixtures/, run with /usr/bin/python3),
// trades credentials and candidates with it over its pipe and checks a
// datagram round trip. Header-only.

#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/tlstestserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/p2ptransportchannel.h"
#include "webrtc/ice/base/testing/loopback_network_manager.h"
#include "webrtc/ice/base/testing/pipe_peer.h"
#include "webrtc/ice/base/testing/sdp_candidate.h"
#include "webrtc/ice/client/basicportallocator.h"

namespace cricket {
namespace testing {

// Key and value pairs in the order they came; a key such as "candidate" may occur many times,
// which a map would lose.
typedef std::vector<std::pair<std::string, std::string>> Lines;

// Limit for a single wait, not for a test: RoundTrip() waits twice and so can take up to 30 s.
const int kTimeoutMs = 15000;

// The default is relative, so without the variable the tests must run from the directory that
// holds tests/.
inline std::string FixturesDir() {
  const char* dir = getenv("NYX_FIXTURES_DIR");
  return dir ? dir : "tests/fixtures";
}

// Looks for aioice alone; a test whose peer needs further modules has to check for those itself.
inline bool PythonPeersAvailable() {
  return nyx_os::test_tools::HasPythonModules({"aioice"});
}

// One of our agents: a channel over the loopback network, its allocator
// and what it gathered and received.
struct OurAgent : public sigslot::has_slots<> {
  // The order of these three matters: members are destroyed in reverse, so the channel goes before
  // the allocator it points to, and the allocator before the network manager.
  LoopbackNetworkManager network_manager;
  std::unique_ptr<BasicPortAllocator> allocator;
  std::unique_ptr<P2PTransportChannel> channel;
  std::vector<Candidate> candidates;
  bool gathered = false;
  int role_conflicts = 0;
  std::vector<std::string> received;
  // Optional; called for each candidate after it has been stored, for tests that act while
  // gathering is still going on.
  std::function<void(const Candidate&)> on_candidate;

  // Sets everything up but gathers nothing yet; that starts with Connect() in Exchange().
  // |factory| is kept as a plain pointer and must outlive the agent, while |relay| is read only
  // during this call.
  void Create(rtc::PacketSocketFactory* factory,
              IceRole role,
              uint64_t tiebreaker,
              const std::string& ufrag,
              const std::string& pwd,
              uint32_t extra_flags = 0,
              const RelayServerConfig* relay = nullptr) {
    allocator.reset(
        new BasicPortAllocator(&network_manager, factory, ServerAddresses()));
    // Without |relay| this turns off TCP, STUN and relay, which leaves UDP host candidates. With
    // it, the relay bit is left out. |extra_flags| can only add bits, never clear one set here.
    allocator->set_flags(PORTALLOCATOR_DISABLE_TCP |
                         PORTALLOCATOR_DISABLE_STUN |
                         PORTALLOCATOR_ENABLE_SHARED_UFRAG |
                         (relay ? 0u : static_cast<uint32_t>(PORTALLOCATOR_DISABLE_RELAY)) |
                         extra_flags);
    if (relay)
      allocator->AddRelay(*relay);
    channel.reset(new P2PTransportChannel("audio", 1, nullptr, allocator.get()));
    channel->SignalRequestSignaling.connect(this, &OurAgent::OnRequestSignaling);
    channel->SignalCandidateReady.connect(this, &OurAgent::OnCandidateReady);
    channel->SignalCandidatesAllocationDone.connect(this, &OurAgent::OnDone);
    channel->SignalReadPacket.connect(this, &OurAgent::OnReadPacket);
    channel->SignalRoleConflict.connect(this, &OurAgent::OnRoleConflict);
    channel->SetIceRole(role);
    channel->SetIceTiebreaker(tiebreaker);
    // The outside agents speak standard ICE, so the channel is fixed to that form.
    channel->SetIceProtocolType(ICEPROTO_RFC5245);
    channel->SetIceCredentials(ufrag, pwd);
  }

  // The best connection is null until one has been chosen, so it is tested before its own state is
  // read.
  bool connected() const {
    return channel->writable() && channel->best_connection() &&
           channel->best_connection()->writable();
  }

  int Send(const std::string& data) {
    return channel->SendPacket(data.data(), data.size(), rtc::PacketOptions(),
                               0);
  }

  // Answers at once, as no signalling session has to be set up first; the candidates are collected
  // and sent later over the pipe.
  void OnRequestSignaling(TransportChannelImpl* ch) { ch->OnSignalingReady(); }
  void OnCandidateReady(TransportChannelImpl*, const Candidate& c) {
    candidates.push_back(c);
    if (on_candidate)
      on_candidate(c);
  }
  void OnDone(TransportChannelImpl*) { gathered = true; }
  // What a transport does on a role conflict: take the other role.
  void OnRoleConflict(TransportChannelImpl* ch) {
    // The count lets a test tell that a conflict took place, since the roles alone may look normal
    // once it is settled.
    ++role_conflicts;
    ch->SetIceRole(ch->GetIceRole() == ICE_ROLE_CONTROLLING
                       ? ICE_ROLE_CONTROLLED
                       : ICE_ROLE_CONTROLLING);
  }
  void OnReadPacket(TransportChannel*,
                    const char* data,
                    size_t len,
                    const rtc::PacketTime&,
                    int) {
    received.emplace_back(data, len);
  }
};

// The members are built in the order declared: the socket server for the thread, then the thread
// that is made current and given to the factory. An OurAgent local to a test body is gone before
// any of them.
class AgentTest : public ::testing::Test {
 protected:
  AgentTest()
      : thread_(&pss_), current_(&thread_), factory_(&thread_),
        dir_(MakeDir()) {}
  // rmdir() removes only an empty directory, so a test that writes some other file into |dir_| has
  // to delete it or add its name here.
  ~AgentTest() override {
    for (const char* f : {"/peer.err", "/dtls.pcap"})
      unlink((dir_ + f).c_str());
    rmdir(dir_.c_str());
  }

  static std::string MakeDir() {
    // mkdtemp() writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/nyx-iceagent-XXXXXX";
    return mkdtemp(dir) ? dir : "/tmp";
  }

  // Pumps the thread while it waits, so |done| can test values that the agent's signal handlers
  // set.
  bool RunUntil(std::function<bool()> done, int timeout_ms = kTimeoutMs) {
    return rtc::testing::WaitFor(&thread_, done, timeout_ms);
  }

  void StartAioice(const std::vector<std::string>& args,
                   std::string* ufrag,
                   std::string* pwd,
                   std::vector<Candidate>* candidates) {
    StartPeer("aioice_peer.py", args, ufrag, pwd, candidates);
  }

  // Starts the agent tests/fixtures/|script| with |args| and reads what it
  // gathered; the lines of other keys go to |other|.
  void StartPeer(const std::string& script,
                 const std::vector<std::string>& args,
                 std::string* ufrag,
                 std::string* pwd,
                 std::vector<Candidate>* candidates,
                 Lines* other = nullptr) {
    // The interpreter is given by its full path, so PATH does not decide which Python runs; the
    // caller's arguments follow the script.
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     FixturesDir() + "/" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    StartProgram(argv, ufrag, pwd, candidates, other);
  }

  // The same for any agent program: |argv| with its arguments.
  void StartProgram(const std::vector<std::string>& argv,
                    std::string* ufrag,
                    std::string* pwd,
                    std::vector<Candidate>* candidates,
                    Lines* other = nullptr) {
    ASSERT_TRUE(peer_.Start(argv, dir_ + "/peer.err"));
    Lines lines;
    // "end" marks that the agent has written all it gathered, so the loop below sees the whole
    // set.
    ASSERT_TRUE(peer_.ReadUntil(&thread_, kTimeoutMs, "end", &lines))
        << peer_.Errors();
    // A repeated ufrag or pwd replaces the earlier one, whereas candidates are added to what the
    // caller's vector already holds. Lines of other keys are dropped when |other| is null.
    for (const auto& line : lines) {
      if (line.first == "ufrag") {
        *ufrag = line.second;
      } else if (line.first == "pwd") {
        *pwd = line.second;
      } else if (line.first == "candidate") {
        Candidate c;
        ASSERT_TRUE(CandidateFromSdp(line.second, &c)) << line.second;
        candidates->push_back(c);
      } else if (other) {
        other->push_back(line);
      }
    }
    ASSERT_FALSE(ufrag->empty());
    ASSERT_FALSE(candidates->empty()) << peer_.Errors();
  }

  // Our side gathers, sends its credentials and candidates to the agent
  // and takes the agent's.
  void Exchange(OurAgent* ours,
                const std::string& ufrag,
                const std::string& pwd,
                const std::string& remote_ufrag,
                const std::string& remote_pwd,
                const std::vector<Candidate>& remote_candidates,
                const Lines& extra = Lines()) {
    // |ufrag| and |pwd| must be the values given to Create(), because the agent uses them to
    // address and authenticate its checks. The remote credentials are set before connecting, so
    // they are known before any remote candidate arrives.
    ours->channel->SetRemoteIceCredentials(remote_ufrag, remote_pwd);
    ours->channel->Connect();
    // Waits for the end of gathering so that all our candidates can go out in one batch before
    // "end".
    ASSERT_TRUE(RunUntil([&] { return ours->gathered; }));
    ASSERT_FALSE(ours->candidates.empty());
    peer_.Send("ufrag", ufrag);
    peer_.Send("pwd", pwd);
    for (const Candidate& c : ours->candidates)
      peer_.Send("candidate", CandidateToSdp(c));
    for (const auto& line : extra)
      peer_.Send(line.first, line.second);
    peer_.Send("end", "");
    // Handed over last, after our credentials and candidates have been written to the agent.
    for (const Candidate& c : remote_candidates)
      ours->channel->OnCandidate(c);
  }

  // A datagram from our side comes back from the agent's echo.
  void RoundTrip(OurAgent* ours) {
    // Needs a connected agent that has received nothing so far, because the first entry of
    // |received| is compared at the end.
    const std::string data = "corvala datagram over the selected pair";
    ASSERT_EQ(static_cast<int>(data.size()), ours->Send(data));
    std::string key, value;
    ASSERT_TRUE(peer_.Read(&thread_, kTimeoutMs, &key, &value))
        << peer_.Errors();
    // The agent first reports the size it got over the pipe, here "39" for the 39 characters, and
    // the datagram itself comes back over the network. A failure thus shows which direction was
    // lost.
    EXPECT_EQ("echo", key);
    EXPECT_EQ(std::to_string(data.size()), value);
    ASSERT_TRUE(RunUntil([&] { return !ours->received.empty(); }));
    EXPECT_EQ(data, ours->received[0]);
  }

  rtc::PhysicalSocketServer pss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  rtc::BasicPacketSocketFactory factory_;
  std::string dir_;
  // Declared last and so destroyed first, while the thread that its reads run on still exists.
  PipePeer peer_;
};

}  // namespace testing
}  // namespace cricket
