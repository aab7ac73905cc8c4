// Call set-up: the time from building the connection objects until both
// ends are connected, in three calls on 127.0.0.1 measured in one run:
//  - aiortc calling aiortc, the reference;
//  - two of our connections, each on a factory of its own as two
//    participants would be, trading candidates as they are gathered (how
//    our rooms connect);
//  - ours calling aiortc, which needs the whole candidate list in the
//    offer, with and without TCP candidates (aiortc gathers UDP alone).
// Every side builds its connection objects inside the clock, and every side
// gathers on 127.0.0.1 alone. What a process does once stays outside: the
// program's start-up, the factory and libsrtp's start-up for ours, loading
// aiortc and its libsrtp binding for aiortc; so does the spare DTLS
// identity a factory keeps ready between calls. Needs
// /usr/bin/python3 with aiortc and NYX_SOURCE_ROOT (or the source root as
// the working folder).

#include <stdio.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "talk/app/webrtc/dtlsidentitystore.h"
#include "talk/app/webrtc/testing/aiortc_call.h"
#include "talk/session/media/srtpsession.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/openssl_tool.h"

namespace webrtc {
namespace {

using testing::AiortcCallPeer;
using testing::CreateResult;
using testing::FactoryHarness;
using testing::RecordingObserver;
using testing::SetResult;
using testing::WaitFor;

const int kTimeoutMs = 20000;

// Our two participants' factories, alive for the whole run as a client's
// is for its whole session: what a factory does once (SRTP library
// start-up, the first spare identity) is not part of any call.
FactoryHarness* g_factories[2] = {nullptr, nullptr};

bool Ready(AiortcCallPeer* peer) {
  std::string value;
  return peer->Expect("ready", kTimeoutMs, &value);
}

bool Connected(AiortcCallPeer* peer) {
  std::string value;
  while (peer->Expect("connection", kTimeoutMs, &value)) {
    if (value == "connected")
      return true;
  }
  return false;
}

// Wakes the benchmark's thread the moment a callback reports, where polling
// would add its period to every step of our side (aiortc's side is read
// from a pipe as its lines arrive).
class Bell {
 public:
  void Ring() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++rings_;
    }
    cv_.notify_all();
  }
  // Until |done| holds, checked at each ring; false after |timeout_ms|.
  template <typename F>
  bool WaitUntil(F done, int timeout_ms = kTimeoutMs) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(timeout_ms);
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      const uint64_t seen = rings_;
      lock.unlock();
      if (done())
        return true;
      lock.lock();
      if (!cv_.wait_until(lock, end, [&] { return rings_ != seen; }))
        return false;
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  uint64_t rings_ = 0;
};

class RingingObserver : public RecordingObserver {
 public:
  explicit RingingObserver(Bell* bell) : bell_(bell) {}
  void OnIceConnectionChange(
      PeerConnectionInterface::IceConnectionState state) override {
    RecordingObserver::OnIceConnectionChange(state);
    bell_->Ring();
  }
  void OnIceGatheringChange(
      PeerConnectionInterface::IceGatheringState state) override {
    RecordingObserver::OnIceGatheringChange(state);
    bell_->Ring();
  }

 protected:
  Bell* const bell_;
};

class RingingChannel : public ChannelEventObserver {
 public:
  explicit RingingChannel(Bell* bell) : bell_(bell) {}
  void OnStateChanged() override { bell_->Ring(); }
  void OnDataMessage(const DataMessage&) override {}

 private:
  Bell* const bell_;
};

class RingingCreate : public CreateResult {
 public:
  explicit RingingCreate(Bell* bell) : bell_(bell) {}
  void OnSuccess(SessionDescriptionInterface* desc) override {
    CreateResult::OnSuccess(desc);
    bell_->Ring();
  }
  void OnFailure(const std::string& text) override {
    CreateResult::OnFailure(text);
    bell_->Ring();
  }

 private:
  Bell* const bell_;
};

class RingingSet : public SetResult {
 public:
  explicit RingingSet(Bell* bell) : bell_(bell) {}
  void OnSuccess() override {
    SetResult::OnSuccess();
    bell_->Ring();
  }
  void OnFailure(const std::string& text) override {
    SetResult::OnFailure(text);
    bell_->Ring();
  }

 private:
  Bell* const bell_;
};

// Each share of the time, as its mean over the iterations.
void ReportShares(const std::map<std::string, double>& shares,
                  benchmark::State* state) {
  for (const auto& share : shares) {
    state->counters[share.first] =
        benchmark::Counter(share.second, benchmark::Counter::kAvgIterations);
  }
}

bool IceConnected(RecordingObserver* observer) {
  return observer->Has("ice-connection 2") || observer->Has("ice-connection 3");
}

// Until the factory holds a ready identity for its next connection, as it
// does between calls; a factory that has made no connection yet makes one
// and lets it go first.
bool WaitForSpareIdentity(FactoryHarness* harness) {
  auto store = [harness] {
    return harness->signaling()->Invoke<DtlsIdentityStore*>(
        [harness] { return harness->target()->dtls_identity_store(); });
  };
  if (!store()) {
    RecordingObserver observer;
    harness->Create(&observer)->Close();
  }
  return WaitFor([&] {
    return harness->signaling()->Invoke<bool>([harness] {
      DtlsIdentityStore* spare = harness->target()->dtls_identity_store();
      return spare && spare->has_free_identity_for_testing();
    });
  }, kTimeoutMs);
}

// What a participant brings to a call: a microphone track and a data
// channel; video is offered to receive.
rtc::scoped_refptr<PeerConnectionInterface> BuildCall(
    FactoryHarness* harness,
    PeerConnectionObserver* observer,
    bool tcp,
    rtc::scoped_refptr<DataChannelInterface>* channel) {
  PeerConnectionFactoryInterface* factory = harness->factory();
  PeerConnectionInterface::RTCConfiguration config;
  if (!tcp) {
    config.tcp_candidate_policy =
        PeerConnectionInterface::kTcpCandidatePolicyDisabled;
  }
  rtc::scoped_refptr<PeerConnectionInterface> pc =
      harness->Create(observer, config);
  rtc::scoped_refptr<MediaStreamInterface> stream =
      factory->CreateLocalMediaStream("ours");
  stream->AddTrack(
      factory->CreateAudioTrack("a", factory->CreateAudioSource(nullptr))
          .get());
  pc->AddLocalStream(stream.get());
  rtc::scoped_refptr<DataChannelInterface> dc =
      pc->CreateDataChannel("chat", nullptr);
  if (channel)
    *channel = dc;
  return pc;
}

std::unique_ptr<SessionDescriptionInterface> Create(
    Bell* bell,
    PeerConnectionInterface* pc,
    bool offer) {
  rtc::scoped_refptr<RingingCreate> result =
      new rtc::RefCountedObject<RingingCreate>(bell);
  if (offer) {
    OfferAnswerOptions options;
    options.offerToReceiveVideo = 1;
    pc->CreateOffer(result.get(), options);
  } else {
    pc->CreateAnswer(result.get(), nullptr);
  }
  bell->WaitUntil([&] {
    std::lock_guard<std::mutex> lock(result->mutex_);
    return result->done;
  });
  std::lock_guard<std::mutex> lock(result->mutex_);
  return std::move(result->description);
}

bool SetLocal(Bell* bell,
              PeerConnectionInterface* pc,
              std::unique_ptr<SessionDescriptionInterface> description) {
  rtc::scoped_refptr<RingingSet> set =
      new rtc::RefCountedObject<RingingSet>(bell);
  pc->SetLocalDescription(set.get(), description.release());
  return bell->WaitUntil([&] { return set->result != 0; }) &&
         set->result == 1;
}

bool SetRemote(Bell* bell,
               PeerConnectionInterface* pc,
               const std::string& type,
               const std::string& text) {
  rtc::scoped_refptr<RingingSet> set =
      new rtc::RefCountedObject<RingingSet>(bell);
  pc->SetRemoteDescription(set.get(),
                           CreateSessionDescription(type, text, nullptr));
  return bell->WaitUntil([&] { return set->result != 0; }) &&
         set->result == 1;
}

// Carries each gathered candidate to the other connection on a thread of
// its own: the two factories' signalling threads must not wait on each
// other. A direction opens once its receiver has a description to add
// candidates to.
class Courier {
 public:
  class Side : public RingingObserver {
   public:
    Side(Bell* bell, Courier* courier, int to)
        : RingingObserver(bell), courier_(courier), to_(to) {}
    void OnIceCandidate(const IceCandidateInterface* candidate) override {
      RecordingObserver::OnIceCandidate(candidate);
      std::string text;
      candidate->ToString(&text);
      courier_->Post(to_, {candidate->sdp_mid(), candidate->sdp_mline_index(),
                           text});
    }

   private:
    Courier* const courier_;
    const int to_;
  };

  Courier() : thread_([this] { Run(); }) {}
  ~Courier() { Stop(); }

  // No delivery runs once this returns.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
      thread_.join();
  }

  // Candidates for side |to| (0 or 1) go to |pc| from now on.
  void Open(int to, PeerConnectionInterface* pc) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      targets_[to] = pc;
    }
    cv_.notify_all();
  }
  // Candidates the receiver did not take: the offerer's RTCP candidates
  // once the answer has muxed RTCP, for one.
  int refused() const { return refused_; }

 private:
  struct Item {
    std::string mid;
    int index;
    std::string text;
  };

  void Post(int to, const Item& item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queues_[to].push_back(item);
    }
    cv_.notify_all();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      int to = -1;
      for (int i = 0; i < 2 && to < 0; ++i) {
        if (targets_[i] && !queues_[i].empty())
          to = i;
      }
      if (to < 0) {
        cv_.wait(lock);
        continue;
      }
      Item item = queues_[to].front();
      queues_[to].pop_front();
      PeerConnectionInterface* pc = targets_[to];
      lock.unlock();
      std::unique_ptr<IceCandidateInterface> candidate(
          CreateIceCandidate(item.mid, item.index, item.text));
      if (!candidate || !pc->AddRemoteCandidate(candidate.get()))
        ++refused_;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  bool stop_ = false;
  PeerConnectionInterface* targets_[2] = {nullptr, nullptr};
  std::deque<Item> queues_[2];
  std::atomic<int> refused_{0};
  std::thread thread_;
};

void BM_AiortcToAiortc(benchmark::State& state) {
  rtc::TempFolder folder;
  for (auto _ : state) {
    AiortcCallPeer offerer;
    AiortcCallPeer answerer;
    if (!offerer.Start("offer", folder.Path("offer.err"), "wait") ||
        !answerer.Start("answer", folder.Path("answer.err")) ||
        !Ready(&offerer) || !Ready(&answerer)) {
      state.SkipWithError("aiortc did not start");
      return;
    }
    const double start = testing::WallMs();
    offerer.Send("go", "");
    std::string offer;
    std::string answer;
    if (!offerer.ReadSdp(kTimeoutMs, &offer) || !answerer.SendSdp(offer) ||
        !answerer.ReadSdp(kTimeoutMs, &answer) || !offerer.SendSdp(answer)) {
      state.SkipWithError("no descriptions");
      return;
    }
    const bool a = Connected(&offerer);
    const bool b = Connected(&answerer);
    const double elapsed = testing::WallMs() - start;
    if (!a || !b) {
      state.SkipWithError("not connected");
      return;
    }
    state.SetIterationTime(elapsed / 1000.0);
    offerer.Send("close", "");
    answerer.Send("close", "");
  }
}
BENCHMARK(BM_AiortcToAiortc)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Connected: ICE on both ends and each end's data channel open, which
// takes DTLS and the SCTP association on top.
void BM_OursToOursTrickle(benchmark::State& state) {
  std::map<std::string, double> shares;
  FactoryHarness* offerer = g_factories[0];
  FactoryHarness* answerer = g_factories[1];
  for (auto _ : state) {
    if (!WaitForSpareIdentity(offerer) || !WaitForSpareIdentity(answerer)) {
      state.SkipWithError("no DTLS identity");
      return;
    }
    Bell bell;
    Courier courier;
    Courier::Side offerer_side(&bell, &courier, 1);
    Courier::Side answerer_side(&bell, &courier, 0);
    RingingChannel offerer_ring(&bell);
    RingingChannel answerer_ring(&bell);
    rtc::scoped_refptr<DataChannelInterface> offerer_channel;
    rtc::scoped_refptr<DataChannelInterface> answerer_channel;

    const double start = testing::WallMs();
    rtc::scoped_refptr<PeerConnectionInterface> a =
        BuildCall(offerer, &offerer_side, true, &offerer_channel);
    rtc::scoped_refptr<PeerConnectionInterface> b =
        BuildCall(answerer, &answerer_side, true, &answerer_channel);
    // Before the connections go: the courier stops, the channels let go
    // of their observers.
    struct Quiet {
      Courier* courier;
      DataChannelInterface* channels[2];
      ~Quiet() {
        courier->Stop();
        for (DataChannelInterface* channel : channels)
          channel->ClearObserver();
      }
    } quiet{&courier, {offerer_channel.get(), answerer_channel.get()}};
    offerer_channel->SetObserver(&offerer_ring);
    answerer_channel->SetObserver(&answerer_ring);
    const double built = testing::WallMs();
    std::unique_ptr<SessionDescriptionInterface> offer =
        Create(&bell, a.get(), true);
    std::string offer_text;
    if (!offer || !offer->ToString(&offer_text) ||
        !SetLocal(&bell, a.get(), std::move(offer))) {
      state.SkipWithError("no offer");
      return;
    }
    courier.Open(0, a.get());
    const double offered = testing::WallMs();
    if (!SetRemote(&bell, b.get(), "offer", offer_text)) {
      state.SkipWithError("offer refused");
      return;
    }
    courier.Open(1, b.get());
    const double took_offer = testing::WallMs();
    std::unique_ptr<SessionDescriptionInterface> answer =
        Create(&bell, b.get(), false);
    std::string answer_text;
    if (!answer || !answer->ToString(&answer_text) ||
        !SetLocal(&bell, b.get(), std::move(answer)) ||
        !SetRemote(&bell, a.get(), "answer", answer_text)) {
      state.SkipWithError("no answer");
      return;
    }
    const double answered = testing::WallMs();
    const bool connected = bell.WaitUntil([&] {
      return IceConnected(&offerer_side) && IceConnected(&answerer_side) &&
             offerer_channel->state() == DataChannelInterface::kOpen &&
             answerer_channel->state() == DataChannelInterface::kOpen;
    });
    const double elapsed = testing::WallMs() - start;
    if (!connected) {
      state.SkipWithError("not connected");
      return;
    }
    state.SetIterationTime(elapsed / 1000.0);
    // Where the time goes: building both, the offer set on its side, on
    // the other, the answer set on both, then ICE, DTLS and SCTP.
    shares["build_ms"] += built - start;
    shares["offer_ms"] += offered - built;
    shares["take_offer_ms"] += took_offer - offered;
    shares["answer_ms"] += answered - took_offer;
    shares["connect_ms"] += elapsed - (answered - start);
    shares["refused_candidates"] += courier.refused();
    a->Close();
    b->Close();
  }
  ReportShares(shares, &state);
}
BENCHMARK(BM_OursToOursTrickle)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(3);

// Argument: whether our side gathers TCP candidates as well.
void BM_OursToAiortc(benchmark::State& state) {
  const bool tcp = state.range(0) != 0;
  std::map<std::string, double> shares;
  FactoryHarness& harness = *g_factories[0];
  rtc::TempFolder folder;
  for (auto _ : state) {
    AiortcCallPeer aiortc;
    Bell bell;
    RingingObserver observer(&bell);
    if (!aiortc.Start("answer", folder.Path("answer.err")) || !Ready(&aiortc)) {
      state.SkipWithError("aiortc did not start");
      return;
    }
    if (!WaitForSpareIdentity(&harness)) {
      state.SkipWithError("no DTLS identity");
      return;
    }

    const double start = testing::WallMs();
    rtc::scoped_refptr<PeerConnectionInterface> pc =
        BuildCall(&harness, &observer, tcp, nullptr);
    std::unique_ptr<SessionDescriptionInterface> offer =
        Create(&bell, pc.get(), true);
    const double offered = testing::WallMs();
    if (!offer || !SetLocal(&bell, pc.get(), std::move(offer))) {
      state.SkipWithError("no offer");
      return;
    }
    bell.WaitUntil([&] { return observer.Has("ice-gathering 2"); });
    const double gathered = testing::WallMs();
    std::string text;
    pc->local_description()->ToString(&text);
    aiortc.SendSdp(text);
    std::string answer;
    if (!aiortc.ReadSdp(kTimeoutMs, &answer)) {
      state.SkipWithError("no answer");
      return;
    }
    const double answered = testing::WallMs();
    SetRemote(&bell, pc.get(), "answer", answer);
    const bool ours = bell.WaitUntil([&] { return IceConnected(&observer); });
    const double connected = testing::WallMs();
    const bool theirs = Connected(&aiortc);
    const double elapsed = testing::WallMs() - start;
    if (!ours || !theirs) {
      state.SkipWithError("not connected");
      return;
    }
    state.SetIterationTime(elapsed / 1000.0);
    // Where the time goes: building and the offer, gathering, aiortc's
    // answer, our ICE once the answer is in, then aiortc's own report.
    shares["offer_ms"] += offered - start;
    shares["gather_ms"] += gathered - offered;
    shares["answer_ms"] += answered - gathered;
    shares["ours_connected_ms"] += connected - answered;
    shares["theirs_connected_ms"] += testing::WallMs() - connected;
    pc->Close();
    aiortc.Send("close", "");
    aiortc.Stop();
  }
  ReportShares(shares, &state);
}
BENCHMARK(BM_OursToAiortc)->Arg(0)->Arg(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace webrtc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  webrtc::testing::FactoryHarness offerer;
  webrtc::testing::FactoryHarness answerer;
  webrtc::g_factories[0] = &offerer;
  webrtc::g_factories[1] = &answerer;
  // Once a process, before its first call; aiortc's binding does the same
  // when it is loaded.
  cricket::SrtpSession::InitLibrary();
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* reference =
      reporter.Find("BM_AiortcToAiortc");
  if (!reference || reference->real_time <= 0)
    return 0;
  struct Line {
    const char* name;
    const char* what;
    double aim;
  } lines[] = {
      {"BM_OursToOursTrickle", "ours<->ours trickling", 0.7},
      {"BM_OursToAiortc/0", "ours->aiortc, UDP", 1.5},
      {"BM_OursToAiortc/1", "ours->aiortc, UDP and TCP", 1.5},
  };
  for (const Line& line : lines) {
    const rtc::MedianReporter::Figures* ours = reporter.Find(line.name);
    if (!ours || ours->real_time <= 0)
      continue;
    printf("connect time %s / aiortc->aiortc: %.3f (aim <= %.1f); "
           "aiortc->aiortc / ours: %.3f\n",
           line.what, ours->real_time / reference->real_time, line.aim,
           reference->real_time / ours->real_time);
  }
  return 0;
}
