// 320x240 frames at 15 per second and their share of 44.1 kHz mono PCM
// through the livecast's pipeline (the H.264 and AAC encoders, the send
// queue and a push thread that sends nowhere), against the H.264 encoder
// alone on the same frames, in one run.

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "benchmark/benchmark.h"
#include "src/livecast/medialivecast.h"
#include "src/livecast/testing/livecast_media.h"
#include "src/livecast/testing/recording_livecast_owner.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "src/nyxengine/testing/median_reporter.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace rtcimp {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFps = 15;
// Thirty frames at 15 per second are two seconds of material; the timed loops go round it with n %
// kFrames.
constexpr int kFrames = 30;
// 1/15 s of 44.1 kHz mono: 2940 samples a frame.
constexpr int kSamplesPerFrame = 44100 / kFps;

// Paints all the pictures up front, so that the cost of painting stays outside the timed loops.
// Time stamps grow by 66666666, one fifteenth of a second in nanoseconds rounded down, and fall
// back to 0 when a loop starts the set again.
std::vector<std::unique_ptr<VideoFrameImp>> Frames() {
  std::vector<std::unique_ptr<VideoFrameImp>> frames;
  for (int n = 0; n < kFrames; ++n) {
    std::unique_ptr<VideoFrameImp> frame(
        new VideoFrameImp(kWidth, kHeight, 0, n * 66666666LL));
    testing::PaintCastPattern(frame.get(), n);
    frames.push_back(std::move(frame));
  }
  return frames;
}

vexo::nyx::CameraCapability Format() {
  vexo::nyx::CameraCapability format;
  format.width = kWidth;
  format.height = kHeight;
  format.maxFPS = kFps;
  return format;
}

// Calls the handler directly instead of posting, so the step runs on the benchmark's thread and
// has ended on return. That is also why the message may live on the stack.
void Step(MediaLivecast* media, uint32_t id) {
  rtcbase::RtMessage msg;
  msg.message_id = id;
  media->OnMessage(&msg);
}

// With the sound, or the pictures only (the share of the AAC encoder shows
// as the difference).
void RunPipeline(benchmark::State& state, bool withSound) {
  const auto frames = Frames();
  const std::vector<int16_t> pcm =
      testing::CastTone(0, kSamplesPerFrame * kFrames, 10000);
  testing::RecordingLivecastOwner owner;
  MediaLivecast media(&owner);
  media.setManualStepsForTesting(true);
  std::atomic<uint64_t> sent{0};
  // The pusher is real but its connection is replaced: connecting succeeds at once, and sending
  // only adds up the bytes. The counter is atomic because a push thread does the sending.
  media.setPusherFactoryForTesting([&](IRtmpPusher::Listener* listener) {
    RtmpPusher* pusher = new RtmpPusher(listener);
    pusher->setConnectionForTesting(
        [](const std::string&) { return true; },
        [&](int, int, uint32_t, const std::vector<uint8_t>& body) {
          sent += body.size();
          return true;
        });
    return pusher;
  });
  if (media.init("rtmp://127.0.0.1/live/bench", Format(), false) != 0) {
    state.SkipWithError("the pipeline did not start");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    if (withSound) {
      // Picks the sound that belongs to the picture: for n = 31 the index is 1, so the samples
      // start at 2940. The length passed below is in bytes, two a sample, 5880 in all.
      const int16_t* samples = pcm.data() + (n % kFrames) * kSamplesPerFrame;
      media.onAudioData(0, reinterpret_cast<const char*>(samples),
                        kSamplesPerFrame * 2);
    }
    media.RenderFrame(frames[n % kFrames].get());
    // With manual steps on, the loop itself drives the sound and picture work, after this round's
    // input has been handed over, so that the work falls inside the measured time.
    Step(&media, MediaLivecast::kAudioStep);
    Step(&media, MediaLivecast::kVideoStep);
    ++n;
  }
  // Stops the push thread before the counter is read, so the total no longer changes.
  media.uninit();
  state.counters["bytes_sent"] = static_cast<double>(sent.load());
}
void BM_LivecastPipeline(benchmark::State& state) {
  RunPipeline(state, true);
}
BENCHMARK(BM_LivecastPipeline)->Unit(benchmark::kMillisecond);

void BM_LivecastPipelinePicturesOnly(benchmark::State& state) {
  RunPipeline(state, false);
}
BENCHMARK(BM_LivecastPipelinePicturesOnly)->Unit(benchmark::kMillisecond);

// Counts the encoded bytes and drops them, which leaves the encoder as nearly the only cost of the
// reference run.
class NullCallback : public webrtc::EncodedImageCallback {
 public:
  int32_t OnEncodedImage(const webrtc::EncodedImage& image,
                         const webrtc::CodecFrameInfo*,
                         const webrtc::RTPFragmentationHeader*) override {
    bytes += image._length;
    return 0;
  }
  uint64_t bytes = 0;
};

void BM_H264EncoderAlone(benchmark::State& state) {
  const auto frames = Frames();
  std::unique_ptr<webrtc::VideoEncoder> encoder(
      Base_CreateVideoEncoder(webrtc::kVideoCodecH264, false));
  webrtc::VideoCodecSettings settings;
  settings.codecType = webrtc::kVideoCodecH264;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.startBitrate = 300;
  settings.targetBitrate = 450;
  settings.minBitrate = 30;
  settings.maxBitrate = 3200;
  settings.maxFramerate = kFps;
  settings.qpMax = 56;
  settings.numberOfSimulcastStreams = 1;
  settings.simulcastStream[0].width = kWidth;
  settings.simulcastStream[0].height = kHeight;
  NullCallback callback;
  // The null test comes first, so a missing encoder is reported as a skip and not dereferenced.
  if (!encoder || encoder->InitEncode(&settings, 2, 1440) < 0) {
    state.SkipWithError("no H.264 encoder");
    return;
  }
  encoder->RegisterEncodedImageCallback(&callback);
  int n = 0;
  for (auto _ : state) {
    // The last argument is true for the very first picture only; it does not become true again
    // when the frames wrap round at n = 30.
    Util_EncodeYuv(encoder.get(), frames[n % kFrames].get(), n == 0);
    ++n;
  }
  encoder->Release();
  state.counters["bytes"] = static_cast<double>(callback.bytes);
}
BENCHMARK(BM_H264EncoderAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rtcimp

// Runs the benchmarks, then divides their medians by that of the encoder alone. Without a positive
// reference nothing is divided or printed, and a benchmark left out of the run just loses its own
// line. Medians of 6 and 5 would print 1.200. The aim is only printed: the exit code is 0 whatever
// the ratio.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtcimp::testing::MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto reference = reporter.medians.find("BM_H264EncoderAlone");
  if (reference == reporter.medians.end() || reference->second <= 0)
    return 0;
  const auto ours = reporter.medians.find("BM_LivecastPipeline");
  if (ours != reporter.medians.end())
    printf("ratio pipeline / H.264 encoder alone (aim: at most 1.2): %.3f\n",
           ours->second / reference->second);
  const auto pictures = reporter.medians.find("BM_LivecastPipelinePicturesOnly");
  if (pictures != reporter.medians.end())
    printf("ratio pipeline without sound / H.264 encoder alone: %.3f\n",
           pictures->second / reference->second);
  return 0;
}
