// The offer and answer steps of a session against the fake peer
// connection: what the session asks for (constraints), what it hands over
// (the recorded description texts after its rewrites), what it refuses,
// and how long it waits for a connection that does not answer.

#include "src/nyxbase/peerconnection/streamsessionbase_negotiation.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/sdputils.h"
#include "src/nyxbase/peerconnection/testing/negotiation_test_base.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "talk/app/webrtc/jsep.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::FakePeerConnection;
using testing::NegotiationTestBase;
using testing::StepOutcome;
using Constraints = webrtc::MediaConstraintsInterface::Constraints;
using SDI = webrtc::SessionDescriptionInterface;

// Keeps the list's order, so comparing its result checks both which constraints were asked and in
// what sequence. A constraint {"IceRestart", "true"} becomes "IceRestart=true".
std::vector<std::string> Pairs(const Constraints& list) {
  std::vector<std::string> out;
  for (const auto& c : list)
    out.push_back(c.key + "=" + c.value);
  return out;
}

bool Has(const std::string& text, const std::string& needle) {
  return text.find(needle) != std::string::npos;
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The keys counted here begin with "inline:" and cannot overlap themselves.
size_t CountOf(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t p = text.find(needle); p != std::string::npos;
       p = text.find(needle, p + 1))
    ++n;
  return n;
}

// Gives null when the text does not parse, so a caller that is not sure of its text checks the
// result before using it.
std::unique_ptr<SDI> Parse(const std::string& type, const std::string& sdp) {
  return std::unique_ptr<SDI>(webrtc::CreateSessionDescription(type, sdp));
}

// The runtime clock as the test's fake clock gives it, counting each
// thread's looks at a time at or past the one armed (the wrap counted). A
// waiter that looks at the clock again after a look at some time went on
// waiting at that time: so a thread's looks tell, without a sleep, that
// its wait is not over yet.
class LookCountingClock : public rtc::ClockInterface {
 public:
  uint32_t TickMs() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Read under the lock, so a look is judged against the from_ that Arm set together with
    // armed_, never against a half-made change. under_ must be set by Follow before the first
    // look.
    const uint32_t now = under_->TickMs();
    // The signed difference carries the comparison over the 32-bit wrap. With from_ at 0xFFFFFFF0
    // a look at 5 gives 21 and counts, while one at 0xFFFFFFEF gives -1 and does not.
    if (armed_ && static_cast<int32_t>(now - from_) >= 0) {
      ++looks_[std::this_thread::get_id()];
      looked_.notify_all();
    }
    return now;
  }
  // Reads |under| from now on, counting nothing until armed.
  void Follow(rtc::ClockInterface* under) {
    std::lock_guard<std::mutex> lock(mutex_);
    under_ = under;
    // The old counts stay until Arm clears them; with armed_ false no look adds to them.
    armed_ = false;
  }
  // Counts from now on the looks at |from| or later.
  void Arm(uint32_t from) {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = true;
    from_ = from;
    // A test that arms once per round must not find the looks of the round before, or WaitForLooks
    // would return before the waiter saw the new time.
    looks_.clear();
  }
  // Whether |thread| looked |n| times within 10 s of real time.
  bool WaitForLooks(std::thread::id thread, int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for runs on real time, since the runtime clock stands still in these tests. A thread
    // that has not looked yet gets a count of 0 from the map, so the result is false only when 10
    // s pass with fewer than |n| looks.
    return looked_.wait_for(lock, std::chrono::seconds(10),
                            [&] { return looks_[thread] >= n; });
  }

 private:
  // TickMs is const in the interface but has to lock, count and notify, hence the mutable members.
  mutable std::mutex mutex_;
  mutable std::condition_variable looked_;
  mutable std::map<std::thread::id, int> looks_;
  // Not owned. It has to outlive the time in which threads may still read through this clock.
  rtc::ClockInterface* under_ = nullptr;
  bool armed_ = false;
  uint32_t from_ = 0;
};

// The process's one LookCountingClock, in force over the clock in force
// while this lives. It is never freed: the SDK's threads read the clock at
// any moment, and one may have taken its pointer just before it is put
// back (it then reads the test's clock through it, which outlives this).
class ScopedLookCountingClock {
 public:
  ScopedLookCountingClock() : clock_(Instance()) {
    // Follow comes before the clock is put in force: a thread may read the time at once, and
    // TickMs goes through under_ without a null check. Only one of these objects may live at a
    // time, because a second would make the clock follow itself and TickMs would lock its mutex
    // twice.
    clock_->Follow(rtc::GetClockForTesting());
    previous_ = rtc::SetClockForTesting(clock_);
  }
  ~ScopedLookCountingClock() { rtc::SetClockForTesting(previous_); }
  LookCountingClock* operator->() { return clock_; }

 private:
  static LookCountingClock* Instance() {
    static LookCountingClock* clock = new LookCountingClock();
    return clock;
  }
  LookCountingClock* const clock_;
  rtc::ClockInterface* previous_ = nullptr;
};

// Three looks at a time: the waiter saw it, waited its slice and looked
// again twice. A wait that ended at that time would have to look twice
// more before giving its result to be missed.
constexpr int kLooksOfAWaiter = 3;

// --- Constraints -------------------------------------------------------------

struct ConstraintCase {
  bool dtls;
  bool drop;
  // The expected "key=value" texts in the exact order in which the session adds them.
  std::vector<std::string> mandatory;
  std::vector<std::string> optional;
};

class NegotiationConstraintsTest
    : public NegotiationTestBase,
      public ::testing::WithParamInterface<ConstraintCase> {};

// The four cases are the two key exchanges with and without dropping received media. The drop
// changes only the optional list; the key exchange changes only the mandatory one.
TEST_P(NegotiationConstraintsTest, MediaConstraintsFollowTheKeyExchange) {
  const ConstraintCase& c = GetParam();
  session_->m_useDtls = c.dtls;
  session_->m_dropReceiveMedia = c.drop;
  std::unique_ptr<webrtc::FakeConstraints> constraints(
      session_->CreateMediaConstraints());
  EXPECT_EQ(c.mandatory, Pairs(constraints->GetMandatory()));
  EXPECT_EQ(c.optional, Pairs(constraints->GetOptional()));
}

// Both the connection's constraints and those of an offer begin with these two, so the expected
// lists are built from them by With.
const std::vector<std::string> kReceiveBoth = {"OfferToReceiveAudio=true",
                                               "OfferToReceiveVideo=true"};

// Takes |a| by value, so appending to it leaves the shared kReceiveBoth as it was.
std::vector<std::string> With(std::vector<std::string> a,
                              const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// With SDES the keys are in the descriptions; SRTP stays on either way.
INSTANTIATE_TEST_SUITE_P(
    DtlsSdesAndDrop,
    NegotiationConstraintsTest,
    ::testing::Values(
        ConstraintCase{
            true,
            false,
            With(kReceiveBoth, {"DtlsSrtpKeyAgreement=true", "useSrtp=true"}),
            {}},
        ConstraintCase{false,
                       false,
                       With(kReceiveBoth,
                            {"useSrtp=true", "RtpDataChannels=true",
                             "DtlsSrtpKeyAgreement=false"}),
                       {}},
        ConstraintCase{
            true,
            true,
            With(kReceiveBoth, {"DtlsSrtpKeyAgreement=true", "useSrtp=true"}),
            {"dropReceiveMedia=true"}},
        ConstraintCase{false,
                       true,
                       With(kReceiveBoth,
                            {"useSrtp=true", "RtpDataChannels=true",
                             "DtlsSrtpKeyAgreement=false"}),
                       {"dropReceiveMedia=true"}}));

class NegotiationTest : public NegotiationTestBase {
 protected:
  // Runs the whole step on the SDK thread, where the session waits for the connection, and blocks
  // the test until it is over. A test that must act during the wait posts the call itself instead.
  int LocalOffer(bool iceRestart = false) {
    return OnSdk(
        [&] { return session_->SetLocalSdp(SDI::kOffer, iceRestart); });
  }
  // |dtls| picks the loopback text only. The session's own key exchange comes from its parameters,
  // so a test passes the same value to both.
  int RemoteLoopback(bool dtls) {
    return OnSdk([&] {
      return session_->SetRemoteSdp(SDI::kAnswer,
                                    SDPUtils::getLoopbackSdp(dtls));
    });
  }
  // "local offer", "remote answer" ... for each description applied.
  std::vector<std::string> Applied() {
    // Oldest first, which lets a test compare the order of the steps as well as their number.
    std::vector<std::string> out;
    for (const auto& d : pc_->descriptions())
      out.push_back((d.local ? "local " : "remote ") + d.type);
    return out;
  }
  // Searches one copy of the record from its end, so in a test that negotiates several times it
  // gives the latest round's text.
  FakePeerConnection::Description Last(bool local) {
    const auto all = pc_->descriptions();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (it->local == local)
        return *it;
    }
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
    // an empty description goes back to the caller.
    ADD_FAILURE() << "no " << (local ? "local" : "remote") << " description";
    return FakePeerConnection::Description();
  }
};

TEST_F(NegotiationTest, OfferAsksToReceiveBothAndRestartsIceOnlyWhenAsked) {
  SetServerParams(true);
  ASSERT_EQ(0, LocalOffer());
  ASSERT_EQ(0, LocalOffer(true));
  const auto calls = pc_->create_calls();
  // Ends the test before the indexing below if a call did not arrive.
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ(FakePeerConnection::kCreateOffer, calls[0].step);
  EXPECT_EQ(kReceiveBoth, Pairs(calls[0].mandatory));
  // The restart constraint is added after the two for receiving. The first call, compared with
  // kReceiveBoth alone, shows it is absent when not asked for.
  EXPECT_EQ(With(kReceiveBoth, {"IceRestart=true"}), Pairs(calls[1].mandatory));
}

TEST_F(NegotiationTest, AnswerIsCreatedForAnyOtherType) {
  SetServerParams(true);
  ASSERT_EQ(0, OnSdk([&] { return session_->SetLocalSdp("answer", false); }));
  ASSERT_EQ(1u, pc_->create_calls().size());
  EXPECT_EQ(FakePeerConnection::kCreateAnswer, pc_->create_calls()[0].step);
  EXPECT_EQ("answer", Last(true).type);
}

class NegotiationRewriteTest : public NegotiationTest,
                               public ::testing::WithParamInterface<bool> {};

// What reaches the connection: our ICE values in the offer, the server's in
// the loopback answer, the codec and rate preferences in both, and with
// SDES the configured key in every section of both.
TEST_P(NegotiationRewriteTest, LocalAndRemoteTextsCarryTheSessionsValues) {
  const bool dtls = GetParam();
  // The loopback text's own role is active, so finding passive in the remote text below proves
  // that the session wrote it.
  SetServerParams(dtls, "passive");
  ASSERT_EQ(0, LocalOffer());
  ASSERT_EQ(0, RemoteLoopback(dtls));

  const std::string local = Last(true).sdp;
  EXPECT_TRUE(Has(local, std::string("a=ice-ufrag:") + kServerUfragText))
      << SDPUtils::maskSecrets(local);
  EXPECT_TRUE(Has(local, std::string("a=ice-pwd:") + kServerPwdText));
  // The ufrag the fake connection put into its offer must be gone, not merely joined by the
  // server's.
  EXPECT_FALSE(Has(local, FakePeerConnection::DefaultIceUfrag(0)));
  // No device has set rates in this test, so these are the defaults that GetVideoBitrates gives: a
  // start of 100 and a maximum of 8000.
  EXPECT_TRUE(Has(local, "x-google-start-bitrate=100"))
      << SDPUtils::maskSecrets(local);
  EXPECT_TRUE(Has(local, "x-google-max-bitrate=8000"));

  const std::string remote = Last(false).sdp;
  EXPECT_TRUE(Has(remote, std::string("a=ice-ufrag:") + kServerUfragText));
  EXPECT_TRUE(Has(remote, std::string("a=ice-pwd:") + kServerPwdText));
  // Finding the server's values above is not enough: a section left with the public placeholders
  // would pass that check.
  EXPECT_FALSE(Has(remote, SDPUtils::kLoopbackIceUfrag));
  EXPECT_FALSE(Has(remote, SDPUtils::kLoopbackIcePwd));
  // The role is written with a fingerprint only.
  EXPECT_EQ(dtls, Has(remote, "a=setup:passive"))
      << SDPUtils::maskSecrets(remote);
  EXPECT_FALSE(Has(remote, "a=setup:active"));
  // "OPUS" of the join reply is preferred: first in the audio m-line.
  EXPECT_TRUE(Has(remote, "m=audio 9 RTP/SAVPF 111 "))
      << SDPUtils::maskSecrets(remote);

  // The "inline:" prefix ties the match to the key parameter of an a=crypto line.
  const std::string key = "inline:" + SDPUtils::sdesKey();
  if (dtls) {
    EXPECT_TRUE(
        Has(remote, std::string("a=fingerprint:sha-1 ") + kServerDigestText));
    EXPECT_FALSE(Has(remote, SDPUtils::kLoopbackDigest));
    // With DTLS the keys come from the handshake, so neither text may carry an SDES key line.
    EXPECT_FALSE(Has(local, "a=crypto:"));
    EXPECT_FALSE(Has(remote, "a=crypto:"));
  } else {
    // Two, for one key in each of the audio and video sections. A count of one would mean a
    // section with a key of its own, which the other end would not share.
    EXPECT_EQ(2u, CountOf(local, key)) << SDPUtils::maskSecrets(local);
    EXPECT_EQ(2u, CountOf(remote, key)) << SDPUtils::maskSecrets(remote);
    EXPECT_FALSE(Has(remote, "a=fingerprint:"));
  }
}

INSTANTIATE_TEST_SUITE_P(DtlsAndSdes,
                         NegotiationRewriteTest,
                         ::testing::Values(true, false));

// The engine's SDES key is taken by a session when it is configured: both
// of its texts carry it, and a key configured afterwards waits for the
// next session. A key not of 40 Base64 characters leaves the library's.
TEST_F(NegotiationTest, TheEnginesSdesKeyIsTakenWhenTheSessionStarts) {
  const std::string engines(40, 'K');
  // Has to be a valid key itself, or it would be refused and the test could not tell a key taken
  // too late from one never taken. The slash belongs to the Base64 alphabet, while the dash in the
  // last case below does not.
  const std::string later = std::string(39, 'L') + "/";
  struct Case {
    const char* name;
    std::string configured;  // empty: not set
    std::string expected;
  } const cases[] = {
      {"the library's own", "", SDPUtils::sdesKey()},
      {"the engine's", engines, engines},
      {"one too short", std::string(39, 'K'), SDPUtils::sdesKey()},
      {"not Base64", std::string(39, 'K') + "-", SDPUtils::sdesKey()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts before the option is set, so it also catches a key logged while the engine or the
    // session takes it.
    rtc::LogCapture log(rtc::LS_INFO);
    Engine4BaseOptions options;
    options.sdesKey.set = !c.configured.empty();
    options.sdesKey.value = c.configured;
    initEngineOption(options);
    // The session takes its key here. The order matters: options set before this call reach this
    // session's texts, those set after it do not.
    SetServerParams(false, "passive");
    // Configured after the start: not for this session.
    Engine4BaseOptions next;
    next.sdesKey.set = true;
    next.sdesKey.value = later;
    initEngineOption(next);
    // Both texts are made after the later key was set. They would show it if the session read the
    // engine's option at each step instead of once at its start.
    ASSERT_EQ(0, LocalOffer());
    ASSERT_EQ(0, RemoteLoopback(false));
    const std::string key = "inline:" + c.expected;
    // For "one too short", 39 characters, the expected key is the library's own, again once in
    // each of the two sections.
    EXPECT_EQ(2u, CountOf(Last(true).sdp, key));
    EXPECT_EQ(2u, CountOf(Last(false).sdp, key));
    EXPECT_FALSE(Has(Last(true).sdp, later));
    // The first case sets no key, so there is no text of its own to look for.
    if (!c.configured.empty()) {
      EXPECT_FALSE(log.Contains(c.configured));
    }
  }
  // The options belong to the engine and not to the session, so the key is unset again for the
  // tests that follow.
  Engine4BaseOptions none;
  initEngineOption(none);
}

// The engine's SDES key option reaches the texts of the sessions that start
// after it; a refused text leaves the key before it.
TEST_F(NegotiationTest, TheSdesKeyOptionReachesTheSessionsTexts) {
  // 20 and 20 characters make the 40 of a valid key. It differs from the library's own, so the
  // texts show which of the two was used.
  std::string key = std::string(20, 'A') + std::string(20, '9');
  ASSERT_EQ(0, setEngineOption(vexo::nyx::eo_sdes_key, &key));
  std::string refused = "not a key";
  // The refusal comes before the session starts. The texts below still carry the first key, which
  // shows that a refused value does not clear the one in force.
  EXPECT_EQ(1008, setEngineOption(vexo::nyx::eo_sdes_key, &refused));
  SetServerParams(false, "passive");
  ASSERT_EQ(0, LocalOffer());
  ASSERT_EQ(0, RemoteLoopback(false));
  EXPECT_EQ(2u, CountOf(Last(true).sdp, "inline:" + key));
  EXPECT_EQ(2u, CountOf(Last(false).sdp, "inline:" + key));
  EXPECT_FALSE(Has(Last(true).sdp, "inline:" + SDPUtils::sdesKey()));
  Engine4BaseOptions none;
  initEngineOption(none);
}

// "actpass" leaves the choice to the answering side, and the session answers it with passive. An
// empty text changes nothing, so the role of the loopback text remains.
TEST_F(NegotiationTest, SetupRoleFollowsTheServersText) {
  struct Case {
    const char* setup;
    const char* expected;
  };
  for (const Case& c :
       {Case{"active", "a=setup:active"}, Case{"passive", "a=setup:passive"},
        Case{"actpass", "a=setup:passive"},
        // Untouched: the loopback text's own role.
        Case{"", "a=setup:active"}}) {
    // The same session is configured anew for each case. Last then reads the newest remote text,
    // so an earlier case's role cannot satisfy the check.
    SetServerParams(true, c.setup);
    ASSERT_EQ(0, RemoteLoopback(true)) << c.setup;
    EXPECT_TRUE(Has(Last(false).sdp, c.expected)) << c.setup;
  }
}

// The loopback text's own credentials and digest are public: an answer
// still holding one is refused before it reaches the connection.
TEST_F(NegotiationTest, AnswerWithoutTheServersValuesIsRefused) {
  struct Case {
    const char* name;
    bool dtls;
    const char* ufrag;
    const char* pwd;
    const char* digest;
    int result;
  };
  const Case cases[] = {
      {"all given", true, "srrOmfqtX8j9K5a7", "sryGuqvecxoF0x8I9b8Z9m8U3",
       NegotiationTestBase::kServerDigestText, 0},
      {"no ufrag", true, "", "sryGuqvecxoF0x8I9b8Z9m8U3",
       NegotiationTestBase::kServerDigestText, 1001},
      {"no password", true, "srrOmfqtX8j9K5a7", "",
       NegotiationTestBase::kServerDigestText, 1001},
      {"no digest", true, "srrOmfqtX8j9K5a7", "sryGuqvecxoF0x8I9b8Z9m8U3", "",
       1001},
      {"short digest", true, "srrOmfqtX8j9K5a7", "sryGuqvecxoF0x8I9b8Z9m8U3",
       "0F:1E:2D", 1001},
      {"sdes, no digest needed", false, "srrOmfqtX8j9K5a7",
       "sryGuqvecxoF0x8I9b8Z9m8U3", "", 0},
      {"sdes, no credentials", false, "", "", "", 1001},
  };
  for (const Case& c : cases) {
    // Calls setParams directly, because the cases vary single values of the join reply.
    OnSdk([&] {
      return session_->setParams("me", 7, "token", true, c.dtls, "active",
                                 c.ufrag, c.pwd, c.digest, "udp", "opus");
    });
    // The fake keeps the descriptions of all cases, so each case is measured by the growth: one
    // more when the answer is accepted, none when it is refused.
    const size_t before = pc_->descriptions().size();
    // A new capture for each case, so a warning from an earlier refusal is not taken for this
    // one's.
    rtc::LogCapture log(rtc::LS_WARNING);
    EXPECT_EQ(c.result, RemoteLoopback(c.dtls)) << c.name;
    EXPECT_EQ(before + (c.result == 0 ? 1 : 0), pc_->descriptions().size())
        << c.name;
    // "0F:1E:2D" has 3 bytes where SHA-1 has 20, so it does not replace the placeholder digest and
    // is refused like an absent one. With SDES no fingerprint is written, so an empty digest is
    // accepted there.
    EXPECT_EQ(c.result != 0, log.Contains("loopback placeholders")) << c.name;
  }
}

TEST_F(NegotiationTest, AnswerThatDoesNotReadFailsWithItsType) {
  SetServerParams(true);
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_EQ(1001, OnSdk([&] {
              return session_->SetRemoteSdp(SDI::kAnswer, "v=0\r\nbogus\r\n");
            }));
  EXPECT_TRUE(log.Contains("CreateSessionDescription failed. type: answer"));
  // The text fails while it is read, before the connection is asked for anything.
  EXPECT_TRUE(pc_->descriptions().empty());
}

TEST_F(NegotiationTest, FailedStepsGive1001) {
  SetServerParams(true);
  {
    // A scripted outcome serves one call of its step. This is why the offer and the answer at the
    // end of the test succeed without being scripted again.
    pc_->Script(FakePeerConnection::kCreateOffer, StepOutcome::Fail("no"));
    rtc::LogCapture log(rtc::LS_ERROR);
    EXPECT_EQ(1001, LocalOffer());
    EXPECT_TRUE(log.Contains("create SessionDescription  failed! error: no"));
    EXPECT_TRUE(log.Contains("(RT_FAILED(rv))"));
    // Without a created offer there is nothing to apply, so the local step is not reached.
    EXPECT_TRUE(pc_->descriptions().empty());
  }
  // Creation succeeds this time and the failure comes from applying the offer. Both failures give
  // the caller the same 1001.
  pc_->Script(FakePeerConnection::kSetLocal, StepOutcome::Fail("refused"));
  EXPECT_EQ(1001, LocalOffer());
  pc_->Script(FakePeerConnection::kSetRemote, StepOutcome::Fail("refused"));
  EXPECT_EQ(1001, RemoteLoopback(true));
  EXPECT_EQ(0, LocalOffer());
  EXPECT_EQ(0, RemoteLoopback(true));
}

// A connection that never answers holds the worker for 5000 ms of the
// runtime clock, not longer; its late answer changes nothing.
TEST_F(NegotiationTest, SilentConnectionIsWaitedFor5000Ms) {
  SetServerParams(true);
  // With the failure logged, as in the field.
  rtc::LogCapture log(rtc::LS_ERROR);
  ScopedLookCountingClock looks;
  const std::thread::id worker =
      OnSdk([] { return std::this_thread::get_id(); });
  for (FakePeerConnection::Step step :
       {FakePeerConnection::kCreateOffer, FakePeerConnection::kSetLocal}) {
    // Creating the offer is silent in the first round, applying it in the second. In the second
    // round creation is answered normally, so the wait under test is that of the later step.
    pc_->Script(step, StepOutcome::Silent());
    // -1 means that the step is still running. It is declared before the invoker and so outlives
    // it, since the posted call writes to it by reference.
    std::atomic<int> result{-1};
    rtc::AsyncInvoker invoker;
    // The clock stands still until the step is asked: the request's time.
    const uint32_t asked = clock_.TickMs();
    invoker.AsyncInvoke<void>(GetSdkThread(), [&] {
      result = session_->SetLocalSdp(SDI::kOffer, false);
    });
    // Advancing the clock before the step is asked would move the start of the wait, and the 5000
    // ms below would then end too early to reach its limit. This loop runs on real time for that
    // reason.
    while (pc_->silent(step) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Armed before the clock moves, so a look counts only if it saw at least 4999 ms, one short of
    // the limit.
    looks->Arm(asked + 4999);
    clock_.AdvanceMs(4999);
    // Other SDK threads read the same clock, so only the worker's looks are asked for. Its
    // repeated looks at 4999 ms show it is still waiting, which the unset result alone would not
    // prove.
    EXPECT_TRUE(looks->WaitForLooks(worker, kLooksOfAWaiter)) << step;
    EXPECT_EQ(-1, result.load()) << step;
    // 4999 + 1 reaches kDescriptionWaitMs. The loop below gives the worker real time to wake and
    // store its result.
    clock_.AdvanceMs(1);
    for (int i = 0; i < 5000 && result.load() == -1; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(1001, result.load()) << step;
    // The answer arrives after the session gave up. It must still find a live observer, and Flush
    // lets it be delivered before the next round starts.
    EXPECT_TRUE(pc_->Complete(step, StepOutcome::Succeed()));
    pc_->Flush();
  }
  // Neither late answer is taken for a later step's: the next offer succeeds as usual.
  EXPECT_EQ(0, LocalOffer());
}

// The wait counts from the request: time that passed before the first
// reader looked (a worker descheduled between the two) is part of it, so a
// step asked 4000 ms ago gives up 1000 ms after its reader came.
TEST_F(NegotiationTest, TheWaitCountsFromTheRequestNotTheFirstLook) {
  ScopedLookCountingClock looks;
  const uint32_t asked = clock_.TickMs();
  // Made at |asked|, so its wait ends at asked + 5000 whenever a reader comes.
  rtc::scoped_refptr<StreamOptSetSessionDescriptionObserver> observer(
      new rtc::RefCountedObject<StreamOptSetSessionDescriptionObserver>());
  // Stands for the delay between the request and the first reader, which starts only afterwards.
  clock_.AdvanceMs(4000);
  looks->Arm(asked + 4000);
  std::atomic<int> result{-1};
  std::thread reader([&] { result = observer->succeeded() ? 1 : 0; });
  EXPECT_TRUE(looks->WaitForLooks(reader.get_id(), kLooksOfAWaiter));
  // At 4000 ms the reader must still be waiting; a wait that had ended early would have stored a
  // result.
  EXPECT_EQ(-1, result.load());
  // 4000 + 1000 reaches the limit counted from the request. Counted from the reader's first look,
  // the wait would last until 9000 and the result would still be -1 here.
  clock_.AdvanceMs(1000);
  for (int i = 0; i < 5000 && result.load() == -1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(0, result.load());
  // Lets a reader that is still waiting run out its time, so join returns and the failed check
  // above is reported instead of a hanging test.
  if (result.load() == -1)
    clock_.AdvanceMs(kDescriptionWaitMs);
  reader.join();
}

// --- Rates
// ----------------------------------------------------------------------

TEST_F(NegotiationTest, VideoRatesComeFromTheFirstDeviceWithTheStartCapped) {
  struct Case {
    // The device's rates are in bits per second, the three expected values in kilobits per second.
    int min_bps;
    int max_bps;
    int start;
    int max;
    int min;
  };
  int start = 0, max = 0, min = 0;
  // Without a device the defaults are given.
  OnSdk([&] { session_->GetVideoBitrates(start, max, min); });
  EXPECT_EQ(100, start);
  EXPECT_EQ(8000, max);
  EXPECT_EQ(100, min);
  // The start is the device's minimum, capped at 600: 2000000 bps gives a minimum of 2000 but a
  // start of 600, 300000 gives 300 for both, and 600000 lies exactly on the cap.
  for (const Case& c : {Case{2000000, 3000000, 600, 3000, 2000},
                        Case{300000, 900000, 300, 900, 300},
                        Case{600000, 700000, 600, 700, 600}}) {
    OnSdk([&] {
      session_->m_videoBitrates.clear();
      // The map is ordered by key, so "cam" comes before "zcam" and is the first device whatever
      // the order of insertion.
      session_->m_videoBitrates["cam"] = {c.min_bps, c.max_bps};
      // Later devices in key order do not count.
      session_->m_videoBitrates["zcam"] = {50000, 60000};
      session_->GetVideoBitrates(start, max, min);
    });
    EXPECT_EQ(c.start, start) << c.min_bps;
    EXPECT_EQ(c.max, max) << c.min_bps;
    EXPECT_EQ(c.min, min) << c.min_bps;
  }
  // The devices of the last case remain, so the offer must carry its 600 as both start and
  // minimum.
  SetServerParams(true);
  ASSERT_EQ(0, LocalOffer());
  EXPECT_TRUE(Has(Last(true).sdp, "x-google-start-bitrate=600"));
  EXPECT_TRUE(Has(Last(true).sdp, "x-google-min-bitrate=600"));
  EXPECT_TRUE(room_.Contains(
      "rtcimp::StreamSessionBase::updateCodec4Desc:SetLocalDesc video:VP8 ",
      2));
}

// For each computed size the minimum is half the rate and the maximum twice it, as in 646, 323 and
// 1292 for 640x480. The rate grows more slowly than the picture: that size has four times the
// pixels of 320x240 but 646 against 362.
TEST_F(NegotiationTest, RatesFromTheCaptureSize) {
  struct Case {
    int width;
    int height;
    int rate;
    int min;
    int max;
  };
  // 15x15 and 16x16 lie on both sides of the smallest size that is computed. With -640x-480 the
  // product is positive, so a check of the pixel count alone would let it through.
  const Case cases[] = {
      {320, 240, 362, 181, 724},
      {640, 480, 646, 323, 1292},
      {1280, 720, 1030, 515, 2060},
      {1920, 1080, 1786, 893, 3572},
      // Too small for the formula (1x1 divides by zero): unchanged.
      {0, 0, 300, 100, 8000},
      {1, 1, 300, 100, 8000},
      {15, 15, 300, 100, 8000},
      {640, 0, 300, 100, 8000},
      {-640, -480, 300, 100, 8000},
      {16, 16, 42, 21, 84},
      {2560, 1440, 2646, 1323, 5292},
  };
  for (const Case& c : cases) {
    int rate = 0, min = 0, max = 0;
    OnSdk([&] {
      // Set anew for each case, so "unchanged" means exactly 300, 100 and 8000 and not what the
      // case before left behind.
      session_->m_videoBitrate = 300;
      session_->m_videoMinBitrate = 100;
      session_->m_videoMaxBitrate = 8000;
      session_->UpdateBitrateByResolution(c.width, c.height);
      rate = session_->m_videoBitrate;
      min = session_->m_videoMinBitrate;
      max = session_->m_videoMaxBitrate;
    });
    EXPECT_EQ(c.rate, rate) << c.width << "x" << c.height;
    EXPECT_EQ(c.min, min) << c.width << "x" << c.height;
    EXPECT_EQ(c.max, max) << c.width << "x" << c.height;
  }
}

// --- Re-negotiation ----------------------------------------------------------

TEST_F(NegotiationTest, ExchangeNeedsAConnectionWithARemoteDescription) {
  rtc::LogCapture log(rtc::LS_WARNING);
  // The connection exists but has no remote description yet. The second call below has no
  // connection at all, and both give the same code.
  EXPECT_EQ(1015, OnSdk([&] { return session_->ExchangeSdp(""); }));
  EXPECT_TRUE(log.Contains("m_peerConnection or remote_description is NULL"));
  OnSdk([&] { session_->m_peerConnection = nullptr; });
  EXPECT_EQ(1015, OnSdk([&] { return session_->ExchangeSdp(""); }));
}

TEST_F(NegotiationTest, ExchangeReoffersAndReappliesThePreviousAnswer) {
  SetServerParams(true);
  ASSERT_EQ(0, LocalOffer());
  ASSERT_EQ(0, RemoteLoopback(true));
  // Taken after the session's rewrites, as the connection got it.
  const std::string answer = pc_->remote_sdp();
  EXPECT_TRUE(OnSdk([&] { return session_->IsLocalOffer(); }));
  // The session made the last offer, so it needs no text from outside: it creates a new offer and
  // applies the answer it already has.
  EXPECT_EQ(0, OnSdk([&] { return session_->ExchangeSdp(""); }));
  EXPECT_EQ((std::vector<std::string>{"local offer", "remote answer",
                                      "local offer", "remote answer"}),
            Applied());
  // The answer goes in again character for character; passing through the rewrites a second time
  // must not change or double anything.
  EXPECT_EQ(answer, pc_->descriptions().back().sdp);
}

TEST_F(NegotiationTest, ExchangeAsAnswererTakesTheGivenOfferFirst) {
  SetServerParams(true);
  const std::string offer = FakePeerConnection::DefaultSdp(SDI::kOffer, 0);
  ASSERT_EQ(0,
            OnSdk([&] { return session_->SetRemoteSdp(SDI::kOffer, offer); }));
  // Answering makes the session the answerer, and IsLocalOffer below then picks the other order in
  // ExchangeSdp.
  ASSERT_EQ(0,
            OnSdk([&] { return session_->SetLocalSdp(SDI::kAnswer, false); }));
  EXPECT_FALSE(OnSdk([&] { return session_->IsLocalOffer(); }));
  EXPECT_EQ(0, OnSdk([&] { return session_->ExchangeSdp(offer); }));
  // The offer has to be applied before an answer can be created for it, so here the remote step
  // leads in both rounds.
  EXPECT_EQ((std::vector<std::string>{"remote offer", "local answer",
                                      "remote offer", "local answer"}),
            Applied());
  EXPECT_EQ(FakePeerConnection::kCreateAnswer, pc_->create_calls().back().step);
}

// --- Pre-checks
// ------------------------------------------------------------------

struct CheckCase {
  // Names the case and also serves as part of the media id, so each case has a resource of its own
  // and does not see those put in before it.
  const char* name;
  int kind;  // 0: no resource
  int status;
  int remotePubed;
  // The code expected from each of the four checks, where 0 lets the operation go on.
  int publish, unpublish, subscribe, unsubscribe;
};

// Publishing gives 11053 for media already published, here or by its remote owner. Subscribing
// gives 11054 when already subscribed and 11051 when there is nothing announced to subscribe to. A
// withdrawn stream can still be unsubscribed, and its id is free to publish.
TEST_F(NegotiationTest, PreChecksGiveTheirOwnCodes) {
  const CheckCase cases[] = {
      {"none", 0, 0, 0, 0, 11051, 11051, 11052},
      {"local preview", kStreamLocal, StreamStatus_preview, 0, 0, 11051, 11051,
       11052},
      {"local published", kStreamLocal, StreamStatus_pubed, 0, 11053, 0, 11051,
       11052},
      {"remote announced", kStreamRemote, StreamStatus_none, 1, 11053, 0, 0,
       11052},
      {"remote subscribed", kStreamRemote, StreamStatus_subed, 1, 11053, 0,
       11054, 0},
      // Subscribed, but its owner took it back.
      {"remote withdrawn", kStreamRemote, StreamStatus_subed, 0, 0, 11051,
       11051, 0},
  };
  for (const CheckCase& c : cases) {
    const MediaId id("u1", c.name, MediaId::kVideo);
    // The first case puts in nothing, so its checks run for an id the session does not know.
    if (c.kind)
      resources_->Put(id, c.kind, c.status, c.remotePubed);
    int got[4] = {};
    OnSdk([&] {
      got[0] = session_->CheckPublishMedia(id);
      got[1] = session_->CheckUnPublishMedia(id);
      got[2] = session_->CheckSubscribeMedia(id);
      got[3] = session_->CheckUnSubscribeMedia(id);
    });
    EXPECT_EQ(c.publish, got[0]) << c.name;
    EXPECT_EQ(c.unpublish, got[1]) << c.name;
    EXPECT_EQ(c.subscribe, got[2]) << c.name;
    EXPECT_EQ(c.unsubscribe, got[3]) << c.name;
  }
}

// --- Remote streams in a description -----------------------------------------

const char kRemoteVideoLines[] =
    "a=ssrc-group:FID 3001 3002\r\n"
    "a=ssrc:3001 cname:pubcname\r\n"
    "a=ssrc:3001 msid:pubstream pubvideo\r\n"
    "a=ssrc:3001 mslabel:pubstream\r\n"
    "a=ssrc:3001 label:pubvideo\r\n"
    "a=ssrc:3002 cname:pubcname\r\n"
    "a=ssrc:3002 msid:pubstream pubvideo\r\n"
    "a=ssrc:3002 mslabel:pubstream\r\n"
    "a=ssrc:3002 label:pubvideo";

// The loopback answer without its video section.
std::unique_ptr<SDI> AudioOnlyLoopback() {
  std::unique_ptr<SDI> desc =
      Parse(SDI::kAnswer, SDPUtils::getLoopbackSdp(true));
  // Removing a section leaves its transport and its name in the BUNDLE group, so all three are
  // removed one by one.
  desc->description()->RemoveContentByName("video");
  desc->description()->RemoveTransportInfoByName("video");
  cricket::ContentGroup bundle("BUNDLE");
  bundle.AddContentName("audio");
  // The old group goes before the new one is added, because GetGroupByName would otherwise find
  // the one that still names video.
  desc->description()->RemoveGroupByName("BUNDLE");
  desc->description()->AddGroup(bundle);
  return desc;
}

TEST(SessionDescriptionEditsTest, MissingAudioSectionIsNamedInTheLog) {
  std::unique_ptr<SDI> desc =
      Parse(SDI::kAnswer, SDPUtils::getLoopbackSdp(true));
  // Only the section goes here; its transport stays, unlike in AudioOnlyLoopback.
  desc->description()->RemoveContentByName("audio");
  rtc::LogCapture log(rtc::LS_WARNING);
  // Set to the opposite of what is expected, so the check below shows that the function wrote it.
  bool existed = true;
  std::string text = "a=ssrc:4001 cname:c\r\na=ssrc:4001 msid:mic micaudio";
  uint32_t first = 0;
  GetSdpWithStreamRemoteAudio(desc.get(), &existed, &text, &first);
  EXPECT_FALSE(existed);
  EXPECT_TRUE(log.Contains(" audioContent is null"));
  EXPECT_TRUE(Has(text, "m=audio")) << SDPUtils::maskSecrets(text);
  // The section was made for the text only, so the description itself must be without it again.
  EXPECT_EQ(nullptr, desc->description()->GetContentByName("audio"));
}

TEST(SessionDescriptionEditsTest, StreamOfAMissingSectionIsWrittenButNotKept) {
  std::unique_ptr<SDI> desc = AudioOnlyLoopback();
  bool existed = true;
  // The same string goes in as the stream's lines and comes back as the whole description.
  std::string text = kRemoteVideoLines;
  uint32_t first = 0;
  GetSdpWithStreamRemoteVideo(desc.get(), &existed, &text, &first);
  EXPECT_FALSE(existed);
  EXPECT_EQ(3001u, first);
  // Reads the result back, which shows that the added section is valid SDP and not just that its
  // lines are present.
  std::unique_ptr<SDI> written = Parse(SDI::kAnswer, text);
  ASSERT_NE(nullptr, written) << text;
  const auto* video = static_cast<const cricket::MediaContentDescription*>(
      written->description()->GetContentDescriptionByName("video"));
  ASSERT_NE(nullptr, video) << text;
  // The FID group and the common msid make 3001 and 3002 one stream with two ssrcs, not two
  // streams.
  ASSERT_EQ(1u, video->streams().size());
  EXPECT_TRUE(video->streams()[0].has_ssrc(3002));
  EXPECT_NE(nullptr, written->description()->GetTransportInfoByName("video"));
  // The description is as it was, but for its BUNDLE group.
  EXPECT_EQ(nullptr, desc->description()->GetContentByName("video"));
  EXPECT_EQ(nullptr, desc->description()->GetTransportInfoByName("video"));
  const cricket::ContentGroup* bundle =
      desc->description()->GetGroupByName("BUNDLE");
  ASSERT_NE(nullptr, bundle);
  // The group keeps the name although section and transport are gone. Code that walks the group
  // must therefore expect a name without a section.
  EXPECT_TRUE(bundle->HasContentName("video"));
  EXPECT_TRUE(bundle->HasContentName("audio"));
}

TEST(SessionDescriptionEditsTest, StreamOfAnExistingSectionStays) {
  std::unique_ptr<SDI> desc =
      Parse(SDI::kAnswer, SDPUtils::getLoopbackSdp(false));
  bool existed = false;
  std::string text =
      "a=ssrc:4001 cname:c\r\na=ssrc:4001 msid:mic micaudio\r\n"
      "a=ssrc:4001 mslabel:mic\r\na=ssrc:4001 label:micaudio";
  uint32_t first = 0;
  GetSdpWithStreamRemoteAudio(desc.get(), &existed, &text, &first);
  EXPECT_TRUE(existed);
  EXPECT_EQ(4001u, first);
  EXPECT_TRUE(Has(text, "a=ssrc:4001 cname:c"));
  // Read from the description and not from the text: a stream added to an existing section stays
  // there. The input ended without a line break, while each line given back ends with one.
  EXPECT_EQ(
      "a=ssrc:4001 cname:c\r\na=ssrc:4001 msid:mic micaudio\r\n"
      "a=ssrc:4001 mslabel:mic\r\na=ssrc:4001 label:micaudio\r\n",
      GetStreamInfo("audio", "mic", desc.get()));

  // And goes again by its label.
  std::string out;
  // "mic" is the stream's sync label; its track is called micaudio.
  RemoveStreamFromDesc(desc.get(), "audio", "mic", &out);
  EXPECT_FALSE(Has(out, "a=ssrc:4001"));
  EXPECT_EQ("", GetStreamInfo("audio", "mic", desc.get()));
  // A marker that shows |out| is not even cleared for a kind that is neither audio nor video.
  out = "kept";
  RemoveStreamFromDesc(desc.get(), "data", "mic", &out);
  EXPECT_EQ("kept", out);
}

TEST(SessionDescriptionEditsTest, DeletingFromAnAnswerText) {
  std::unique_ptr<SDI> desc =
      Parse(SDI::kAnswer, SDPUtils::getLoopbackSdp(true));
  std::string text = kRemoteVideoLines;
  uint32_t first = 0;
  bool existed = false;
  GetSdpWithStreamRemoteVideo(desc.get(), &existed, &text, &first);
  ASSERT_TRUE(Has(text, "a=ssrc:3001"));
  EXPECT_EQ(0, DeleteRemoteStreamFromSDP("pubstream", "video", &text));
  // The prefix covers both ssrcs, 3001 and 3002, so the second of the FID pair must go as well.
  EXPECT_FALSE(Has(text, "a=ssrc:300"));
  // Only the stream is deleted; its section remains.
  EXPECT_TRUE(Has(text, "m=video"));

  std::string other = SDPUtils::getLoopbackSdp(true);
  EXPECT_EQ(0, DeleteRemoteStreamFromSDP("pubstream", "screen", &other));
  EXPECT_EQ("", other);

  std::string bad = "not sdp";
  EXPECT_EQ(1001, DeleteRemoteStreamFromSDP("pubstream", "video", &bad));
  EXPECT_EQ("not sdp", bad);
}

TEST(SessionDescriptionEditsTest, BundleGroupAndTransports) {
  std::unique_ptr<SDI> desc =
      Parse(SDI::kAnswer, SDPUtils::getLoopbackSdp(true));
  desc->description()->RemoveGroupByName("BUNDLE");
  // With no group to extend, the fixed list is written whole, whether or not the description has
  // such sections. The comparison below also checks its order.
  EnsureBundleGroup(desc.get(), "audio");
  const cricket::ContentGroup* bundle =
      desc->description()->GetGroupByName("BUNDLE");
  ASSERT_NE(nullptr, bundle);
  EXPECT_EQ((cricket::ContentNames{"data", "video", "audio"}),
            bundle->content_names());

  bool existed = false;
  EnsureTransportInfo(desc.get(), &existed, "audio");
  EXPECT_TRUE(existed);
  // No section has this name, so a transport is made for it by copying. Its ufrag and fingerprint
  // below are those of the source, while the candidates are left out.
  EnsureTransportInfo(desc.get(), &existed, "screen");
  EXPECT_FALSE(existed);
  const cricket::TransportInfo* made =
      desc->description()->GetTransportInfoByName("screen");
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(SDPUtils::kLoopbackIceUfrag, made->description.ice_ufrag);
  EXPECT_NE(nullptr, made->description.identity_fingerprint);
  EXPECT_TRUE(made->description.candidates.empty());
}

TEST(SessionDescriptionEditsTest, SmallHelpers) {
  // The two numberings swap audio and video: audio is 1 in a media id and 2 in room_pdu.
  // ContentNameOfMediaType takes the room_pdu number, so a media id's type has to go through
  // ToPduMediaType first.
  EXPECT_EQ(2, ToPduMediaType(MediaId::kAudio));
  EXPECT_EQ(1, ToPduMediaType(MediaId::kVideo));
  EXPECT_EQ(3, ToPduMediaType(MediaId::kScreen));
  EXPECT_EQ("audio", ContentNameOfMediaType(2));
  EXPECT_EQ("video", ContentNameOfMediaType(1));
  EXPECT_EQ("video", ContentNameOfMediaType(3));
  EXPECT_EQ("", ContentNameOfMediaType(0));
  room_pdu::RoomResourceInfo info;
  // All three are made in one message, and the check below shows that each index fills a field of
  // its own.
  for (int index : {0, 1, 2}) {
    room_pdu::MediaStream* stream = GetResourceStream(&info, index);
    ASSERT_NE(nullptr, stream) << index;
    EXPECT_EQ(3u, stream->sdp_version());
  }
  EXPECT_TRUE(info.has_stream() && info.has_stream_assist1() &&
              info.has_stream_assist2());
  EXPECT_EQ(nullptr, GetResourceStream(&info, 3));
  EXPECT_EQ(nullptr, GetResourceStream(&info, -1));
}

// --- Secrets
// -------------------------------------------------------------------

// A whole negotiation, in both key exchanges, logs and reports no ICE
// password and no SDES key.
TEST_F(NegotiationTest, NoSecretInTheLogOfAWholeNegotiation) {
  // The most verbose level, so that no line escapes the search by its severity.
  rtc::LogCapture log(rtc::LS_SENSITIVE);
  for (bool dtls : {true, false}) {
    SetServerParams(dtls);
    ASSERT_EQ(0, LocalOffer());
    ASSERT_EQ(0, RemoteLoopback(dtls));
    // The exchange and the restart write the descriptions again, and the restart brings the fake's
    // second ICE password, looked for below as DefaultIcePwd(1).
    ASSERT_EQ(0, OnSdk([&] { return session_->ExchangeSdp(""); }));
    ASSERT_EQ(0, LocalOffer(true));
  }
  const std::string text = log.Text();
  // Without this an empty capture would pass the search below.
  ASSERT_TRUE(Has(text, "updateCodec4Desc"));
  for (const std::string& secret :
       {std::string(kServerPwdText), SDPUtils::sdesKey(),
        FakePeerConnection::DefaultIcePwd(0),
        FakePeerConnection::DefaultIcePwd(1)}) {
    EXPECT_FALSE(Has(text, secret)) << secret;
    // The session also reports its descriptions to the room, outside the log, so these texts are
    // searched for the same secrets.
    for (const auto& r : room_.reports())
      EXPECT_FALSE(Has(r.text, secret)) << secret;
  }
}

}  // namespace
}  // namespace rtcimp
