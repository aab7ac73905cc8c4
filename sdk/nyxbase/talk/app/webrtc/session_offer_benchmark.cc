// The time to a connection's first offer when the identity store already
// holds its spares, against generating one RSA-2048 identity, which is what
// an offer would wait for with neither a spare nor ECDSA keys:
//
//   BM_FirstOfferWithSpareIdentity   one connection's first offer
//   BM_TwoOffersBackToBack           two connections made back to back (a
//                                    meeting's start), until both offered
//   BM_GenerateIdentity              one identity as the store makes it
//   BM_GenerateRsaIdentity           the reference: one RSA-2048 identity

#include <stdio.h>

#include <memory>

#include <benchmark/benchmark.h>

#include "talk/app/webrtc/dtlsidentityservice.h"
#include "talk/app/webrtc/dtlsidentitystore.h"
#include "talk/app/webrtc/mediastreamsignaling.h"
#include "talk/app/webrtc/testing/fakecapturecontroller.h"
#include "talk/app/webrtc/testing/fakestreamsignalingobserver.h"
#include "talk/app/webrtc/webrtcsessiondescriptionfactory.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/test_thread.h"
#include "webrtc/base/thread.h"

namespace webrtc {
namespace {

// A session before any negotiation: both descriptions are null, no ICE restart is pending and no
// SSL role is known, so every offer made against it is a first offer.
class NoSession : public DescriptionFactorySession {
 public:
  const SessionDescriptionInterface* local_description() const override {
    return nullptr;
  }
  const SessionDescriptionInterface* remote_description() const override {
    return nullptr;
  }
  bool IceRestartPending() const override { return false; }
  void ResetIceRestartLatch() override {}
  bool GetSslRole(int*) override { return false; }
};

// Tallies the outcomes of every offer in a benchmark's run. The counts are not reset between
// iterations, so a wait has to compare against a count taken beforehand.
class OfferCounter : public CreateSessionDescriptionObserver {
 public:
  void OnSuccess(SessionDescriptionInterface* desc) override {
    // The description is handed over to the observer, which must free it or each offer would leak
    // one.
    delete desc;
    ++offers;
  }
  void OnFailure(const std::string&) override { ++failures; }
  int offers = 0;
  int failures = 0;
};

// What both offer cases share: the signalling and worker threads, the
// streams' signalling and the offers' counter and options.
struct OfferBench {
  // Passing the thread and the two addresses here is sound because those members are declared, and
  // so built, before stream_signaling.
  OfferBench() : stream_signaling(signaling.thread(), &observer, &controller) {
    worker.Start();
    // No stream is added in these benchmarks, so these two options are what ask for audio and
    // video in the offer.
    options.offerToReceiveAudio = 1;
    options.offerToReceiveVideo = 1;
  }
  ~OfferBench() {
    // The worker stops first, so it can post nothing new; the pump then lets what is already
    // queued for the signalling thread run while the members still exist.
    worker.Stop();
    signaling.PumpBriefly();
  }
  // A factory of offers drawing its identities from |store|.
  std::unique_ptr<WebRtcSessionDescriptionFactory> Factory(
      DtlsIdentityStore* store, const char* id) {
    return std::make_unique<WebRtcSessionDescriptionFactory>(
        signaling.thread(), nullptr, &stream_signaling,
        new DtlsIdentityService(store), &session, id, 0, true);
  }

  rtc::TestThread signaling;
  rtc::Thread worker;
  FakeCaptureController controller;
  FakeStreamSignalingObserver observer;
  MediaStreamSignaling stream_signaling;
  NoSession session;
  // Reference counted because CreateOffer takes it as its observer; this reference keeps it alive
  // between offers.
  rtc::scoped_refptr<OfferCounter> results{
      new rtc::RefCountedObject<OfferCounter>()};
  OfferAnswerOptions options;
};

// The clock runs from building the factory to the arrival of its offer. Making, filling and
// destroying the store are left out of the time.
void BM_FirstOfferWithSpareIdentity(benchmark::State& state) {
  OfferBench b;
  auto& signaling = b.signaling;
  auto& results = b.results;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<DtlsIdentityStore> store(
        new DtlsIdentityStore(signaling.thread(), &b.worker));
    store->Initialize();
    // One free identity is enough here; unlike in BM_TwoOffersBackToBack, the store may still have
    // jobs pending when the clock resumes.
    signaling.PumpUntil(
        [&] { return store->has_free_identity_for_testing(); }, 30000);
    const int before = results->offers;
    state.ResumeTiming();

    std::unique_ptr<WebRtcSessionDescriptionFactory> factory =
        b.Factory(store.get(), "1");
    factory->CreateOffer(results, b.options);
    // Only successes end this wait. With 3 offers so far it ends at the 4th, while a failed offer
    // leaves it to run to its limit.
    signaling.PumpUntil([&] { return results->offers > before; }, 30000);

    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  // One success per iteration is required, so 10 iterations must leave exactly 10 offers; a wait
  // that ran out shows up as a shortfall.
  if (results->failures || results->offers != static_cast<int>(state.iterations()))
    state.SkipWithError("an offer failed");
}
// The count is fixed because the library would otherwise choose it from the short timed part, and
// each iteration also costs an untimed filling of the store.
BENCHMARK(BM_FirstOfferWithSpareIdentity)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Both factories draw on one store, and the second offer is requested before the first is waited
// for, so the store faces two requests at once.
void BM_TwoOffersBackToBack(benchmark::State& state) {
  OfferBench b;
  auto& signaling = b.signaling;
  auto& results = b.results;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<DtlsIdentityStore> store(
        new DtlsIdentityStore(signaling.thread(), &b.worker));
    store->Initialize();
    // Waiting for all pending jobs keeps the store's initial key generation from competing with
    // the timed part.
    signaling.PumpUntil(
        [&] { return store->pending_jobs_for_testing() == 0; }, 30000);
    const int before = results->offers;
    state.ResumeTiming();

    std::unique_ptr<WebRtcSessionDescriptionFactory> first =
        b.Factory(store.get(), "1");
    std::unique_ptr<WebRtcSessionDescriptionFactory> second =
        b.Factory(store.get(), "2");
    first->CreateOffer(results, b.options);
    second->CreateOffer(results, b.options);
    signaling.PumpUntil([&] { return results->offers >= before + 2; }, 30000);

    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  // Two offers are due per iteration, so 10 iterations must give 20.
  if (results->failures ||
      results->offers != 2 * static_cast<int>(state.iterations()))
    state.SkipWithError("an offer failed");
}
BENCHMARK(BM_TwoOffersBackToBack)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Calls the generator directly with its default key type, with no store or second thread involved.
void BM_GenerateIdentity(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<rtc::SSLIdentity> identity(
        rtc::SSLIdentity::Generate(DtlsIdentityStore::kIdentityName));
    benchmark::DoNotOptimize(identity.get());
    if (!identity)
      state.SkipWithError("generation failed");
  }
}
BENCHMARK(BM_GenerateIdentity)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Differs from BM_GenerateIdentity only in asking for RSA keys. Its figure is the divisor of the
// ratio that main prints.
void BM_GenerateRsaIdentity(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<rtc::SSLIdentity> identity(rtc::SSLIdentity::Generate(
        DtlsIdentityStore::kIdentityName, rtc::KT_RSA));
    benchmark::DoNotOptimize(identity.get());
    if (!identity)
      state.SkipWithError("generation failed");
  }
}
BENCHMARK(BM_GenerateRsaIdentity)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
}  // namespace webrtc

// Written out instead of using the library's stock main, because the ratio can be worked out only
// after the reporter has gathered both cases.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours =
      reporter.Find("BM_FirstOfferWithSpareIdentity");
  const rtc::MedianReporter::Figures* reference =
      reporter.Find("BM_GenerateRsaIdentity");
  // Either case may be missing, for instance when a command line filter drops it, and then no
  // ratio is printed. Both are timed in milliseconds, so 5 against 100 prints 0.0500, which just
  // meets the target.
  if (ours && reference && reference->real_time > 0) {
    printf("ratio first offer with spare / RSA-2048 generation "
           "(target <= 0.05): %.4f\n",
           ours->real_time / reference->real_time);
  }
  // The exit code does not depend on the ratio, so a missed target has to be read from the output.
  return 0;
}
