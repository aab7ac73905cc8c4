// The time from CreateOffer until both ends are connected (ICE, DTLS and
// the aiortc end's own connected state) for our peer connection calling
// aiortc on 127.0.0.1, against aiortc calling aiortc in the same run. Both
// calls carry audio, video and a data channel; the programs are started
// before the clock runs. Needs /usr/bin/python3 with aiortc and
// NYX_SOURCE_ROOT (or the source root as the working folder).

#include <stdio.h>

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "talk/app/webrtc/testing/aiortc_call.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/openssl_tool.h"

namespace webrtc {
namespace {

using testing::AiortcCallPeer;
using testing::CreateResult;
using testing::SetResult;
using testing::WaitFor;

bool Ready(AiortcCallPeer* peer) {
  std::string value;
  return peer->Expect("ready", 20000, &value);
}

bool Connected(AiortcCallPeer* peer) {
  std::string value;
  while (peer->Expect("connection", 20000, &value)) {
    if (value == "connected")
      return true;
  }
  return false;
}

void BM_OursToAiortc(benchmark::State& state) {
  testing::FactoryHarness harness;
  PeerConnectionFactoryInterface::Options options;
  options.network_ignore_mask = 0;
  harness.factory()->SetOptions(options);
  rtc::TempFolder folder;
  for (auto _ : state) {
    AiortcCallPeer aiortc;
    testing::RecordingObserver observer;
    if (!aiortc.Start("answer", folder.Path("answer.err")) || !Ready(&aiortc)) {
      state.SkipWithError("aiortc did not start");
      return;
    }
    PeerConnectionFactoryInterface* factory = harness.factory();
    rtc::scoped_refptr<PeerConnectionInterface> pc =
        harness.Create(&observer);
    rtc::scoped_refptr<MediaStreamInterface> stream =
        factory->CreateLocalMediaStream("ours");
    stream->AddTrack(
        factory->CreateAudioTrack("a", factory->CreateAudioSource(nullptr))
            .get());
    pc->AddLocalStream(stream.get());
    pc->CreateDataChannel("chat", nullptr);
    OfferAnswerOptions offer_options;
    offer_options.offerToReceiveVideo = 1;

    const double start = testing::WallMs();
    rtc::scoped_refptr<CreateResult> offer =
        new rtc::RefCountedObject<CreateResult>();
    pc->CreateOffer(offer.get(), offer_options);
    WaitFor([&] {
      std::lock_guard<std::mutex> lock(offer->mutex_);
      return offer->done;
    }, 20000);
    const double offered = testing::WallMs();
    rtc::scoped_refptr<SetResult> set = new rtc::RefCountedObject<SetResult>();
    pc->SetLocalDescription(set.get(), offer->description.release());
    WaitFor([&] { return observer.Has("ice-gathering 2"); }, 20000);
    const double gathered = testing::WallMs();
    std::string text;
    pc->local_description()->ToString(&text);
    aiortc.SendSdp(text);
    std::string answer;
    if (!aiortc.ReadSdp(20000, &answer)) {
      state.SkipWithError("no answer");
      return;
    }
    const double answered = testing::WallMs();
    rtc::scoped_refptr<SetResult> set_remote =
        new rtc::RefCountedObject<SetResult>();
    pc->SetRemoteDescription(set_remote.get(),
                             CreateSessionDescription("answer", answer, nullptr));
    const bool ours = WaitFor([&] {
      return observer.Has("ice-connection 2") ||
             observer.Has("ice-connection 3");
    }, 20000);
    const double connected = testing::WallMs();
    const bool theirs = Connected(&aiortc);
    const double elapsed = testing::WallMs() - start;
    if (!ours || !theirs) {
      state.SkipWithError("not connected");
      return;
    }
    state.SetIterationTime(elapsed / 1000.0);
    // Where the time goes: the offer, gathering, aiortc's answer, our ICE
    // and DTLS, then the wait for aiortc's own report.
    state.counters["offer_ms"] = offered - start;
    state.counters["gather_ms"] = gathered - offered;
    state.counters["answer_ms"] = answered - gathered;
    state.counters["ours_connected_ms"] = connected - answered;
    pc->Close();
    aiortc.Send("close", "");
    aiortc.Stop();
  }
}
BENCHMARK(BM_OursToAiortc)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(3);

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
    if (!offerer.ReadSdp(20000, &offer) || !answerer.SendSdp(offer) ||
        !answerer.ReadSdp(20000, &answer) || !offerer.SendSdp(answer)) {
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

}  // namespace
}  // namespace webrtc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours = reporter.Find("BM_OursToAiortc");
  const rtc::MedianReporter::Figures* reference =
      reporter.Find("BM_AiortcToAiortc");
  if (ours && reference && reference->real_time > 0) {
    printf("ratio ours->aiortc / aiortc->aiortc connect time "
           "(target <= 0.7): %.3f\n",
           ours->real_time / reference->real_time);
  }
  return 0;
}
