// 720p frames through the whole send side (capture input and its thread,
// the processing module, the encoder pipeline with its coding module, the
// payload router and an RTP module into a transport that drops
// everything), against the same frames given to the VP8 codec wrapper
// directly. Time moves 33 ms per frame on a fake clock, so that the
// pipeline's rate control sees 30 fps and keeps every frame.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/vie_capturer.h"
#include "webrtc/video_engine/vie_encoder.h"

namespace webrtc {
namespace {

const int kWidth = 1280;
const int kHeight = 720;
const int kDistinctFrames = 30;

// Generates the frames ahead of the timed loops, so that the cost of drawing them is not measured.
// The loops go round these kDistinctFrames pictures.
std::vector<VideoFrame> Frames() {
  test::FrameGenerator generator(kWidth, kHeight);
  std::vector<VideoFrame> frames;
  for (int i = 0; i < kDistinctFrames; ++i)
    frames.push_back(generator.NextFrame());
  return frames;
}

// Shared by both benchmarks, so that they encode with the same size, frame rate and bitrate
// limits. The bitrates are in kbit/s.
VideoCodecSettings Settings() {
  VideoCodecSettings codec;
  VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &codec);
  codec.width = kWidth;
  codec.height = kHeight;
  codec.maxFramerate = 30;
  codec.startBitrate = 2500;
  codec.minBitrate = 100;
  codec.maxBitrate = 2500;
  return codec;
}

class NullTransport : public Transport {
 public:
  // Returning the full length reports the packet as sent, so the RTP module sees no send errors.
  int SendPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
};

// Adds up the encoded output. The counters have no lock, so they are read only after encoding has
// ended.
class CountingImages : public EncodedImageCallback {
 public:
  int32_t OnEncodedImage(const EncodedImage& image, const CodecFrameInfo*,
                         const RTPFragmentationHeader*) override {
    bytes += image._length;
    ++images;
    return 0;
  }
  size_t bytes = 0;
  int images = 0;
};

// Stands between the capture input and the encoder and passes both kinds of call on. By counting
// finished deliveries it lets the benchmark thread wait for a frame that is handled on the capture
// thread.
class WaitingSink : public ViEFrameSink {
 public:
  explicit WaitingSink(ViEEncoder* encoder) : encoder_(encoder) {}
  void DeliverFrame(VideoFrame frame) override {
    encoder_->DeliverFrame(frame);
    // Taken after the encoder has returned: the count covers completed frames, and the mutex is
    // not held during encoding.
    std::lock_guard<std::mutex> lock(mutex_);
    ++delivered_;
    changed_.notify_all();
  }
  int32_t SendData(uint8_t pt, const EncodedImage& image,
                   const RTPFragmentationHeader& frag,
                   const RtpVideoHeader* header) override {
    return encoder_->SendData(pt, image, frag, header);
  }
  void WaitFor(int64_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate makes the wait return at once if the delivery came first, and ignores spurious
    // wake-ups.
    changed_.wait(lock, [&] { return delivered_ >= count; });
  }

 private:
  ViEEncoder* const encoder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t delivered_ = 0;
};

void BM_SendPipeline720p(benchmark::State& state) {
  const std::vector<VideoFrame> frames = Frames();
  testing::SimulatedClockPair clocks;
  testing::ManualProcessStepper stepper(&clocks);
  NullTransport transport;
  ModuleRtpRtcpImpl::Configuration config;
  config.clock = clocks.clock();
  config.outgoing_transport = &transport;
  std::unique_ptr<ModuleRtpRtcpImpl> rtp(ModuleRtpRtcpImpl::Create(config));
  const VideoCodecSettings codec = Settings();
  rtp->SetSSRC(1234);
  rtp->RegisterSendPayload(codec);
  rtp->SetSendingStatus(true);
  rtp->SetSendingMediaStatus(true);
  rtc::scoped_refptr<SimulcastPayloadRouter> router(
      new rtc::RefCountedObject<SimulcastPayloadRouter>());
  router->SetSendingRtpModules({rtp.get()});
  router->set_active(true);
  BitrateDistributor allocator;
  CountingImages images;
  {
    // Lives in an inner scope, so the encoder and the capture input are gone before the image
    // counters are read below.
    ViEEncoder encoder(0, 1, &stepper, nullptr, &allocator, nullptr, false);
    encoder.Init();
    encoder.AttachSendPath(router, nullptr);
    encoder.SetEncoder(codec);
    encoder.SetSsrcs({1234});
    encoder.RegisterPostEncodeImageCallback(&images);
    // In bit/s, equal to the 2500 kbit/s of Settings, so the rate allowed is the one the direct
    // benchmark sets.
    allocator.OnNetworkChanged(2500000, 0, 20);
    WaitingSink sink(&encoder);
    std::unique_ptr<internal::VideoCaptureInput> input(
        new internal::VideoCaptureInput(&stepper, &sink, nullptr, nullptr,
                                        nullptr, clocks.clock()));
    int64_t k = 0;
    for (auto _ : state) {
      // A copy, because the time stamps are changed for each round while the prepared frames stay
      // as they are.
      VideoFrame frame = frames[k % kDistinctFrames];
      frame.set_ntp_time_ms(0);
      frame.set_render_time_ms(0);
      input->IncomingCapturedFrame(frame);
      // Waits for this very frame, so that the next capture cannot replace it before it is
      // encoded. k now counts the frames delivered.
      sink.WaitFor(++k);
      // Steps of 33, 33 and 34 ms make 100 ms for three frames, which is 30 fps without drift.
      stepper.AdvanceTimeMilliseconds(k % 3 == 0 ? 34 : 33);
    }
    // The input goes first, since it feeds the sink and through it the encoder, which is taken
    // apart next.
    input.reset();
    encoder.RegisterPostEncodeImageCallback(nullptr);
    encoder.DetachSendPath();
  }
  // Tolerates a few dropped frames: with 300 iterations at least 285 images are needed. More drops
  // would make the pipeline look faster than it is.
  if (images.images < state.iterations() * 95 / 100)
    state.SkipWithError("the pipeline dropped frames");
  // Counts encoded images rather than loop rounds, so dropped frames do not raise the rate shown.
  state.SetItemsProcessed(images.images);
  state.counters["kbit_per_frame"] =
      images.images ? images.bytes * 8.0 / 1000 / images.images : 0;
}

void BM_CodecWrapperDirect720p(benchmark::State& state) {
  const std::vector<VideoFrame> frames = Frames();
  testing::SimulatedClockPair clocks;
  std::unique_ptr<VP8Encoder> encoder(VP8Encoder::Create());
  VideoCodecSettings codec = Settings();
  encoder->InitEncode(&codec, 1, 1406);
  CountingImages images;
  encoder->RegisterEncodedImageCallback(&images);
  // The same 2500 kbit/s and 30 fps that the pipeline works with. Here no rate control or pipeline
  // stands before the codec.
  encoder->SetRates(2500, 30);
  int64_t k = 0;
  uint32_t timestamp = 0;
  for (auto _ : state) {
    VideoFrame frame = frames[k++ % kDistinctFrames];
    // RTP video time runs at 90 kHz, so one frame at 30 fps is 90000 / 30 = 3000 ticks.
    frame.set_timestamp(timestamp += 3000);
    if (encoder->Encode(frame, nullptr, nullptr) != 0)
      state.SkipWithError("encode failed");
  }
  encoder->Release();
  state.SetItemsProcessed(images.images);
  // Kilobits per image, to show that both benchmarks produce similar amounts of data: 3000000
  // bytes in 300 images are 80. The check avoids dividing by zero.
  state.counters["kbit_per_frame"] =
      images.images ? images.bytes * 8.0 / 1000 / images.images : 0;
}

// A fixed 300 rounds gives both benchmarks the same ten passes over the frames. Real time is used
// because the pipeline encodes on another thread, whose work the CPU time of the benchmark thread
// would leave out.
BENCHMARK(BM_SendPipeline720p)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->UseRealTime();
BENCHMARK(BM_CodecWrapperDirect720p)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->UseRealTime();

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
