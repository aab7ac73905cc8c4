// 720p VP9 encode and decode through our wrappers against libvpx called
// directly with the same settings and frames.

#include <string.h>
#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/video_coding/codecs/vp9/vp9_impl.h"
#include "webrtc/modules/video_coding/testing/decoded_frame_collector.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"

namespace webrtc {
namespace {

// 1280 * 720 is exactly the pixel count at which InitEncode starts to allow four threads.
const int kWidth = 1280;
const int kHeight = 720;
const int kFrameCount = 30;
const int kBitrate = 1500;
// More than four cores: the wrapper runs four threads and two tile columns.
const int kCores = 8;

// Generated once and deliberately never freed, so that all the benchmarks share the same input and
// no destructor runs at exit.
const std::vector<VideoFrame>& Frames() {
  static const std::vector<VideoFrame>* frames = new std::vector<VideoFrame>(
      testing::GeneratedFrames(kWidth, kHeight, kFrameCount));
  return *frames;
}

// Counts bytes and discards them, leaving the encoder and the wrapper as the only work measured.
class NullSink : public EncodedImageCallback {
 public:
  int32_t OnEncodedImage(const EncodedImage& image,
                         const CodecFrameInfo*,
                         const RTPFragmentationHeader*) override {
    bytes += image._length;
    return 0;
  }
  size_t bytes = 0;
};

// Reads a pixel of every picture, as a renderer would, so that the frame
// handed out is really there.
class TouchingSink : public DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(VideoFrame& decoded) override {
    const VideoFrame& frame = decoded;
    sum += frame.buffer(kYPlane)[0];
    ++frames;
    return 0;
  }
  unsigned sum = 0;
  int frames = 0;
};

// Start and maximum rate are equal, which InitEncode accepts, since it refuses only a start above
// the maximum. The libvpx benchmark spells out the same values by hand, so a change here must be
// made there too.
VideoCodecSettings Settings() {
  VideoCodecSettings s;
  s.codecType = kVideoCodecVP9;
  s.width = kWidth;
  s.height = kHeight;
  s.startBitrate = kBitrate;
  s.maxBitrate = kBitrate;
  s.maxFramerate = 30;
  s.codecSpecific.VP9.keyFrameInterval = 3000;
  return s;
}

void BM_Vp9EncodeWrapper(benchmark::State& state) {
  // Made before the clock runs.
  const std::vector<VideoFrame>& frames = Frames();
  VP9EncoderImpl encoder;
  VideoCodecSettings s = Settings();
  encoder.InitEncode(&s, kCores, 1200);
  NullSink sink;
  encoder.RegisterEncodedImageCallback(&sink);
  // The input loops over the 30 frames, so the encoder meets a jump from the last to the first
  // once in every 30 iterations.
  size_t i = 0;
  for (auto _ : state)
    encoder.Encode(frames[i++ % kFrameCount], nullptr, nullptr);
  // kAvgIterations divides the total by the iteration count. Comparable figures in both encode
  // benchmarks show that they did comparable work.
  state.counters["bytes_per_frame"] =
      benchmark::Counter(sink.bytes, benchmark::Counter::kAvgIterations);
}
// Four encoding threads: the wall time is what counts.
BENCHMARK(BM_Vp9EncodeWrapper)->Unit(benchmark::kMillisecond)->UseRealTime();

// libvpx with the wrapper's configuration, copying the frame out as the
// wrapper does.
void BM_Vp9EncodeLibvpx(benchmark::State& state) {
  // Made before the clock runs.
  const std::vector<VideoFrame>& frames = Frames();
  vpx_codec_enc_cfg_t cfg;
  vpx_codec_enc_config_default(vpx_codec_vp9_cx(), &cfg, 0);
  cfg.g_w = kWidth;
  cfg.g_h = kHeight;
  // From here on each value repeats what InitEncode would derive from Settings() and kCores; a
  // difference would make the two timings incomparable.
  cfg.rc_target_bitrate = kBitrate;
  cfg.g_error_resilient = 1;
  cfg.g_timebase.num = 1;
  cfg.g_timebase.den = 90000;
  cfg.g_lag_in_frames = 0;
  cfg.rc_dropframe_thresh = 0;
  cfg.rc_end_usage = VPX_CBR;
  cfg.g_pass = VPX_RC_ONE_PASS;
  cfg.rc_min_quantizer = 2;
  cfg.rc_max_quantizer = 52;
  cfg.rc_undershoot_pct = 50;
  cfg.rc_overshoot_pct = 50;
  cfg.rc_buf_initial_sz = 500;
  cfg.rc_buf_optimal_sz = 600;
  cfg.rc_buf_sz = 1000;
  cfg.kf_mode = VPX_KF_AUTO;
  cfg.kf_max_dist = 3000;
  // 1280x720 on eight cores falls in the wrapper's top tier.
  cfg.g_threads = 4;
  vpx_codec_ctx_t ctx;
  vpx_codec_enc_init(&ctx, vpx_codec_vp9_cx(), &cfg, 0);
  // 921600 pixels is above the 352 * 288 limit, where the wrapper switches from 5 to 7.
  vpx_codec_control(&ctx, VP8E_SET_CPUUSED, 7);
  // The wrapper's formula at 30 fps: 600 * 0.5 * 30 / 10.
  vpx_codec_control(&ctx, VP8E_SET_MAX_INTRA_BITRATE_PCT, 900);
  vpx_codec_control(&ctx, VP9E_SET_AQ_MODE, 0);
  // Four threads shifted right by one, as in the wrapper.
  vpx_codec_control(&ctx, VP9E_SET_TILE_COLUMNS, 2);
  vpx_codec_control(&ctx, VP9E_SET_NOISE_SENSITIVITY, 0);
  vpx_image_t img;
  vpx_img_wrap(&img, VPX_IMG_FMT_I420, kWidth, kHeight, 1, nullptr);
  // One raw I420 frame, 1382400 bytes, the size the wrapper starts with as well.
  std::vector<uint8_t> out(kWidth * kHeight * 3 / 2);
  int64_t pts = 0;
  size_t bytes = 0;
  size_t i = 0;
  for (auto _ : state) {
    const VideoFrame& f = frames[i++ % kFrameCount];
    img.planes[0] = const_cast<uint8_t*>(f.buffer(kYPlane));
    img.planes[1] = const_cast<uint8_t*>(f.buffer(kUPlane));
    img.planes[2] = const_cast<uint8_t*>(f.buffer(kVPlane));
    img.stride[0] = f.stride(kYPlane);
    img.stride[1] = f.stride(kUPlane);
    img.stride[2] = f.stride(kVPlane);
    // 90000 / 30 = 3000 ticks per frame, the duration Encode computes.
    vpx_codec_encode(&ctx, &img, pts, 3000, 0, VPX_DL_REALTIME);
    pts += 3000;
    vpx_codec_iter_t iter = nullptr;
    const vpx_codec_cx_pkt_t* pkt;
    while ((pkt = vpx_codec_get_cx_data(&ctx, &iter)) != nullptr) {
      if (pkt->kind != VPX_CODEC_CX_FRAME_PKT)
        continue;
      if (pkt->data.frame.sz > out.size())
        out.resize(pkt->data.frame.sz);
      // Each packet overwrites the one before; the copy is made for its cost, not for its result.
      memcpy(out.data(), pkt->data.frame.buf, pkt->data.frame.sz);
      bytes += pkt->data.frame.sz;
    }
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
  vpx_codec_destroy(&ctx);
}
// Wall time again, as the work of the encoder's threads would not show in the main thread's CPU
// time.
BENCHMARK(BM_Vp9EncodeLibvpx)->Unit(benchmark::kMillisecond)->UseRealTime();

// Encodes the frames once through the wrapper and keeps the result for the life of the process, so
// both decode benchmarks read identical bytes. Each calls this before its loop, outside the
// timing.
const std::vector<std::vector<uint8_t>>& Stream() {
  static const std::vector<std::vector<uint8_t>>* stream = [] {
    VP9EncoderImpl encoder;
    VideoCodecSettings s = Settings();
    encoder.InitEncode(&s, kCores, 1200);
    testing::EncodedFileWriter sink("", "", kWidth, kHeight);
    encoder.RegisterEncodedImageCallback(&sink);
    for (const VideoFrame& f : Frames())
      encoder.Encode(f, nullptr, nullptr);
    auto* frames = new std::vector<std::vector<uint8_t>>();
    // An encode may produce no image, so users of the stream go by its size() and not by
    // kFrameCount.
    for (const auto& image : sink.images())
      frames->push_back(image.data);
    return frames;
  }();
  return *stream;
}

void BM_Vp9DecodeWrapper(benchmark::State& state) {
  const auto& stream = Stream();
  VP9DecoderImpl decoder;
  VideoCodecSettings s = Settings();
  TouchingSink sink;
  size_t i = 0;
  for (auto _ : state) {
    // At each wrap the stream restarts at its key frame with a new decoder. Setting that up is
    // kept off the clock.
    if (i % stream.size() == 0) {
      state.PauseTiming();
      decoder.InitDecode(&s, 1);
      decoder.RegisterDecodedImageCallback(&sink);
      state.ResumeTiming();
    }
    // EncodedImage takes a mutable pointer, but Decode hands the data to libvpx as const, so the
    // shared stream is not changed.
    std::vector<uint8_t>& data =
        const_cast<std::vector<uint8_t>&>(stream[i % stream.size()]);
    EncodedImage image(data.data(), data.size(), data.size());
    // The stream holds only bytes, so the type follows from the position. Decode looks at it only
    // while waiting for a key frame, which is the first image after each InitDecode.
    image._frameType = i % stream.size() == 0 ? kKeyFrame : kDeltaFrame;
    image._completeFrame = true;
    decoder.Decode(image, false, nullptr, nullptr, 0);
    ++i;
  }
  // Uses the sum, so that the compiler cannot drop the pixel reads.
  benchmark::DoNotOptimize(sink.sum);
  state.counters["pictures_per_unit"] =
      benchmark::Counter(sink.frames, benchmark::Counter::kAvgIterations);
}
// Decoding runs on one thread, so the default CPU time already covers the work.
BENCHMARK(BM_Vp9DecodeWrapper)->Unit(benchmark::kMillisecond);

// libvpx decoding into its own buffers with one thread, reading the same
// pixel of each picture.
void BM_Vp9DecodeLibvpx(benchmark::State& state) {
  const auto& stream = Stream();
  vpx_codec_ctx_t ctx;
  // A null iface marks that no decoder exists yet; the first pass through the loop then skips the
  // destroy.
  memset(&ctx, 0, sizeof ctx);
  unsigned sum = 0;
  int pictures = 0;
  size_t i = 0;
  for (auto _ : state) {
    if (i % stream.size() == 0) {
      state.PauseTiming();
      if (ctx.iface)
        vpx_codec_destroy(&ctx);
      vpx_codec_dec_cfg_t cfg;
      memset(&cfg, 0, sizeof cfg);
      cfg.threads = 1;
      vpx_codec_dec_init(&ctx, vpx_codec_vp9_dx(), &cfg, 0);
      state.ResumeTiming();
    }
    const auto& data = stream[i % stream.size()];
    vpx_codec_decode(&ctx, data.data(), static_cast<unsigned>(data.size()),
                     nullptr, VPX_DL_REALTIME);
    vpx_codec_iter_t iter = nullptr;
    // The picture belongs to libvpx and is read at once, before the next decode can reuse its
    // buffer.
    if (vpx_image_t* img = vpx_codec_get_frame(&ctx, &iter)) {
      sum += img->planes[0][0];
      ++pictures;
    }
    ++i;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["pictures_per_unit"] =
      benchmark::Counter(pictures, benchmark::Counter::kAvgIterations);
  // Frees the decoder of the last round; earlier ones were destroyed at each restart.
  vpx_codec_destroy(&ctx);
}
BENCHMARK(BM_Vp9DecodeLibvpx)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
