// 1280x720 frames turned by 90 degrees through a video track's renderer set
// to four renderers, one of which cannot rotate, against handing the same
// frames to the four renderers directly, the upright copy made once by
// libyuv.

#include <stdio.h>

#include <memory>

#include <benchmark/benchmark.h>

#include "libyuv/rotate.h"
#include "talk/app/webrtc/testing/fakevideotrackrenderer.h"
#include "talk/app/webrtc/videotrack.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/common_video/global_i420_buffer_pool.h"

namespace webrtc {
namespace {

const int kWidth = 1280;
const int kHeight = 720;

// Fills the planes with a gradient that wraps at 256: row 2, column 10 holds 16, and row 100,
// column 0 holds 300 - 256 = 44.
rtc::scoped_refptr<webrtc::VideoFrameBuffer> Picture() {
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> buffer =
      webrtc::GlobalI420BufferPool::Instance()->CreateBuffer(kWidth, kHeight);
  for (int plane = 0; plane < 3; ++plane) {
    // The two chroma planes of I420 have half the rows, 360 here.
    const int rows = plane == 0 ? kHeight : kHeight / 2;
    const webrtc::PlaneType type = static_cast<webrtc::PlaneType>(plane);
    for (int r = 0; r < rows; ++r) {
      uint8_t* row = buffer->MutableData(type) + r * buffer->stride(type);
      // Runs to the stride and not the width, so any padding at the end of a row is initialised
      // too.
      for (int c = 0; c < buffer->stride(type); ++c)
        row[c] = static_cast<uint8_t>(r * 3 + c);
    }
  }
  return buffer;
}

void BM_TrackRendererSet(benchmark::State& state) {
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> picture = Picture();
  rtc::scoped_refptr<VideoTrack> track = VideoTrack::Create("v", nullptr);
  // The constructor argument tells whether the renderer can rotate; only the first one needs an
  // upright copy.
  FakeVideoTrackRenderer upright(false), r1(true), r2(true), r3(true);
  track->AddRenderer(&upright);
  track->AddRenderer(&r1);
  track->AddRenderer(&r2);
  track->AddRenderer(&r3);
  int64_t ts = 0;
  for (auto _ : state) {
    // The frame is built inside the timed loop here and in the direct benchmark, so its cost
    // weighs on both sides alike.
    cricket::WebRtcVideoFrame frame(picture, ts, ts, webrtc::kVideoRotation_90);
    track->renderers()->RenderFrame(&frame);
    ts += 33333333;
  }
  // Looks at the last frame only. The quarter turn makes 1280x720 into 720x1280, so the upright
  // renderer must report 720, while a rotating one still sees 1280.
  if (upright.width() != kHeight || r1.width() != kWidth)
    state.SkipWithError("wrong frames delivered");
}
BENCHMARK(BM_TrackRendererSet);

void BM_RenderersDirect_Libyuv(benchmark::State& state) {
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> picture = Picture();
  FakeVideoTrackRenderer upright(false), r1(true), r2(true), r3(true);
  int64_t ts = 0;
  for (auto _ : state) {
    cricket::WebRtcVideoFrame frame(picture, ts, ts, webrtc::kVideoRotation_90);
    cricket::WebRtcVideoFrame turned;
    // Width and height are swapped for the turned copy: 720 wide and 1280 high.
    turned.InitToEmptyBuffer(kHeight, kWidth, 1, 1, ts, ts);
    // libyuv takes the size of the source here, not that of the turned picture.
    libyuv::I420Rotate(frame.GetYPlane(), frame.GetYPitch(), frame.GetUPlane(),
                       frame.GetUPitch(), frame.GetVPlane(), frame.GetVPitch(),
                       turned.GetYPlane(), turned.GetYPitch(),
                       turned.GetUPlane(), turned.GetUPitch(),
                       turned.GetVPlane(), turned.GetVPitch(), kWidth, kHeight,
                       libyuv::kRotate90);
    // Only this renderer gets the turned copy; the other three take the original frame with its
    // rotation mark.
    upright.RenderFrame(&turned);
    r1.RenderFrame(&frame);
    r2.RenderFrame(&frame);
    r3.RenderFrame(&frame);
    ts += 33333333;
  }
  if (upright.width() != kHeight || r1.width() != kWidth)
    state.SkipWithError("wrong frames delivered");
}
BENCHMARK(BM_RenderersDirect_Libyuv);

}  // namespace
}  // namespace webrtc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must match the functions registered with BENCHMARK, or there is nothing to compare.
  const rtc::MedianReporter::Figures* ours =
      reporter.Find("BM_TrackRendererSet");
  const rtc::MedianReporter::Figures* reference =
      reporter.Find("BM_RenderersDirect_Libyuv");
  // The ratio needs both figures and a divisor above zero. With 3.0 for the direct calls and 2.4
  // for the renderer set it prints 1.250, so a value above 1 means that the set was faster.
  if (ours && reference && ours->real_time > 0) {
    printf("ratio direct/renderer set (1.0 = as fast as direct calls): %.3f\n",
           reference->real_time / ours->real_time);
  }
  return 0;
}
