#include "talk/app/webrtc/peerconnection.h"

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/app/webrtc/dtlsidentitystore.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/app/webrtc/testing/fakedtlsidentityobserver.h"
#include "talk/app/webrtc/testing/peerconnection_harness.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/session/media/mediasession.h"
#include "webrtc/base/event.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/ice/client/portallocator.h"

namespace webrtc {
namespace {

using testing::FactoryHarness;
using testing::RecordingObserver;

class OfferResult : public CreateSessionDescriptionObserver {
 public:
  void OnSuccess(SessionDescriptionInterface* desc) override {
    description.reset(desc);
    done = true;
    finished.Set();
  }
  void OnFailure(const std::string& text) override {
    error = text;
    done = true;
    finished.Set();
  }
  std::atomic<bool> done{false};
  rtc::Event finished{false, false};
  std::unique_ptr<SessionDescriptionInterface> description;
  std::string error;
};

class SetResult : public SetSessionDescriptionObserver {
 public:
  void OnSuccess() override {
    calls.push_back("success");
    answered.Set();
  }
  void OnFailure(const std::string& error) override {
    calls.push_back("failure " + error);
    answered.Set();
  }
  std::vector<std::string> calls;
  // Set once an answer is in |calls|: a thread other than the signalling
  // thread reads |calls| after waiting for it.
  rtc::Event answered{false, false};
};

class StatsResult : public StatsObserver {
 public:
  void OnComplete(const StatsReports& r) override {
    reports = r;
    ++completions;
  }
  StatsReports reports;
  int completions = 0;
};

template <typename T>
rtc::scoped_refptr<T> Make() {
  return new rtc::RefCountedObject<T>();
}

// What the factory's identity store holds, read on the signalling thread.
struct StoreCounts {
  size_t spares = 0;
  int generating = -1;
  size_t waiting = 0;
};

StoreCounts Counts(FactoryHarness* harness) {
  StoreCounts counts;
  if (DtlsIdentityStore* store = harness->target()->dtls_identity_store()) {
    counts.spares = store->free_identities_for_testing();
    counts.generating = store->pending_jobs_for_testing();
    counts.waiting = store->waiting_observers_for_testing();
  }
  return counts;
}

// Whether the store holds all its spares, nobody waiting and nothing being
// made, within 20 s (an ECDSA key takes well under a millisecond; the
// bound is for the threads' start on a loaded machine).
bool WaitForSpares(FactoryHarness* harness) {
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const StoreCounts counts = harness->signaling()->Invoke<StoreCounts>(
        [harness] { return Counts(harness); });
    if (counts.spares == DtlsIdentityStore::kSpareIdentities &&
        counts.generating == 0 && counts.waiting == 0)
      return true;
    if (std::chrono::steady_clock::now() >= give_up)
      return false;
    std::this_thread::yield();
  }
}

class PeerConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_ = harness_.Create(&observer_);
    ASSERT_TRUE(pc_);
  }
  void TearDown() override { pc_ = nullptr; }

  PeerConnection* target() {
    return static_cast<PeerConnection*>(
        static_cast<PeerConnectionProxy*>(pc_.get())->target());
  }
  // Runs what was posted before this call on the signalling thread.
  void Flush() { pc_->GetSignalingState(); }

  rtc::scoped_refptr<MediaStreamInterface> Stream(const std::string& label) {
    rtc::scoped_refptr<MediaStreamInterface> stream =
        harness_.factory()->CreateLocalMediaStream(label);
    stream->AddTrack(harness_.factory()
                         ->CreateAudioTrack(label + "-audio",
                                            harness_.factory()
                                                ->CreateAudioSource(nullptr)
                                                .get())
                         .get());
    return stream;
  }

  // Waits for the offer or answer of a creation call, which may wait for
  // an identity from the generation thread; bounded.
  std::unique_ptr<SessionDescriptionInterface> Await(OfferResult* result) {
    result->finished.Wait(20000);
    Flush();
    EXPECT_TRUE(result->done);
    EXPECT_EQ("", result->error);
    return std::move(result->description);
  }

  // The answers of a description's setting: the channels it brings are
  // made on the worker thread first, which takes a while on a loaded
  // machine. Read on the signalling thread, where they are written;
  // bounded.
  std::vector<std::string> AwaitSet(SetResult* set) {
    std::vector<std::string> calls;
    for (int i = 0; i < 1000 && calls.empty(); ++i) {
      calls = harness_.signaling()->Invoke<std::vector<std::string>>(
          [set] { return set->calls; });
      if (calls.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return calls;
  }
  // How often a stats request completed, once it did: the report is
  // gathered off the signalling thread first. Bounded.
  int AwaitStats(StatsResult* stats) {
    int completions = 0;
    for (int i = 0; i < 1000 && completions == 0; ++i) {
      completions = harness_.signaling()->Invoke<int>(
          [stats] { return stats->completions; });
      if (completions == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return completions;
  }

  FactoryHarness harness_;
  RecordingObserver observer_;
  rtc::scoped_refptr<PeerConnectionInterface> pc_;
};

TEST_F(PeerConnectionTest, InitializeSetsAllocatorFlagsFromConstraints) {
  struct Case {
    const char* mandatory_ipv6;
    const char* optional_ipv6;
    int tcp_policy;
    uint32_t expected_flags;
  } cases[] = {
      {nullptr, nullptr, 0, 0x1c0},
      {"false", nullptr, 0, 0x180},
      {nullptr, "false", 0, 0x180},
      // An unreadable value counts as not found: IPv6 stays on.
      {"maybe", nullptr, 0, 0x1c0},
      // The mandatory value is looked up first.
      {"true", "false", 0, 0x1c0},
      {nullptr, nullptr, 1, 0x1c8},
  };
  for (const Case& c : cases) {
    FakeConstraints constraints;
    if (c.mandatory_ipv6)
      constraints.AddMandatory("googIPv6", c.mandatory_ipv6);
    if (c.optional_ipv6)
      constraints.AddOptional("googIPv6", c.optional_ipv6);
    PeerConnectionInterface::RTCConfiguration config;
    config.tcp_candidate_policy = c.tcp_policy;
    RecordingObserver observer;
    rtc::LogCapture log(rtc::LS_INFO);
    rtc::scoped_refptr<PeerConnectionInterface> pc =
        harness_.Create(&observer, config, &constraints);
    ASSERT_TRUE(pc);
    cricket::PortAllocator* allocator =
        static_cast<PeerConnection*>(
            static_cast<PeerConnectionProxy*>(pc.get())->target())
            ->port_allocator();
    EXPECT_EQ(c.expected_flags, allocator->flags() & 0x1ff)
        << (c.mandatory_ipv6 ? c.mandatory_ipv6 : "-") << " "
        << (c.optional_ipv6 ? c.optional_ipv6 : "-") << " " << c.tcp_policy;
    EXPECT_EQ(50u, allocator->step_delay());
    EXPECT_EQ(c.tcp_policy == 1, log.Contains("TCP candidates are disabled."));
  }
  // The factory sets its options' ignore mask before each connection.
  EXPECT_EQ(16, harness_.allocators()->ignore_mask);
}

TEST_F(PeerConnectionTest, NoConnectionWithoutObserver) {
  EXPECT_FALSE(harness_.Create(nullptr));
}

// Its life in the log, with the members it holds, when the last release
// comes from another thread.
TEST_F(PeerConnectionTest, LogsItsLifeWithItsMembers) {
  rtc::LogCapture log(rtc::LS_INFO);
  RecordingObserver observer;
  rtc::scoped_refptr<PeerConnectionInterface> pc = harness_.Create(&observer);
  ASSERT_TRUE(pc);
  EXPECT_TRUE(log.Contains(
      ": webrtc::PeerConnection::Initialize: session_:1,stats_:1"));
  std::thread releaser([&pc]() { pc = nullptr; });
  releaser.join();
  EXPECT_TRUE(log.Contains(
      ": webrtc::PeerConnection::~PeerConnection: session_:1,stats_:1"));
}

TEST_F(PeerConnectionTest, LocalStreamsAndRenegotiation) {
  rtc::scoped_refptr<MediaStreamInterface> stream = Stream("s1");
  EXPECT_TRUE(pc_->AddLocalStream(stream.get()));
  EXPECT_EQ(1, observer_.Count("renegotiation"));
  EXPECT_EQ(1u, pc_->GetLocalStreams()->count());

  rtc::LogCapture log(rtc::LS_ERROR);
  rtc::scoped_refptr<MediaStreamInterface> same_label = Stream("s1");
  EXPECT_FALSE(pc_->AddLocalStream(same_label.get()));
  EXPECT_TRUE(log.Contains("MediaStream with label s1 is already added."));
  EXPECT_EQ(1, observer_.Count("renegotiation"));

  pc_->RemoveLocalStream(stream.get());
  EXPECT_EQ(2, observer_.Count("renegotiation"));
  EXPECT_EQ(0u, pc_->GetLocalStreams()->count());
}

TEST_F(PeerConnectionTest, CloseReportsInOrderAndRefusesStreams) {
  observer_.Clear();
  pc_->Close();
  const std::vector<std::string> expected = {
      "ice-connection 6", "ice-gathering 2", "signaling 5", "any 0"};
  EXPECT_EQ(expected, observer_.events());
  EXPECT_EQ(PeerConnectionInterface::kClosed, pc_->GetSignalingState());
  EXPECT_EQ(PeerConnectionInterface::kIceConnectionClosed,
            pc_->GetIceConnectionState());

  rtc::scoped_refptr<MediaStreamInterface> stream = Stream("late");
  EXPECT_FALSE(pc_->AddLocalStream(stream.get()));
  pc_->RemoveLocalStream(stream.get());
  EXPECT_EQ(0, observer_.Count("renegotiation"));
}

// Results promised for later never reach the observer inside the call.
TEST_F(PeerConnectionTest, DescriptionAndStatsResultsArePosted) {
  rtc::scoped_refptr<SetResult> set = Make<SetResult>();
  rtc::scoped_refptr<StatsResult> stats = Make<StatsResult>();
  PeerConnection* pc = target();
  bool stats_accepted = false;
  size_t calls_inside = 99;
  int completions_inside = 99;
  harness_.signaling()->Invoke<void>([&]() {
    pc->SetRemoteDescription(set.get(), nullptr);
    stats_accepted = pc->GetStats(stats.get(), nullptr,
                                  PeerConnectionInterface::kStatsOutputLevelStandard);
    calls_inside = set->calls.size();
    completions_inside = stats->completions;
  });
  Flush();
  EXPECT_EQ(0u, calls_inside);
  EXPECT_EQ(0, completions_inside);
  EXPECT_TRUE(stats_accepted);
  EXPECT_EQ(std::vector<std::string>{"failure SessionDescription is NULL."},
            AwaitSet(set.get()));
  ASSERT_EQ(1, AwaitStats(stats.get()));
  ASSERT_FALSE(stats->reports.empty());
  EXPECT_EQ(StatsReport::kStatsReportTypeSession, stats->reports[0]->type());

  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_FALSE(pc_->GetStats(nullptr, nullptr,
                             PeerConnectionInterface::kStatsOutputLevelStandard));
  EXPECT_TRUE(log.Contains("GetStats - observer is NULL."));
  pc_->SetLocalDescription(nullptr, nullptr);
  EXPECT_TRUE(log.Contains("SetLocalDescription - observer is NULL."));
}

TEST_F(PeerConnectionTest, OffersFromConstraintsAndFromOptions) {
  rtc::scoped_refptr<MediaStreamInterface> stream = Stream("s1");
  ASSERT_TRUE(pc_->AddLocalStream(stream.get()));

  // Constraints: no video wanted, audio from the stream.
  FakeConstraints constraints;
  constraints.AddMandatory("OfferToReceiveVideo", "false");
  rtc::scoped_refptr<OfferResult> from_constraints = Make<OfferResult>();
  pc_->CreateOffer(from_constraints.get(), &constraints);
  std::unique_ptr<SessionDescriptionInterface> offer =
      Await(from_constraints.get());
  ASSERT_TRUE(offer);
  EXPECT_NE(nullptr, cricket::GetFirstAudioContent(offer->description()));
  EXPECT_EQ(nullptr, cricket::GetFirstVideoContent(offer->description()));

  // The options form, through the proxy, ends in OnSuccess too.
  OfferAnswerOptions options;
  options.offerToReceiveVideo = 1;
  rtc::scoped_refptr<OfferResult> from_options = Make<OfferResult>();
  pc_->CreateOffer(from_options.get(), options);
  offer = Await(from_options.get());
  ASSERT_TRUE(offer);
  EXPECT_NE(nullptr, cricket::GetFirstVideoContent(offer->description()));

  rtc::LogCapture log(rtc::LS_ERROR);
  pc_->CreateOffer(nullptr, &constraints);
  pc_->CreateAnswer(nullptr, &constraints);
  EXPECT_TRUE(log.Contains("CreateOffer - observer is NULL."));
  EXPECT_TRUE(log.Contains("CreateAnswer - observer is NULL."));
}

TEST_F(PeerConnectionTest, FirstSctpDataChannelAsksForRenegotiation) {
  observer_.Clear();
  rtc::scoped_refptr<DataChannelInterface> first =
      pc_->CreateDataChannel("chat", nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ("chat", first->label());
  EXPECT_EQ(1, observer_.Count("renegotiation"));
  DataChannelInit init;
  init.protocol = "x";
  rtc::scoped_refptr<DataChannelInterface> second =
      pc_->CreateDataChannel("more", &init);
  ASSERT_TRUE(second);
  EXPECT_EQ("x", second->protocol());
  EXPECT_EQ(1, observer_.Count("renegotiation"));
}

TEST_F(PeerConnectionTest, ConnectionsShareTheFactorysIdentityStore) {
  DtlsIdentityStore* store = harness_.target()->dtls_identity_store();
  ASSERT_NE(nullptr, store);
  RecordingObserver other_observer;
  rtc::scoped_refptr<PeerConnectionInterface> other =
      harness_.Create(&other_observer);
  ASSERT_TRUE(other);
  EXPECT_EQ(store, harness_.target()->dtls_identity_store());

  // Without encryption a connection asks the store for nothing.
  FactoryHarness plain;
  ASSERT_TRUE(WaitForSpares(&plain));
  PeerConnectionFactoryInterface::Options options;
  options.disable_encryption = true;
  plain.factory()->SetOptions(options);
  RecordingObserver plain_observer;
  rtc::scoped_refptr<PeerConnectionInterface> unencrypted;
  const StoreCounts asked = plain.signaling()->Invoke<StoreCounts>([&] {
    unencrypted = plain.Create(&plain_observer);
    return Counts(&plain);
  });
  ASSERT_TRUE(unencrypted);
  EXPECT_EQ(DtlsIdentityStore::kSpareIdentities, asked.spares);
  EXPECT_EQ(0, asked.generating);
  EXPECT_EQ(0u, asked.waiting);
  unencrypted = nullptr;
}

// The spares are made as the factory starts, before anyone joins: the
// first connection and the next each take a ready identity, and each
// taking starts the generation that makes a spare again.
TEST(PeerConnectionFactoryIdentities, EachConnectionTakesASpareThatIsMadeAgain) {
  FactoryHarness harness;
  ASSERT_TRUE(WaitForSpares(&harness)) << "no spares before a connection";
  for (int join = 0; join < 2; ++join) {
    SCOPED_TRACE(join == 0 ? "the first connection" : "the second");
    RecordingObserver observer;
    rtc::scoped_refptr<PeerConnectionInterface> pc;
    // Read on the signalling thread before anything posted there runs:
    // what the connection's request took and started.
    const StoreCounts asked = harness.signaling()->Invoke<StoreCounts>([&] {
      pc = harness.Create(&observer);
      return Counts(&harness);
    });
    ASSERT_TRUE(pc);
    EXPECT_EQ(DtlsIdentityStore::kSpareIdentities - 1, asked.spares);
    EXPECT_EQ(1, asked.generating);
    // Answered by the spare's posted hand-over, not by that generation.
    EXPECT_EQ(1u, asked.waiting);
    EXPECT_TRUE(WaitForSpares(&harness));
    pc->Close();
    pc = nullptr;
  }
}

// The threads of this process whose system name starts with |prefix|.
int ThreadsNamed(const std::string& prefix) {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks)
    return -1;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.')
      continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name +
                       "/comm");
    std::string name;
    std::getline(comm, name);
    count += name.compare(0, prefix.size(), prefix) == 0;
  }
  closedir(tasks);
  return count;
}

// That count once it is |expected|, or as it stands after 5 s: a new thread
// names itself a moment after it starts, and the kernel drops a joined one
// from its list a moment after the join.
int ThreadsNamedOnceAt(const std::string& prefix, int expected) {
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int count = ThreadsNamed(prefix);
  while (count != expected && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
    count = ThreadsNamed(prefix);
  }
  return count;
}

TEST(PeerConnectionFactoryRelease, LeavesNoIdentityThreadBehind) {
  const std::string kName = "DtlsIdentity";
  ASSERT_EQ(0, ThreadsNamedOnceAt(kName, 0));
  {
    FactoryHarness harness;
    RecordingObserver observer;
    rtc::scoped_refptr<PeerConnectionInterface> pc = harness.Create(&observer);
    ASSERT_TRUE(pc);
    // The store's spare identity is being made right now.
    EXPECT_EQ(1, ThreadsNamedOnceAt(kName, 1));
    pc->Close();
    pc = nullptr;
  }
  // Released with a generation under way: the thread was joined, nothing
  // of it runs on into the process's exit.
  EXPECT_EQ(0, ThreadsNamedOnceAt(kName, 0));
}

// Counts the answers and tells when two have come.
class SignalingObserver : public FakeDtlsIdentityObserverBase {
 public:
  SignalingObserver(std::atomic<int>* answers, rtc::Event* both)
      : answers_(answers), both_(both) {}
  void OnFailure(int error) override {
    FakeDtlsIdentityObserverBase::OnFailure(error);
    Count();
  }
  void OnSuccessWithIdentityObj(rtc::SSLIdentity* identity) override {
    FakeDtlsIdentityObserverBase::OnSuccessWithIdentityObj(identity);
    Count();
  }

 private:
  void Count() {
    if (++*answers_ == 2)
      both_->Set();
  }
  std::atomic<int>* const answers_;
  rtc::Event* const both_;
};

// Key generation must not hold the worker, where the channels of the
// call that asked for the identity are made: identities keep coming while
// the worker is busy.
TEST_F(PeerConnectionTest, IdentitiesAreMadeWhileTheWorkerIsBusy) {
  DtlsIdentityStore* store = harness_.target()->dtls_identity_store();
  ASSERT_NE(nullptr, store);
  rtc::Event busy(false, false);
  rtc::Event release(false, false);
  std::thread holder([&] {
    harness_.worker()->Invoke<void>([&] {
      busy.Set();
      release.Wait(rtc::Event::kForever);
    });
  });
  ASSERT_TRUE(busy.Wait(20000));
  // Two requests: at most one is served by a spare made earlier, the other
  // needs a generation now.
  rtc::Event both(false, false);
  std::atomic<int> answers(0);
  rtc::scoped_refptr<SignalingObserver> first(
      new rtc::RefCountedObject<SignalingObserver>(&answers, &both));
  rtc::scoped_refptr<SignalingObserver> second(
      new rtc::RefCountedObject<SignalingObserver>(&answers, &both));
  harness_.signaling()->Invoke<void>([&] {
    store->RequestIdentity(first.get());
    store->RequestIdentity(second.get());
  });
  // Bounded: without a thread of its own the answers wait for the worker.
  const bool done = both.Wait(20000);
  release.Set();
  holder.join();
  EXPECT_TRUE(done);
  harness_.signaling()->Invoke<void>([&] {
    EXPECT_EQ(1u, first->identities.size());
    EXPECT_EQ(1u, second->identities.size());
  });
}

TEST_F(PeerConnectionTest, UpdateIceKeepsTheServersInUse) {
  PeerConnectionInterface::RTCConfiguration config;
  IceServer turn;
  turn.uri = "turn:user@127.0.0.1:3478";
  turn.password = "secret";
  config.servers.push_back(turn);
  RecordingObserver observer;
  rtc::scoped_refptr<PeerConnectionInterface> pc =
      harness_.Create(&observer, config);
  ASSERT_TRUE(pc);
  PeerConnection* target = static_cast<PeerConnection*>(
      static_cast<PeerConnectionProxy*>(pc.get())->target());
  bool same = false;
  bool other = true;
  rtc::LogCapture log(rtc::LS_INFO);
  harness_.signaling()->Invoke<void>([&]() {
    same = target->UpdateIce(config);
    PeerConnectionInterface::RTCConfiguration changed = config;
    changed.servers[0].uri = "turn:user@127.0.0.1:3479";
    other = target->UpdateIce(changed);
  });
  EXPECT_TRUE(same);
  EXPECT_FALSE(other);
  EXPECT_TRUE(log.Contains("UpdateIce: TurnServer Address: "));
  EXPECT_TRUE(log.Contains("the ones in use stay"));
  EXPECT_FALSE(log.Contains("secret"));
  EXPECT_FALSE(pc->UpdateIceServers(config.servers, nullptr));
}

class CountingMetrics : public MetricsObserverInterface {
 public:
  void IncrementCounter(int counter) override { counters.push_back(counter); }
  void AddHistogramSample(int, const std::string&) override {}
  std::vector<int> counters;
};

TEST_F(PeerConnectionTest, MetricsObserverCountsTheIpv6Setting) {
  rtc::scoped_refptr<CountingMetrics> metrics = Make<CountingMetrics>();
  pc_->RegisterMetricsObserver(metrics.get());
  EXPECT_EQ(std::vector<int>{1}, metrics->counters);
  pc_->RegisterMetricsObserver(nullptr);
}

TEST_F(PeerConnectionTest, MediaControlsWithoutChannelsRefuse) {
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_EQ(-1, pc_->EnableAudioLevelMonitor(true));
  EXPECT_FALSE(pc_->RegisterVideoEncodedCallback("v", nullptr, true));
  EXPECT_EQ(-1, pc_->StartRemoteAudioFrameCallback("a", nullptr));
  EXPECT_EQ(-1, pc_->StopRemoteAudioFrameCallback("a", nullptr));
  EXPECT_EQ(-1, pc_->StartLocalAudioFrameCallback(nullptr));
  EXPECT_EQ(-1, pc_->StopLocalAudioFrameCallback(nullptr));
  EXPECT_EQ(-1, pc_->SetVideoBitrateRange("v", 100, 500, true));
  EXPECT_FALSE(pc_->SetVideoChannelFlags(false, true));
  for (const char* name :
       {"webrtc::PeerConnection::RegisterVideoEncodedCallback",
        "webrtc::PeerConnection::StartRemoteAudioFrameCallback",
        "webrtc::PeerConnection::StopRemoteAudioFrameCallback",
        "webrtc::PeerConnection::StartLocalAudioFrameCallback",
        "webrtc::PeerConnection::StopLocalAudioFrameCallback"})
    EXPECT_TRUE(log.Contains(name)) << name;
  EXPECT_TRUE(log.Contains("Input params is invalid, callback =  "));
}

// Once a local description brings a video channel, the flags reach its
// media channel, whose answer comes back.
TEST_F(PeerConnectionTest, VideoChannelFlagsReachTheVideoMediaChannel) {
  OfferAnswerOptions options;
  options.offerToReceiveVideo = 1;
  rtc::scoped_refptr<OfferResult> offer = Make<OfferResult>();
  pc_->CreateOffer(offer.get(), options);
  std::unique_ptr<SessionDescriptionInterface> desc = Await(offer.get());
  ASSERT_TRUE(desc);
  rtc::scoped_refptr<SetResult> set = Make<SetResult>();
  pc_->SetLocalDescription(set.get(), desc.release());
  ASSERT_EQ(std::vector<std::string>{"success"}, AwaitSet(set.get()));
  rtc::LogCapture log;
  EXPECT_TRUE(pc_->SetVideoChannelFlags(false, true));
  EXPECT_TRUE(log.Contains("SetVideoChannelFlags: 0, 1"));
}

// The SDK's range comes in kbit/s, as the descriptions carry it; the send
// stream and the pacer count in bit/s. A range left in kbit/s gave a pacer
// target of 0 kbit/s, and a camera's packets could stay in the queue.
TEST_F(PeerConnectionTest,
       AVideoTracksBitrateRangeReachesTheMediaChannelInBps) {
  rtc::scoped_refptr<cricket::FakeVideoCapturer> camera =
      harness_.worker()->Invoke<rtc::scoped_refptr<cricket::FakeVideoCapturer>>(
          [] {
            return new rtc::RefCountedObject<cricket::FakeVideoCapturer>();
          });
  rtc::scoped_refptr<MediaStreamInterface> stream = Stream("s1");
  rtc::scoped_refptr<VideoSourceInterface> source =
      harness_.factory()->CreateVideoSource(camera.get(), nullptr);
  ASSERT_TRUE(source);
  ASSERT_TRUE(stream->AddTrack(
      harness_.factory()->CreateVideoTrack("s1-video", source.get()).get()));
  ASSERT_TRUE(pc_->AddLocalStream(stream.get()));
  rtc::scoped_refptr<OfferResult> offer = Make<OfferResult>();
  pc_->CreateOffer(offer.get(), nullptr);
  std::unique_ptr<SessionDescriptionInterface> desc = Await(offer.get());
  ASSERT_TRUE(desc);
  rtc::scoped_refptr<SetResult> set = Make<SetResult>();
  pc_->SetLocalDescription(set.get(), desc.release());
  ASSERT_EQ(std::vector<std::string>{"success"}, AwaitSet(set.get()));
  rtc::LogCapture log;
  EXPECT_EQ(0, pc_->SetVideoBitrateRange("s1-video", 500, 800, true));
  EXPECT_TRUE(log.Contains("SetMinMaxBitrate: 500000bps, 800000bps."))
      << log.Text();
  // A range that does not fit in bit/s (a caller giving bit/s) is refused,
  // not wrapped to a negative rate; the one set before stays.
  const struct {
    int min_kbps;
    int max_kbps;
  } refused[] = {{800000, 2500000}, {100, 2147484}, {-1, 800}};
  for (const auto& r : refused) {
    SCOPED_TRACE(::testing::Message() << r.min_kbps << "-" << r.max_kbps);
    rtc::LogCapture refusal;
    EXPECT_EQ(-1, pc_->SetVideoBitrateRange("s1-video", r.min_kbps,
                                            r.max_kbps, true));
    EXPECT_FALSE(refusal.Contains("SetMinMaxBitrate")) << refusal.Text();
  }
  EXPECT_EQ(0, pc_->SetVideoBitrateRange("s1-video", 100, 2147483, true));
}

TEST_F(PeerConnectionTest, DtmfSendersOnlyForLocalAudioTracks) {
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_FALSE(pc_->CreateDtmfSender(nullptr));
  EXPECT_TRUE(log.Contains("CreateDtmfSender - track is NULL."));

  rtc::scoped_refptr<MediaStreamInterface> stream = Stream("s1");
  AudioTrackInterface* track = stream->GetAudioTracks()[0].get();
  EXPECT_FALSE(pc_->CreateDtmfSender(track));
  EXPECT_TRUE(
      log.Contains("CreateDtmfSender is called with a non local audio track."));

  ASSERT_TRUE(pc_->AddLocalStream(stream.get()));
  rtc::scoped_refptr<DtmfSenderInterface> sender =
      pc_->CreateDtmfSender(track);
  ASSERT_TRUE(sender);
  EXPECT_EQ(track->GetId(), sender->track()->GetId());
  // No voice channel yet: nothing can be sent.
  EXPECT_FALSE(sender->CanInsertDtmf());
}


// Two threads use the proxy at once while the connection negotiates,
// gathers statistics and closes: every call runs on the signalling thread
// and every answer reaches its caller.
TEST_F(PeerConnectionTest, ProxyCallsFromTwoThreadsDuringNegotiationAndClose) {
  rtc::scoped_refptr<MediaStreamInterface> stream = Stream("s1");
  ASSERT_TRUE(pc_->AddLocalStream(stream.get()));
  std::atomic<int> applied{0};
  std::atomic<int> stats_calls{0};
  std::thread negotiate([&]() {
    for (int i = 0; i < 5; ++i) {
      rtc::scoped_refptr<OfferResult> offer = Make<OfferResult>();
      pc_->CreateOffer(offer.get(), nullptr);
      std::unique_ptr<SessionDescriptionInterface> desc = Await(offer.get());
      if (!desc)
        return;
      rtc::scoped_refptr<SetResult> set = Make<SetResult>();
      pc_->SetLocalDescription(set.get(), desc.release());
      if (set->answered.Wait(5000) &&
          set->calls == std::vector<std::string>{"success"})
        ++applied;
    }
  });
  std::thread statistics([&]() {
    rtc::scoped_refptr<StatsResult> stats = Make<StatsResult>();
    for (int i = 0; i < 40; ++i) {
      if (pc_->GetStats(stats.get(), nullptr,
                        PeerConnectionInterface::kStatsOutputLevelDebug))
        ++stats_calls;
      pc_->GetSignalingState();
      pc_->GetLocalStreams();
    }
  });
  negotiate.join();
  statistics.join();
  EXPECT_EQ(5, applied.load());
  EXPECT_EQ(40, stats_calls.load());
  EXPECT_EQ(PeerConnectionInterface::kHaveLocalOffer, pc_->GetSignalingState());

  std::thread late_stats([&]() {
    rtc::scoped_refptr<StatsResult> stats = Make<StatsResult>();
    for (int i = 0; i < 20; ++i)
      pc_->GetStats(stats.get(), nullptr,
                    PeerConnectionInterface::kStatsOutputLevelStandard);
  });
  pc_->Close();
  late_stats.join();
  EXPECT_EQ(PeerConnectionInterface::kClosed, pc_->GetSignalingState());
}

}  // namespace
}  // namespace webrtc
