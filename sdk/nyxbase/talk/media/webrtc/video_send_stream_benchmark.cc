// 640x480 frames through a video channel's send stream (capturer signal,
// capture thread, VP8 encoder, packetiser and pacer over the real call)
// against encoding the same frames with the VP8 encoder directly. Each
// iteration waits for its frame's encoded image, so the whole send path is
// counted; frames are spaced so that the send path keeps every one of them
// (a camera's rate is far below; back to back, a fast machine exceeds the
// stream's frame-rate ceiling and the stream rightly drops frames).

#include <stdint.h>
#include <stdio.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "talk/media/base/capturedframe.h"
#include "talk/media/base/constants.h"
#include "talk/media/webrtc/testing/framenumbercapturer.h"
#include "talk/media/webrtc/webrtcvideochannel2.h"
#include "talk/media/webrtc/webrtcvideoengine2.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/modules/video_coding/main/source/codec_database.h"
#include "webrtc/video/frame_callbacks.h"

namespace cricket {
namespace {

const int kWidth = 640;
const int kHeight = 480;
const int kFrames = 16;
const uint32_t kSsrc = 0x2000;
// 200 frames a second at most: below the frame-rate ceiling of the send
// stream (255), and never two frames in one millisecond, which the capture
// input drops as "Same/old NTP timestamp" (it stamps frames with its own
// clock).
constexpr std::chrono::milliseconds kFrameSpacing(5);

// The I420 bytes of the capturer's picture |number|, drawn before the clock
// runs on both sides: drawing is the camera's work, not the send path's.
std::vector<uint8_t> Picture(uint32_t number) {
  const size_t luma = static_cast<size_t>(kWidth) * kHeight;
  std::vector<uint8_t> picture(luma * 3 / 2, 128);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      picture[static_cast<size_t>(y) * kWidth + x] =
          FrameNumberCapturer::Luma(number, x, y);
  return picture;
}

class NullInterface : public MediaChannel::NetworkInterface {
 public:
  bool SendPacket(rtc::Buffer*, int) override { return true; }
  bool SendRtcp(rtc::Buffer*, int) override { return true; }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return 0; }
};

class EncodedWaiter : public webrtc::EncodedFrameObserver,
                      public webrtc::EncodedImageCallback {
 public:
  void EncodedFrameCallback(const webrtc::EncodedFrame&) override { Count(); }
  int32_t OnEncodedImage(const webrtc::EncodedImage&,
                         const webrtc::CodecFrameInfo*,
                         const webrtc::RTPFragmentationHeader*) override {
    Count();
    return 0;
  }
  bool WaitFor(int64_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, std::chrono::seconds(5),
                          [&] { return count_ >= count; });
  }

 private:
  void Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    cond_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable cond_;
  int64_t count_ = 0;
};

void BM_FramesThroughTheSendStream(benchmark::State& state) {
  WebRtcVideoEngine2 engine;
  std::unique_ptr<WebRtcVideoChannel2> channel(
      engine.CreateChannel(VideoOptions(), nullptr));
  NullInterface iface;
  channel->SetInterface(&iface);
  channel->OnReadyToSend(true);
  VideoCodec vp8 = MakeVideoCodecWithDefaultFeedbackParams(100, "VP8");
  vp8.width = kWidth;
  vp8.height = kHeight;
  // The most the codec settings hold (one byte: 1000 would arrive as 232).
  // Frames are fed below it (kFrameSpacing): above it the send path's
  // temporal decimation drops frames, and an iteration would wait for an
  // image that never comes.
  vp8.framerate = 255;
  // Frames come back to back, far above 30 a second: a budget this large
  // keeps the send side's frame dropper from skipping any.
  vp8.SetParam(kCodecParamMinBitrate, 40000);
  vp8.SetParam(kCodecParamStartBitrate, 50000);
  vp8.SetParam(kCodecParamMaxBitrate, 60000);
  channel->SetSendCodecs({vp8});
  channel->AddSendStream(StreamParams::CreateLegacy(kSsrc));
  EncodedWaiter waiter;
  channel->SetEccodedFrameCallback(kSsrc, &waiter, true);
  rtc::scoped_refptr<FrameNumberCapturer> capturer(
      new rtc::RefCountedObject<FrameNumberCapturer>());
  // Frames come as fast as they are encoded: no interval to keep.
  const VideoFormat format(kWidth, kHeight, 1000000, FOURCC_I420);
  capturer->ResetSupportedFormats({format});
  capturer->SetDesiredFormat(format);
  // A screencast: the encoder drops no frame, so every frame is encoded
  // here as in the reference.
  capturer->set_screencast(true);
  capturer->StartCapturing(format);
  channel->SetCapturer(kSsrc, capturer.get());
  channel->SetSend(true);

  std::vector<std::vector<uint8_t>> pictures;
  for (uint32_t i = 0; i < kFrames; ++i)
    pictures.push_back(Picture(i));
  int64_t n = 0;
  auto next = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ++n;
    // The wait for the next frame's turn is not counted: what is measured
    // is one frame's way from the capturer to its encoded image.
    state.PauseTiming();
    std::this_thread::sleep_until(next);
    next = std::chrono::steady_clock::now() + kFrameSpacing;
    state.ResumeTiming();
    std::vector<uint8_t>& picture = pictures[n % kFrames];
    CapturedFrame captured;
    captured.width = kWidth;
    captured.height = kHeight;
    captured.fourcc = FOURCC_I420;
    captured.pixel_width = 1;
    captured.pixel_height = 1;
    captured.elapsed_time = captured.time_stamp = n * 1000000LL;
    captured.data_size = static_cast<uint32_t>(picture.size());
    captured.data = picture.data();
    capturer->CaptureFrame(captured);
    if (!waiter.WaitFor(n)) {
      state.SkipWithError("frame not encoded");
      break;
    }
  }
  channel->SetCapturer(kSsrc, nullptr);
  capturer->Stop();
  channel->SetInterface(nullptr);
}
// Both count the CPU of the whole process (the encoder runs on the capture
// thread on one side), beside the wall time the ratio is taken from.
BENCHMARK(BM_FramesThroughTheSendStream)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void BM_SameFramesThroughVp8Alone(benchmark::State& state) {
  std::unique_ptr<webrtc::VideoEncoder> encoder(
      webrtc::VideoEncoder::Create(webrtc::VideoEncoder::kVp8));
  webrtc::VideoCodecSettings settings;
  webrtc::VCMCodecDataBase::DefaultCodecSettings(webrtc::kVideoCodecVP8,
                                                 &settings);
  settings.width = kWidth;
  settings.height = kHeight;
  settings.startBitrate = 50000;
  settings.maxBitrate = 60000;
  settings.minBitrate = 40000;
  settings.maxFramerate = 255;
  settings.numberOfSimulcastStreams = 0;
  // The send stream's highest quantizer (the channel's default): below the
  // codec defaults' 56, it gives larger frames and more work a frame.
  settings.qpMax = 30;
  // As the channel configures the encoder for a screencast: screen-content
  // mode (its own layering and speed), no frame dropping, no denoising, no
  // automatic resize, one temporal layer.
  settings.mode = webrtc::kScreensharing;
  settings.codecSpecific.VP8.frameDroppingOn = false;
  settings.codecSpecific.VP8.denoisingOn = false;
  settings.codecSpecific.VP8.automaticResizeOn = false;
  settings.codecSpecific.VP8.numberOfTemporalLayers = 1;
  EncodedWaiter waiter;
  encoder->RegisterEncodedImageCallback(&waiter);
  encoder->InitEncode(&settings, 1, 1200);
  // The rates the send path's generic encoder gives after its start: the
  // start bit rate in units of 1024 bit/s, and the highest frame rate.
  encoder->SetRates(settings.startBitrate * 1024 / 1000,
                    settings.maxFramerate);

  // The same pictures the capturer delivers.
  std::vector<webrtc::VideoFrame> frames(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    const std::vector<uint8_t> picture = Picture(i);
    const uint8_t* y = picture.data();
    const uint8_t* u = y + kWidth * kHeight;
    const uint8_t* v = u + kWidth / 2 * kHeight / 2;
    frames[i].CreateFrame(y, u, v, kWidth, kHeight, kWidth, kWidth / 2,
                          kWidth / 2, webrtc::kVideoRotation_0);
  }
  int64_t n = 0;
  auto next = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ++n;
    // Spaced as the send stream's frames are, so that both start each frame
    // from the same cold caches.
    state.PauseTiming();
    std::this_thread::sleep_until(next);
    next = std::chrono::steady_clock::now() + kFrameSpacing;
    state.ResumeTiming();
    webrtc::VideoFrame frame = frames[n % kFrames];
    frame.set_timestamp(static_cast<uint32_t>(n * 3000));
    encoder->Encode(frame, nullptr, nullptr);
  }
  encoder->Release();
}
BENCHMARK(BM_SameFramesThroughVp8Alone)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cricket

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours =
      reporter.Find("BM_FramesThroughTheSendStream");
  const rtc::MedianReporter::Figures* reference =
      reporter.Find("BM_SameFramesThroughVp8Alone");
  if (ours && reference && ours->real_time > 0) {
    printf("ratio vp8-alone/send-stream (1.0 = the send path costs nothing "
           "more): %.3f\n",
           reference->real_time / ours->real_time);
  }
  return 0;
}
