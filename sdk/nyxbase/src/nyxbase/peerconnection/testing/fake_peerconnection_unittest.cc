// The fake peer connection that the stream sessions' tests drive: a fake
// that answered on the caller's thread, lost a scripted outcome or
// recorded the wrong text would let session faults through.

#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/mediastream.h"
#include "talk/app/webrtc/testing/peerconnection_harness.h"
#include "talk/app/webrtc/videotrack.h"
#include "webrtc/base/event.h"

namespace rtcimp {
namespace testing {
namespace {

using webrtc::PeerConnectionInterface;
using webrtc::SessionDescriptionInterface;
typedef FakePeerConnection Fake;

// As the writer gives it back.
const char kCandidate[] =
    "candidate:1 1 udp 2130706431 10.0.0.1 5000 typ host generation 0";

// What one step told its observer, and where.
struct Answer {
  // Stays false in a default Answer, so a Wait that ran out of time can be told from a real
  // failure.
  bool done = false;
  bool succeeded = false;
  std::string error;
  std::string type;
  std::string sdp;
  // Null until a callback has run; Here fills it in.
  rtc::Thread* thread = nullptr;
};

// Observer of both step kinds; Wait returns once the step has answered.
class StepObserver : public webrtc::CreateSessionDescriptionObserver,
                     public webrtc::SetSessionDescriptionObserver {
 public:
  // Create observer: success.
  void OnSuccess(SessionDescriptionInterface* desc) override {
    // The callback owns the description, so it is freed on return. The type and text are therefore
    // copied into the Answer first.
    std::unique_ptr<SessionDescriptionInterface> owned(desc);
    Answer a = Here(true);
    a.type = desc->type();
    desc->ToString(&a.sdp);
    Keep(a);
  }
  // Set observer: success.
  void OnSuccess() override { Keep(Here(true)); }
  void OnFailure(const std::string& error) override {
    Answer a = Here(false);
    a.error = error;
    Keep(a);
  }

  // Gives up after five seconds with a failed expectation instead of hanging. The Answer returned
  // then still has done false unless an earlier one was kept. Each call uses up one signal.
  Answer Wait() {
    EXPECT_TRUE(event_.Wait(5000));
    std::lock_guard<std::mutex> lock(mutex_);
    return answer_;
  }
  int answers() const { return answers_; }

 private:
  // Has to be called on the thread the callback came on, since it notes the current thread.
  static Answer Here(bool succeeded) {
    Answer a;
    a.done = true;
    a.succeeded = succeeded;
    a.thread = rtc::Thread::Current();
    return a;
  }
  // The answer and the count are both stored before the event is set, so a test that Wait has
  // released sees them.
  void Keep(const Answer& a) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answer_ = a;
    }
    ++answers_;
    event_.Set();
  }

  std::mutex mutex_;
  Answer answer_;
  std::atomic<int> answers_{0};
  // Resets itself and starts unset: one Wait is released per signal.
  rtc::Event event_{false, false};
};

// Counted, as the fake keeps its own reference until a step is over (a
// silent one: as long as the fake lives).
typedef rtc::RefCountedObject<StepObserver> Counted;

// The harness's recording observer, which also counts the end of
// gathering and keeps the m-line of the last candidate.
class EventObserver : public webrtc::testing::RecordingObserver {
 public:
  // Does not pass the call on to the base class, so the end of gathering is missing from events()
  // and threads().
  void OnIceComplete() override { ++completes; }
  void OnIceCandidate(const webrtc::IceCandidateInterface* c) override {
    mline = c->sdp_mid() + " " + std::to_string(c->sdp_mline_index());
    RecordingObserver::OnIceCandidate(c);
  }
  // Raised on the signaling thread and read on the test's thread, hence atomic.
  std::atomic<int> completes{0};
  std::string mline;  // read after the events, which are synchronous
};

// The fixture owns one fake and the observer it reports to. pc_ is declared after events_, so it
// is destroyed first and the fixture's reference to the fake is gone before the observer is.
class FakePeerConnectionTest : public ::testing::Test {
 protected:
  // Runs |step| once against a fresh observer and returns its answer.
  Answer Run(Fake::Step step, const std::string& type = "offer",
             const std::string& sdp = std::string()) {
    rtc::scoped_refptr<Counted> ref(new Counted());
    Counted& observer = *ref;
    // Lives until Wait has returned, so it is still there while the step runs.
    webrtc::FakeConstraints constraints;
    switch (step) {
      case Fake::kCreateOffer:
        pc_->CreateOffer(&observer, &constraints);
        break;
      case Fake::kCreateAnswer:
        pc_->CreateAnswer(&observer, &constraints);
        break;
      case Fake::kSetLocal:
      case Fake::kSetRemote: {
        // An empty |sdp| stands for the default text of the given type. As |type| defaults to
        // "offer", Run(kSetRemote) alone applies a remote offer, not an answer.
        auto* desc = webrtc::CreateSessionDescription(
            type, sdp.empty() ? Fake::DefaultSdp(type, 0) : sdp);
        // An ASSERT cannot be used here, because it returns nothing and Run returns an Answer.
        EXPECT_NE(nullptr, desc);
        if (step == Fake::kSetLocal)
          pc_->SetLocalDescription(&observer, desc);
        else
          pc_->SetRemoteDescription(&observer, desc);
        break;
      }
    }
    return observer.Wait();
  }

  EventObserver events_;
  rtc::scoped_refptr<Fake> pc_ = Fake::Create(&events_);
};

// Takes each step through its outcomes on one shared fake. The remote offer is expected to succeed
// although a local offer was applied just before it, so the result must follow the script and not
// the signaling state.
TEST_F(FakePeerConnectionTest, EveryStepAnswersAsScriptedOnTheSignalingThread) {
  // Built with 7 so that it differs from the default offer, which is built with 0. Otherwise the
  // fake could ignore the scripted text unnoticed.
  const std::string given = Fake::DefaultSdp("offer", 7);
  struct Case {
    Fake::Step step;
    StepOutcome outcome;
    bool succeeded;
    std::string error;
    std::string sdp;  // what a create step hands over
  };
  const Case cases[] = {
      {Fake::kCreateOffer, StepOutcome::Succeed(), true, "",
       Fake::DefaultSdp("offer", 0)},
      {Fake::kCreateOffer, StepOutcome::Succeed(given), true, "", given},
      {Fake::kCreateOffer, StepOutcome::Fail("no offer"), false, "no offer",
       ""},
      {Fake::kCreateAnswer, StepOutcome::Succeed(), true, "",
       Fake::DefaultSdp("answer", 0)},
      {Fake::kCreateAnswer, StepOutcome::Fail("no answer"), false,
       "no answer", ""},
      {Fake::kSetLocal, StepOutcome::Succeed(), true, "", ""},
      {Fake::kSetLocal, StepOutcome::Fail("bad local"), false, "bad local",
       ""},
      {Fake::kSetRemote, StepOutcome::Succeed(), true, "", ""},
      {Fake::kSetRemote, StepOutcome::Fail("bad remote"), false, "bad remote",
       ""},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    // Puts the index of the case into failure messages.
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    // One outcome is queued and one step run per case, so nothing is left over for the next case.
    pc_->Script(c.step, c.outcome);
    Answer a = Run(c.step);
    EXPECT_TRUE(a.done);
    EXPECT_EQ(c.succeeded, a.succeeded);
    EXPECT_EQ(c.error, a.error);
    EXPECT_EQ(pc_->signaling_thread(), a.thread);
    // Rules out an answer given from inside the call, on the test's own thread.
    EXPECT_NE(rtc::Thread::Current(), a.thread);
    if (c.step == Fake::kCreateOffer || c.step == Fake::kCreateAnswer) {
      // The description goes through the real reader and writer.
      auto written = std::unique_ptr<SessionDescriptionInterface>(
          webrtc::CreateSessionDescription("offer", c.sdp));
      // Stays empty when the case's text does not read, which matches the empty text of a failed
      // answer. Answers are parsed as "offer" too, as only the text is compared here and the type
      // is checked below.
      std::string expected;
      if (written)
        written->ToString(&expected);
      EXPECT_EQ(expected, a.sdp);
      // A failed step hands over no description, so its type stays empty.
      if (c.succeeded) {
        EXPECT_EQ(c.step == Fake::kCreateOffer ? "offer" : "answer", a.type);
      }
    }
  }
}

// Scripted outcomes form a queue for each step, and the standing outcome is used once that queue
// is empty.
TEST_F(FakePeerConnectionTest, ScriptsRunInOrderThenTheStandingOutcome) {
  // Set before the scripts on purpose: it must not run ahead of them.
  pc_->SetDefault(Fake::kSetRemote, StepOutcome::Fail("standing"));
  pc_->Script(Fake::kSetRemote, StepOutcome::Fail("first"));
  pc_->Script(Fake::kSetRemote, StepOutcome::Succeed());
  // The first two runs use up "first" and the success. The third finds the queue empty and gets
  // "standing", and the fourth shows that the standing outcome is not used up.
  EXPECT_EQ("first", Run(Fake::kSetRemote).error);
  EXPECT_TRUE(Run(Fake::kSetRemote).succeeded);
  EXPECT_EQ("standing", Run(Fake::kSetRemote).error);
  EXPECT_EQ("standing", Run(Fake::kSetRemote).error);
  // Other steps keep their own script.
  EXPECT_TRUE(Run(Fake::kSetLocal).succeeded);
}

// A success scripted with text the reader rejects has to come back as a failure that says so, not
// as a null or empty description.
TEST_F(FakePeerConnectionTest, ScriptedTextThatDoesNotReadFailsTheStep) {
  pc_->Script(Fake::kCreateOffer, StepOutcome::Succeed("v=0\r\n"));
  Answer a = Run(Fake::kCreateOffer);
  EXPECT_FALSE(a.succeeded);
  EXPECT_NE(std::string::npos, a.error.find("does not read")) << a.error;
}

// A silent step is held by the fake until Complete is called for that kind of step. Until then its
// observer hears nothing and its description is not applied.
TEST_F(FakePeerConnectionTest, SilentStepAnswersOnlyWhenCompleted) {
  pc_->Script(Fake::kCreateOffer, StepOutcome::Silent());
  pc_->Script(Fake::kSetLocal, StepOutcome::Silent());
    rtc::scoped_refptr<Counted> create_ref(new Counted()), set_ref(new Counted());
  Counted& create = *create_ref;
  Counted& set = *set_ref;
  webrtc::FakeConstraints constraints;
  pc_->CreateOffer(&create, &constraints);
  pc_->SetLocalDescription(
      &set, webrtc::CreateSessionDescription("offer", Fake::DefaultSdp(
                                                          "offer", 0)));
  // Lets the signaling thread get through both steps. Without this, the zero answers below could
  // just mean that the steps had not run yet.
  pc_->Flush();
  EXPECT_EQ(0, create.answers());
  EXPECT_EQ(0, set.answers());
  EXPECT_EQ(1u, pc_->silent(Fake::kCreateOffer));
  EXPECT_EQ(1u, pc_->silent(Fake::kSetLocal));
  EXPECT_EQ(nullptr, pc_->local_description());
  // The description handed over is recorded all the same.
  ASSERT_EQ(1u, pc_->descriptions().size());
  EXPECT_EQ("offer", pc_->descriptions()[0].type);

  // A late answer still reaches the observer, on the signalling thread.
  EXPECT_TRUE(pc_->Complete(Fake::kSetLocal, StepOutcome::Succeed()));
  // Complete only starts the answer as far as this test relies on it; the checks below wait for it
  // to arrive.
  Answer a = set.Wait();
  EXPECT_TRUE(a.succeeded);
  EXPECT_EQ(pc_->signaling_thread(), a.thread);
  // The held description is applied on completion, so the state moves just as it does for a step
  // that answers at once.
  EXPECT_NE(nullptr, pc_->local_description());
  EXPECT_EQ(PeerConnectionInterface::kHaveLocalOffer,
            pc_->GetSignalingState());
  // The only held local step was completed above, so there is nothing left to answer. The held
  // create step must not be taken in its place.
  EXPECT_FALSE(pc_->Complete(Fake::kSetLocal, StepOutcome::Succeed()));
  EXPECT_EQ(1u, pc_->silent(Fake::kCreateOffer));
  EXPECT_EQ(0, create.answers());
}

// Checks that the fake releases its observers when it goes, whether their steps were held or still
// waiting.
TEST_F(FakePeerConnectionTest, DroppingTheFakeDropsItsHeldAndQueuedSteps) {
  rtc::scoped_refptr<Counted> observer(new Counted());
  pc_->Script(Fake::kCreateOffer, StepOutcome::Silent());
  webrtc::FakeConstraints constraints;
  pc_->CreateOffer(observer.get(), &constraints);
  // Has no script of its own, so it would answer by default; it may still be queued when the fake
  // is dropped.
  pc_->CreateOffer(observer.get(), &constraints);
  // Gives up the fixture's reference while one step is held and the other may be pending.
  pc_ = nullptr;
  // Each held or queued step kept its own reference; all are gone now,
  // and nothing answers after the fake went.
  EXPECT_TRUE(observer->HasOneRef());
  // The silent step never answers, and the second may or may not have run before the drop, so both
  // 0 and 1 are right.
  EXPECT_LE(observer->answers(), 1);
}

// Walks one negotiation: a local offer, a refused remote answer, then the same answer accepted.
// Only the applied descriptions may change the state.
TEST_F(FakePeerConnectionTest, AppliedDescriptionsMoveTheSignalingState) {
  const std::string offer = Fake::DefaultSdp("offer", 0);
  // Built with 3 so that its ICE credentials differ from the offer's, and the local and remote
  // texts cannot be mistaken for each other.
  const std::string answer = Fake::DefaultSdp("answer", 3);
  EXPECT_TRUE(Run(Fake::kSetLocal, "offer", offer).succeeded);
  EXPECT_EQ(PeerConnectionInterface::kHaveLocalOffer,
            pc_->GetSignalingState());
  // The refusal must leave no remote description behind and keep the state at have-local-offer, so
  // that the same answer can be applied next.
  pc_->Script(Fake::kSetRemote, StepOutcome::Fail("refused"));
  EXPECT_FALSE(Run(Fake::kSetRemote, "answer", answer).succeeded);
  EXPECT_EQ(nullptr, pc_->remote_description());
  EXPECT_EQ(PeerConnectionInterface::kHaveLocalOffer,
            pc_->GetSignalingState());
  EXPECT_TRUE(Run(Fake::kSetRemote, "answer", answer).succeeded);
  EXPECT_EQ(PeerConnectionInterface::kStable, pc_->GetSignalingState());
  ASSERT_NE(nullptr, pc_->remote_description());
  EXPECT_EQ("answer", pc_->remote_description()->type());
  EXPECT_NE(std::string::npos,
            pc_->remote_sdp().find("a=ice-ufrag:" + Fake::DefaultIceUfrag(3)));
  EXPECT_NE(std::string::npos,
            pc_->local_sdp().find("a=ice-ufrag:" + Fake::DefaultIceUfrag(0)));

  // Three set calls give three records: the offer, the refused answer and the accepted one.
  auto recorded = pc_->descriptions();
  ASSERT_EQ(3u, recorded.size());
  EXPECT_TRUE(recorded[0].local);
  EXPECT_EQ("offer", recorded[0].type);
  EXPECT_FALSE(recorded[1].local);
  EXPECT_EQ("answer", recorded[1].type);
  EXPECT_EQ(pc_->remote_sdp(), recorded[2].sdp);

  // Waits for reports still on their way before the events are read.
  pc_->Flush();
  // 1 is have-local-offer and 0 is stable. The refused answer adds no entry.
  EXPECT_EQ((std::vector<std::string>{"signaling 1", "signaling 0"}),
            events_.events());
  for (rtc::Thread* thread : events_.threads())
    EXPECT_EQ(pc_->signaling_thread(), thread);
}

// A plain offer carries the credentials of variant 0, and the restart offer that follows carries
// those of variant 1.
TEST_F(FakePeerConnectionTest, IceRestartOfferCarriesNewCredentials) {
  rtc::scoped_refptr<Counted> first_ref(new Counted()),
      second_ref(new Counted());
  Counted& first = *first_ref;
  Counted& second = *second_ref;
  webrtc::FakeConstraints plain, restart;
  restart.AddMandatory("IceRestart", "true");
  // Here only to show that optional constraints are recorded apart from mandatory ones.
  restart.AddOptional("dropReceiveMedia", "true");
  // Both offers are requested before either is awaited; each has its own observer, so the answers
  // cannot mix.
  pc_->CreateOffer(&first, &plain);
  pc_->CreateOffer(&second, &restart);
  EXPECT_NE(std::string::npos,
            first.Wait().sdp.find("a=ice-ufrag:" + Fake::DefaultIceUfrag(0)));
  const std::string restarted = second.Wait().sdp;
  EXPECT_NE(std::string::npos,
            restarted.find("a=ice-ufrag:" + Fake::DefaultIceUfrag(1)));
  EXPECT_NE(std::string::npos,
            restarted.find("a=ice-pwd:" + Fake::DefaultIcePwd(1)));

  auto calls = pc_->create_calls();
  ASSERT_EQ(2u, calls.size());
  EXPECT_TRUE(calls[0].mandatory.empty());
  ASSERT_EQ(1u, calls[1].mandatory.size());
  EXPECT_EQ("IceRestart", calls[1].mandatory[0].key);
  ASSERT_EQ(1u, calls[1].optional.size());
  EXPECT_EQ("dropReceiveMedia", calls[1].optional[0].key);
}

// Both streams are present for the offer, but "cam" is removed before the answer is made, so only
// the offer may show its track.
TEST_F(FakePeerConnectionTest, CreatedDescriptionsShowTheAddedTracks) {
  auto cam = webrtc::MediaStream::Create("cam");
  // No source is needed, since only the labels end up in the text.
  cam->AddTrack(webrtc::VideoTrack::Create("cam_v", nullptr));
  auto mic = webrtc::MediaStream::Create("mic");
  mic->AddTrack(webrtc::AudioTrack::Create("mic_a", nullptr));
  ASSERT_TRUE(pc_->AddLocalStream(cam.get()));
  ASSERT_TRUE(pc_->AddLocalStream(mic.get()));
  const std::string offer = Run(Fake::kCreateOffer).sdp;
  pc_->RemoveLocalStream(cam.get());
  const std::string answer = Run(Fake::kCreateAnswer).sdp;

  const std::string video_line = "a=ssrc:2001 msid:cam cam_v";
  const std::string audio_line = "a=ssrc:1001 msid:mic mic_a";
  // Each in its own section: audio comes first.
  const size_t video_section = offer.find("m=video");
  ASSERT_NE(std::string::npos, video_section);
  // A missing line would pass this check, because npos is larger than any position; the npos check
  // below catches that. The audio check needs no such help, as npos would fail EXPECT_LT.
  EXPECT_GT(offer.find(video_line), video_section);
  EXPECT_LT(offer.find(audio_line), video_section);
  EXPECT_NE(std::string::npos, offer.find(video_line));
  EXPECT_EQ(std::string::npos, answer.find(video_line)) << answer;
  EXPECT_NE(std::string::npos, answer.find(audio_line));
}

TEST_F(FakePeerConnectionTest, EventsReachTheObserverOnTheSignalingThread) {
  auto stream = webrtc::MediaStream::Create("remote-1");
  EXPECT_TRUE(pc_->FireIceCandidate("video", 1, kCandidate));
  // This text is cut short and does not parse, so the call returns false and the observer must not
  // hear of it.
  EXPECT_FALSE(pc_->FireIceCandidate("audio", 0, "candidate:1"));
  pc_->FireIceGatheringChange(PeerConnectionInterface::kIceGatheringComplete);
  pc_->FireIceComplete();
  pc_->FireIceConnectionChange(PeerConnectionInterface::kIceConnectionFailed);
  pc_->FireAddStream(stream.get());
  EXPECT_NE(nullptr, pc_->GetRemoteStreams()->FindByLabel("remote-1"));
  pc_->FireRenegotiationNeeded();
  pc_->FireRemoveStream(stream.get());
  // The fake keeps its remote stream list in step with the add and remove events it raises.
  EXPECT_EQ(0u, pc_->GetRemoteStreams()->count());

  EXPECT_EQ((std::vector<std::string>{kCandidate}), events_.candidates());
  EXPECT_EQ("video 1", events_.mline);
  EXPECT_EQ(1, events_.completes);
  // The numbers are enum values: gathering complete is 2 and connection failed is 4.
  EXPECT_EQ((std::vector<std::string>{"ice-gathering 2", "ice-connection 4",
                                      "add-stream remote-1", "renegotiation",
                                      "remove-stream remote-1"}),
            events_.events());
  // Every report, the candidate's included.
  ASSERT_EQ(6u, events_.threads().size());
  for (rtc::Thread* thread : events_.threads())
    EXPECT_EQ(pc_->signaling_thread(), thread);
  EXPECT_EQ(PeerConnectionInterface::kIceConnectionFailed,
            pc_->GetIceConnectionState());
  EXPECT_EQ(PeerConnectionInterface::kIceGatheringComplete,
            pc_->GetIceGatheringState());
}

// The fake records attempts, not just successes, so refused and late calls appear in the lists
// too.
TEST_F(FakePeerConnectionTest, RecordsCandidatesAndStreamsAndRefusesAfterClose) {
  std::unique_ptr<webrtc::IceCandidateInterface> candidate(
      webrtc::CreateIceCandidate("video", 1, kCandidate));
  ASSERT_NE(nullptr, candidate);
  EXPECT_TRUE(pc_->AddRemoteCandidate(candidate.get()));
  pc_->set_accept_candidates(false);
  EXPECT_FALSE(pc_->AddRemoteCandidate(candidate.get()));
  pc_->set_accept_candidates(true);

  auto cam = webrtc::MediaStream::Create("cam");
  // A different object with the same label, to show that duplicates are refused by label.
  auto cam_again = webrtc::MediaStream::Create("cam");
  auto mic = webrtc::MediaStream::Create("mic");
  EXPECT_TRUE(pc_->AddLocalStream(cam.get()));
  EXPECT_FALSE(pc_->AddLocalStream(cam_again.get()));
  EXPECT_TRUE(pc_->AddLocalStream(mic.get()));
  pc_->RemoveLocalStream(cam.get());
  EXPECT_EQ(nullptr, pc_->GetLocalStreams()->FindByLabel("cam"));
  EXPECT_NE(nullptr, pc_->GetLocalStreams()->FindByLabel("mic"));

  pc_->Close();
  EXPECT_EQ(PeerConnectionInterface::kClosed, pc_->GetSignalingState());
  EXPECT_FALSE(pc_->AddRemoteCandidate(candidate.get()));
  EXPECT_FALSE(pc_->AddLocalStream(cam.get()));
  EXPECT_EQ(1, pc_->closes());

  auto candidates = pc_->candidates();
  // One accepted, one refused by the switch and one refused after Close.
  ASSERT_EQ(3u, candidates.size());
  EXPECT_EQ("video", candidates[0].mid);
  EXPECT_EQ(1, candidates[0].index);
  EXPECT_EQ(kCandidate, candidates[0].line);
  // Four attempts: "cam", its refused duplicate, "mic", and "cam" again after Close.
  EXPECT_EQ((std::vector<std::string>{"cam", "cam", "mic", "cam"}),
            pc_->streams_added());
  EXPECT_EQ((std::vector<std::string>{"cam"}), pc_->streams_removed());
}

// A place keeps its first sink until that same sink is stopped; other callers still get 0 but
// change nothing.
TEST_F(FakePeerConnectionTest, EachSinkPlaceHoldsOneSink) {
  // Sinks are only compared, never called.
  char a_place, b_place;
  auto* a = reinterpret_cast<webrtc::MixerParticipant*>(&a_place);
  auto* b = reinterpret_cast<webrtc::MixerParticipant*>(&b_place);
  EXPECT_EQ(0, pc_->StartRemoteAudioFrameCallback("t1", a));
  EXPECT_EQ(0, pc_->StartRemoteAudioFrameCallback("t1", b));
  EXPECT_EQ(a, pc_->remote_audio_sink("t1"));
  EXPECT_EQ(0, pc_->StopRemoteAudioFrameCallback("t1", b));
  EXPECT_EQ(a, pc_->remote_audio_sink("t1"));
  EXPECT_EQ(0, pc_->StartRemoteAudioFrameCallback("", b));
  EXPECT_EQ(b, pc_->remote_audio_sink(""));
  // A null sink is the one start that returns an error here.
  EXPECT_EQ(-1, pc_->StartRemoteAudioFrameCallback("t2", nullptr));
  EXPECT_EQ(0, pc_->StartLocalAudioFrameCallback(b));
  EXPECT_EQ(0, pc_->StopLocalAudioFrameCallback(b));
  EXPECT_EQ(nullptr, pc_->local_audio_sink());
  // Five remote calls and two local ones, including those that had no effect.
  EXPECT_EQ(7u, pc_->audio_sink_calls().size());

  char v_place;
  auto* v = reinterpret_cast<webrtc::EncodedFrameObserver*>(&v_place);
  EXPECT_TRUE(pc_->RegisterVideoEncodedCallback("cam", v, true));
  EXPECT_EQ(v, pc_->video_sink("cam"));
  // A null observer clears the place, and this call is recorded as well.
  pc_->RegisterVideoEncodedCallback("cam", nullptr, false);
  EXPECT_EQ(nullptr, pc_->video_sink("cam"));
  ASSERT_EQ(2u, pc_->video_sink_calls().size());
  EXPECT_TRUE(pc_->video_sink_calls()[0].continue_decoding);

  pc_->SetVideoBitrateRange("cam", 100, 800, true);
  ASSERT_EQ(1u, pc_->bitrate_calls().size());
  EXPECT_EQ(800, pc_->bitrate_calls()[0].max_kbps);
}

// A session's worker negotiating while the test raises events and reads
// the records: what the ThreadSanitizer build is about.
TEST_F(FakePeerConnectionTest, NegotiationMeetsEventsAndReadsSafely) {
  // Must be even, because the loop below splits the cycles equally between two states.
  constexpr int kCycles = 40;
  // With each remote answer refused, the state stays at have-local-offer. The fake is still
  // expected to report it once per applied offer, 40 times in all.
  pc_->SetDefault(Fake::kSetRemote, StepOutcome::Fail("refused"));
  std::atomic<int> failures{0};
  std::thread worker([&] {
    for (int i = 0; i < kCycles; ++i) {
      Answer offer = Run(Fake::kCreateOffer);
      Answer local = Run(Fake::kSetLocal, "offer", offer.sdp);
      Answer remote = Run(Fake::kSetRemote, "answer");
      // Adds 0 for a good cycle: offer and local succeed and remote does not. Each deviation adds
      // 1.
      failures += !offer.succeeded + !local.succeeded + remote.succeeded;
    }
  });
  for (int i = 0; i < kCycles; ++i) {
    // Odd cycles report checking (1) and even ones connected (2), so 20 of each are expected.
    pc_->FireIceConnectionChange(
        i % 2 ? PeerConnectionInterface::kIceConnectionChecking
              : PeerConnectionInterface::kIceConnectionConnected);
    // The results are dropped; these calls are here to read shared records while the worker
    // changes them.
    pc_->descriptions();
    pc_->local_sdp();
    pc_->GetSignalingState();
  }
  worker.join();
  EXPECT_EQ(0, failures);
  // Each cycle records a local and a remote description, refused or not: 80 in total.
  EXPECT_EQ(2u * kCycles, pc_->descriptions().size());
  pc_->Flush();
  EXPECT_EQ(kCycles / 2, events_.Count("ice-connection 1"));
  EXPECT_EQ(kCycles / 2, events_.Count("ice-connection 2"));
  // Only the local offers applied.
  EXPECT_EQ(kCycles, events_.Count("signaling 1"));
}

// Answers a statistics request and notes the thread it came on.
class StatsAnswer : public webrtc::StatsObserver {
 public:
  // Sets the event last, so the plain fields are complete once a waiter wakes.
  void OnComplete(const webrtc::StatsReports& reports) override {
    count = reports.size();
    thread = rtc::Thread::Current();
    done.Set();
  }
  size_t count = 0;
  rtc::Thread* thread = nullptr;
  rtc::Event done{false, false};
};

TEST_F(FakePeerConnectionTest, StatisticsAnswerLaterOnTheSignalingThread) {
  rtc::scoped_refptr<StatsAnswer> answer(
      new rtc::RefCountedObject<StatsAnswer>());
  // Two default entries are enough, as only the number delivered is checked.
  webrtc::StatsReports reports(2);
  pc_->set_stats(reports);
  EXPECT_TRUE(pc_->GetStats(answer.get(), nullptr,
                            PeerConnectionInterface::kStatsOutputLevelStandard));
  // Stops the test on a timeout, since count and thread may be read only after the event.
  ASSERT_TRUE(answer->done.Wait(5000));
  EXPECT_EQ(2u, answer->count);
  EXPECT_EQ(pc_->signaling_thread(), answer->thread);
  EXPECT_EQ(1, pc_->stats_requests());
}

}  // namespace
}  // namespace testing
}  // namespace rtcimp
