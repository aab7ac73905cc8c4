// Reading and writing a 20-section offer against a plain copy of the same
// text in the same run (the reference: the least any handling of the text
// costs).

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "talk/app/webrtc/jsepsessiondescription.h"
#include "talk/app/webrtc/testing/sdp_offer_fixture.h"
#include "talk/app/webrtc/webrtcsdp.h"

namespace {

// Ten audio and ten video sections with their streams and candidates.
const std::string& TwentySectionOffer() {
  // Built on the first call and shared afterwards. Each benchmark fetches it before its timing
  // loop, so the building is not part of the measured time.
  static const std::string text = [] {
    webrtc::testing::OfferShape shape;
    shape.data = 0;
    shape.bundle = false;
    auto desc = new cricket::SessionDescription();
    auto jdesc = std::unique_ptr<webrtc::SdpSessionDescription>(
        new webrtc::SdpSessionDescription("offer"));
    for (int i = 0; i < 10; ++i) {
      // The sections alternate: audio0, video0, audio1 and so on up to video9. Content and
      // transport are added under the same name, which is what ties them together.
      for (bool audio : {true, false}) {
        const std::string name =
            (audio ? "audio" : "video") + std::to_string(i);
        cricket::MediaContentDescription* media =
            audio ? static_cast<cricket::MediaContentDescription*>(
                        webrtc::testing::FixtureAudio(shape))
                  : webrtc::testing::FixtureVideo(shape);
        desc->AddContent(name, cricket::NS_JINGLE_RTP, media);
        desc->AddTransportInfo(cricket::TransportInfo(
            name, webrtc::testing::FixtureTransport(
                      name, true, cricket::CONNECTIONROLE_ACTPASS)));
      }
    }
    jdesc->Initialize(desc, "5212864218370585316", "2");
    int port = 40000;
    // The description is still read through the plain pointer after Initialize was given it, so it
    // has to outlive this loop.
    for (const cricket::ContentInfo& content : desc->contents()) {
      for (const char* type :
           {cricket::LOCAL_PORT_TYPE, cricket::STUN_PORT_TYPE}) {
        // Raised before use and never reset, so the forty candidates get the ports 40001 to 40040,
        // two to a section. The port also serves as the text argument, which makes that differ for
        // each candidate too.
        ++port;
        webrtc::SdpIceCandidate candidate(
            content.name, 0,
            webrtc::testing::FixtureCandidate(type, "192.168.1.5", port, 1,
                                              std::to_string(port)));
        jdesc->AddCandidate(&candidate);
      }
    }
    return webrtc::SerializeSessionDescription(*jdesc);
  }();
  return text;
}

void BM_ReadAndWrite(benchmark::State& state) {
  const std::string& text = TwentySectionOffer();
  for (auto _ : state) {
    // A new description for each pass, so making and destroying it is part of the measured cost.
    webrtc::SdpSessionDescription jdesc("offer");
    if (!webrtc::DeserializeSessionDescription(text, &jdesc, nullptr)) {
      state.SkipWithError("the offer did not read");
      // SkipWithError does not leave the loop by itself, so the return is needed.
      return;
    }
    std::string written = webrtc::SerializeSessionDescription(jdesc);
    benchmark::DoNotOptimize(written.data());
  }
  // Counts the offer's size once per pass, though it is both read and written, so the rate
  // compares directly with the plain copy's.
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ReadAndWrite);

// The two halves apart, to see which one a change helps.
void BM_Read(benchmark::State& state) {
  const std::string& text = TwentySectionOffer();
  for (auto _ : state) {
    webrtc::SdpSessionDescription jdesc("offer");
    if (!webrtc::DeserializeSessionDescription(text, &jdesc, nullptr)) {
      state.SkipWithError("the offer did not read");
      return;
    }
    // Uses the result, so that the compiler cannot drop the read as unused work.
    benchmark::DoNotOptimize(jdesc.description());
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Read);

void BM_Write(benchmark::State& state) {
  const std::string& text = TwentySectionOffer();
  webrtc::SdpSessionDescription jdesc("offer");
  // Read once before the loop: only the writing is timed, and each pass writes the same
  // description.
  if (!webrtc::DeserializeSessionDescription(text, &jdesc, nullptr)) {
    state.SkipWithError("the offer did not read");
    return;
  }
  for (auto _ : state) {
    std::string written = webrtc::SerializeSessionDescription(jdesc);
    benchmark::DoNotOptimize(written.data());
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_Write);

void BM_CopyText(benchmark::State& state) {
  const std::string& text = TwentySectionOffer();
  for (auto _ : state) {
    std::string copy = text;
    benchmark::DoNotOptimize(copy.data());
    // Makes the compiler treat the copied bytes as seen by others, so the copy really reaches
    // memory.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_CopyText);

}  // namespace

BENCHMARK_MAIN();
