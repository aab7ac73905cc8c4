// Offers and answers against a deep copy of the descriptions they produce,
// in the same run (the reference: the least any handling of the result
// costs). The factory makes one content per media kind, so one iteration
// is ten exchanges of an audio and a video section (twenty sections), the
// video with rtx, red and ulpfec, SDES keys, BUNDLE and send streams.

#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "talk/session/media/mediasession.h"
#include "talk/session/media/testing/negotiation_fixture.h"
#include "webrtc/base/helpers.h"
#include "webrtc/base/testing/benchmark_medians.h"

namespace cricket {
namespace {

const int kExchanges = 10;

struct Sides {
  Sides() : offerer(&offerer_tdf), answerer(&answerer_tdf) {
    testing::FillFactory(&offerer);
    testing::FillFactory(&answerer);
    offerer.set_secure(SEC_ENABLED);
    answerer.set_secure(SEC_ENABLED);
    offer_options.receive_video = true;
    offer_options.bundle_enabled = true;
    offer_options.AddSendStream(MEDIA_TYPE_AUDIO, "mic", "local");
    offer_options.AddSendStream(MEDIA_TYPE_VIDEO, "cam", "local");
    answer_options = offer_options;
    answer_options.streams.clear();
    answer_options.AddSendStream(MEDIA_TYPE_AUDIO, "far-mic", "far");
    answer_options.AddSendStream(MEDIA_TYPE_VIDEO, "far-cam", "far");
  }
  TransportDescriptionFactory offerer_tdf;
  TransportDescriptionFactory answerer_tdf;
  MediaSessionDescriptionFactory offerer;
  MediaSessionDescriptionFactory answerer;
  MediaSessionOptions offer_options;
  MediaSessionOptions answer_options;
};

// A fast generator in place of the cryptographic one, to tell the cost of
// the negotiation itself from that of OpenSSL's RAND_bytes (about twenty
// draws per exchange: ICE credentials, SSRCs, CNAMEs, keys).
class XorShiftGenerator : public rtc::RandomGenerator {
 public:
  bool Init(const void*, size_t) override { return true; }
  bool Generate(void* buf, size_t len) override {
    uint8_t* bytes = static_cast<uint8_t*>(buf);
    for (size_t i = 0; i < len; ++i) {
      state_ ^= state_ << 13;
      state_ ^= state_ >> 7;
      state_ ^= state_ << 17;
      bytes[i] = static_cast<uint8_t>(state_);
    }
    return true;
  }

 private:
  uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

void BM_OfferAndAnswer(benchmark::State& state) {
  XorShiftGenerator fast;
  rtc::RandomGenerator* previous = nullptr;
  if (state.range(0))
    previous = rtc::SetRandomGeneratorForTesting(&fast);
  Sides sides;
  for (auto _ : state) {
    for (int i = 0; i < kExchanges; ++i) {
      std::unique_ptr<SessionDescription> offer(
          sides.offerer.CreateOffer(sides.offer_options, nullptr));
      std::unique_ptr<SessionDescription> answer(sides.answerer.CreateAnswer(
          offer.get(), sides.answer_options, nullptr));
      if (!answer) {
        state.SkipWithError("negotiation failed");
        return;
      }
      benchmark::DoNotOptimize(answer.get());
    }
  }
  if (state.range(0))
    rtc::SetRandomGeneratorForTesting(previous);
  state.SetItemsProcessed(state.iterations() * kExchanges * 2);
}
// 0: the cryptographic generator; 1: the fast one.
BENCHMARK(BM_OfferAndAnswer)->Arg(0)->Arg(1);

void BM_CopyDescriptions(benchmark::State& state) {
  Sides sides;
  std::unique_ptr<SessionDescription> offer(
      sides.offerer.CreateOffer(sides.offer_options, nullptr));
  std::unique_ptr<SessionDescription> answer(sides.answerer.CreateAnswer(
      offer.get(), sides.answer_options, nullptr));
  for (auto _ : state) {
    for (int i = 0; i < kExchanges; ++i) {
      std::unique_ptr<SessionDescription> offer_copy(offer->Copy());
      std::unique_ptr<SessionDescription> answer_copy(answer->Copy());
      benchmark::DoNotOptimize(offer_copy.get());
      benchmark::DoNotOptimize(answer_copy.get());
    }
  }
  state.SetItemsProcessed(state.iterations() * kExchanges * 2);
}
BENCHMARK(BM_CopyDescriptions);

}  // namespace
}  // namespace cricket

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* negotiation =
      reporter.Find("BM_OfferAndAnswer/0");
  const rtc::MedianReporter::Figures* fast =
      reporter.Find("BM_OfferAndAnswer/1");
  const rtc::MedianReporter::Figures* copy =
      reporter.Find("BM_CopyDescriptions");
  if (negotiation && copy && copy->real_time > 0) {
    printf("ratio negotiation/copy (target at most 10): %.2f\n",
           negotiation->real_time / copy->real_time);
  }
  if (fast && copy && copy->real_time > 0) {
    printf("ratio negotiation with a fast generator/copy: %.2f\n",
           fast->real_time / copy->real_time);
  }
  return 0;
}
