// Nine 640 x 360 videos joined into one 1280 x 720 picture (a 3 x 3 grid):
// each frame through its render proxy to its participant, which scales it
// into its tile, then one composition pass and the listener's call. The
// reference is libyuv scaling the same nine frames into nine tiles alone,
// without filtering, as the participants do. A third run delivers the
// frames without composing, which splits the joiner's time between the
// delivering side (proxy, scaling) and the pass.

#include <stdio.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "libyuv/scale.h"
#include "src/nyxbase/peerconnection/testing/joiner_frames.h"
#include "src/nyxbase/peerconnection/testing/joiner_videos.h"
#include "src/nyxbase/peerconnection/testing/manual_video_joiner.h"
#include "webrtc/base/testing/benchmark_medians.h"

namespace rtcimp {
namespace {

constexpr int kInputs = 9;
constexpr int kWidth = 640;
constexpr int kHeight = 360;
// Whole-number division: three reference tiles of 426 columns cover 1278 of the 1280, while three
// of 240 rows cover the 720 exactly.
constexpr int kTileWidth = 1280 / 3;  // 426
constexpr int kTileHeight = 720 / 3;

// Does next to nothing with a frame, so the listener adds hardly any time to the measured run; one
// has to be set, as the joiner composes nothing without it.
class CountingRender : public vexo::nyx::IVideoRender {
 public:
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame* frame) override {
    frames_ += frame ? 1 : 0;
  }
  size_t frames_ = 0;
};

const testing::Yuv kColours[kInputs] = {
    testing::kRed,   testing::kBlue,  testing::kGreen,
    testing::kWhite, testing::kBlack, testing::kRed,
    testing::kBlue,  testing::kGreen, testing::kWhite};

std::vector<std::unique_ptr<cricket::WebRtcVideoFrame>> Inputs() {
  std::vector<std::unique_ptr<cricket::WebRtcVideoFrame>> frames;
  for (int i = 0; i < kInputs; ++i)
    frames.push_back(testing::EngineFrame(kWidth, kHeight, kColours[i]));
  return frames;
}

// Everything but delivery and composition is set up before the timed loop. Without |compose| the
// same frames are delivered and Turn is not called, so the difference between the two runs is the
// pass.
void Join(benchmark::State& state, bool compose) {
  testing::JoinerVideos videos;
  std::vector<MediaId> ids;
  for (int i = 0; i < kInputs; ++i) {
    // The user id sets the nine apart, since they share one device id.
    ids.push_back(MediaId("u" + std::to_string(i), "cam", MediaId::kVideo));
    videos.Add(ids.back());
  }
  CountingRender listener;
  auto joiner = testing::ManualVideoJoiner::Create(videos.renders());
  joiner->setListener(&listener);
  joiner->setViewSize(1280, 720);
  for (int i = 0; i < kInputs; ++i) {
    // All nine have z-order 0 and meet only at their edges. Input 5, for example, gets x = 2 / 3
    // and y = 1 / 3: last column, middle row.
    joiner->addOverlayVideo(ids[i], 0, (i % 3) / 3.f, (i / 3) / 3.f, 1 / 3.f,
                            1 / 3.f);
  }
  auto frames = Inputs();
  for (auto _ : state) {
    for (int i = 0; i < kInputs; ++i)
      videos.Deliver(ids[i], *frames[i]);
    if (compose && !joiner->Turn())
      state.SkipWithError("no joined frame");
  }
  // Both steps come while the listener and |videos| still exist: the first waits out a delivery,
  // the second detaches the participants from the render manager and deletes them.
  joiner->setListener(nullptr);
  joiner->clearOverlayVideo();
}

void BM_JoinNineInputs(benchmark::State& state) {
  Join(state, true);
}
BENCHMARK(BM_JoinNineInputs);

void BM_DeliverNineInputs(benchmark::State& state) {
  Join(state, false);
}
BENCHMARK(BM_DeliverNineInputs);

void BM_LibyuvScalesNine(benchmark::State& state) {
  auto frames = Inputs();
  std::vector<std::unique_ptr<VideoFrameImp>> tiles;
  // Allocated once and written over in each round, so the reference measures scaling and not
  // allocation.
  for (int i = 0; i < kInputs; ++i)
    tiles.emplace_back(new VideoFrameImp(kTileWidth, kTileHeight, 0, 0));
  for (auto _ : state) {
    for (int i = 0; i < kInputs; ++i) {
      const cricket::WebRtcVideoFrame& in = *frames[i];
      VideoFrameImp& out = *tiles[i];
      libyuv::I420Scale(in.GetYPlane(), in.GetYPitch(), in.GetUPlane(),
                        in.GetUPitch(), in.GetVPlane(), in.GetVPitch(), kWidth,
                        kHeight, out.GetYPlane(), out.GetYPitch(),
                        out.GetUPlane(), out.GetUPitch(), out.GetVPlane(),
                        out.GetVPitch(), kTileWidth, kTileHeight,
                        libyuv::kFilterNone);
    }
    // Keeps the optimiser from treating the scaled pixels as unused.
    benchmark::DoNotOptimize(tiles[0]->GetYPlane()[0]);
  }
}
BENCHMARK(BM_LibyuvScalesNine);

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Looked up by the names the functions were registered under; a command-line filter can leave
  // one out, hence the null checks below.
  const rtc::MedianReporter::Figures* ours = reporter.Find("BM_JoinNineInputs");
  const rtc::MedianReporter::Figures* delivery =
      reporter.Find("BM_DeliverNineInputs");
  const rtc::MedianReporter::Figures* reference =
      reporter.Find("BM_LibyuvScalesNine");
  if (ours && reference && reference->real_time > 0) {
    printf("ratio joiner / libyuv scaling alone (aim: at most 1.5): %.3f\n",
           ours->real_time / reference->real_time);
  }
  if (ours && delivery && reference && reference->real_time > 0) {
    // With 3 ms for the joiner, 2.2 for delivery alone and 2 for libyuv, this prints 1.100 and
    // 0.400, which add up to the 1.500 above.
    printf("of which delivery and scaling: %.3f, composition pass: %.3f\n",
           delivery->real_time / reference->real_time,
           (ours->real_time - delivery->real_time) / reference->real_time);
  }
  return 0;
}
