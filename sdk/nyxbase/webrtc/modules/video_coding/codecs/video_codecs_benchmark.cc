// 720p encode and decode through our VP8 and H.264 wrappers against libvpx
// and OpenH264 called directly with the same settings and frames.

#include <string.h>
#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>
#include <wels/codec_api.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/video_coding/codecs/h264/h264_impl.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8_impl.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"
#include "webrtc/system_wrappers/include/cpu_info.h"

namespace webrtc {
namespace {

const int kWidth = 1280;
const int kHeight = 720;
const int kFrameCount = 30;

// Builds the pictures on the first call and hands every caller the same vector, which is never
// freed and so stays valid until the process ends. The benchmarks share it, so nobody may write to
// the pictures.
const std::vector<VideoFrame>& Frames() {
  static std::vector<VideoFrame>* frames = [] {
    auto* v = new std::vector<VideoFrame>();
    test::FrameGenerator generator(kWidth, kHeight);
    for (int i = 0; i < kFrameCount; ++i)
      v->push_back(generator.NextFrame());
    return v;
  }();
  return *frames;
}

// The n-th frame of a stream at 30 fps: the pictures repeat, the time goes
// on, as a camera's would. Rate control skips or squeezes frames whose time
// runs backwards, so both sides of a comparison must see the same clock.
VideoFrame Numbered(const std::vector<VideoFrame>& frames, uint32_t n) {
  VideoFrame f = frames[n % kFrameCount];
  // The RTP clock runs at 90 kHz, so one frame at 30 fps lasts 3000 ticks: frame 31 shows picture
  // 1 again but is stamped 93000.
  f.set_timestamp(n * 3000);
  return f;
}

// Adds up sizes and counts calls but keeps no data, so storing the output is not part of the
// measured time. The frame count lets the H.264 benchmark report how many frames came out.
class NullSink : public EncodedImageCallback {
 public:
  int32_t OnEncodedImage(const EncodedImage& image,
                         const CodecFrameInfo*,
                         const RTPFragmentationHeader*) override {
    bytes += image._length;
    ++frames;
    return 0;
  }
  size_t bytes = 0;
  size_t frames = 0;
};

class NullDecoded : public DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(VideoFrame&) override { return 0; }
};

// Start and maximum bitrate are equal, so the wrapper begins at its full rate. The values must
// change together with those written out by hand in the libvpx and OpenH264 benchmarks, or the two
// sides stop being comparable.
VideoCodecSettings Settings(VideoCodecType type) {
  VideoCodecSettings s;
  s.codecType = type;
  s.width = kWidth;
  s.height = kHeight;
  s.startBitrate = 1500;
  s.maxBitrate = 1500;
  s.maxFramerate = 30;
  s.codecSpecific.VP8.numberOfTemporalLayers = 1;
  s.codecSpecific.VP8.keyFrameInterval = 3000;
  return s;
}

void BM_Vp8EncodeWrapper(benchmark::State& state) {
  // Made before the clock runs.
  const std::vector<VideoFrame>& frames = Frames();
  VP8EncoderImpl encoder;
  VideoCodecSettings s = Settings(kVideoCodecVP8);
  encoder.InitEncode(&s, 1, 1200);
  NullSink sink;
  encoder.RegisterEncodedImageCallback(&sink);
  size_t i = 0;
  for (auto _ : state)
    encoder.Encode(frames[i++ % kFrameCount], nullptr, nullptr);
}
BENCHMARK(BM_Vp8EncodeWrapper)->Unit(benchmark::kMillisecond);

// libvpx with the wrapper's configuration of one stream.
void BM_Vp8EncodeLibvpx(benchmark::State& state) {
  // Made before the clock runs.
  const std::vector<VideoFrame>& frames = Frames();
  vpx_codec_enc_cfg_t cfg;
  vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0);
  cfg.g_w = kWidth;
  cfg.g_h = kHeight;
  cfg.g_timebase.num = 1;
  cfg.g_timebase.den = 90000;
  cfg.g_lag_in_frames = 0;
  cfg.g_error_resilient = 1;
  cfg.rc_end_usage = VPX_CBR;
  cfg.g_pass = VPX_RC_ONE_PASS;
  cfg.rc_min_quantizer = 15;
  cfg.rc_max_quantizer = 56;
  cfg.rc_undershoot_pct = 100;
  cfg.rc_overshoot_pct = 15;
  // The rate control buffer is measured in milliseconds of the target rate: at 1500 kbps, 1000 ms
  // is 1.5 Mbit, and coding starts with 500 ms of it filled.
  cfg.rc_buf_initial_sz = 500;
  cfg.rc_buf_optimal_sz = 600;
  cfg.rc_buf_sz = 1000;
  cfg.kf_mode = VPX_KF_AUTO;
  cfg.kf_max_dist = 3000;
  cfg.g_threads = 1;
  cfg.rc_target_bitrate = 1500;
  cfg.ts_number_layers = 1;
  cfg.ts_target_bitrate[0] = 1500;
  cfg.ts_rate_decimator[0] = 1;
  cfg.ts_periodicity = 1;
  vpx_codec_ctx_t ctx;
  // With output by partition, one picture can come back as several packets, which is why the timed
  // loop drains them with an inner loop.
  vpx_codec_enc_init(&ctx, vpx_codec_vp8_cx(), &cfg,
                     VPX_CODEC_USE_OUTPUT_PARTITION);
  vpx_codec_control(&ctx, VP8E_SET_STATIC_THRESHOLD, 1);
  // A negative value fixes the real-time speed at 6 instead of letting libvpx adapt it to the
  // load, which keeps runs comparable.
  vpx_codec_control(&ctx, VP8E_SET_CPUUSED, -6);
  // Percent of the average frame: 1500 kbps over 30 frames is 50 kbit, so a key frame may aim for
  // at most 450 kbit.
  vpx_codec_control(&ctx, VP8E_SET_MAX_INTRA_BITRATE_PCT, 900);
  vpx_image_t img;
  vpx_img_wrap(&img, VPX_IMG_FMT_I420, kWidth, kHeight, 1, nullptr);
  int64_t pts = 0;
  size_t i = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const VideoFrame& f = frames[i++ % kFrameCount];
    img.planes[0] = const_cast<uint8_t*>(f.buffer(kYPlane));
    img.planes[1] = const_cast<uint8_t*>(f.buffer(kUPlane));
    img.planes[2] = const_cast<uint8_t*>(f.buffer(kVPlane));
    img.stride[0] = f.stride(kYPlane);
    img.stride[1] = f.stride(kUPlane);
    img.stride[2] = f.stride(kVPlane);
    // The same flags DefaultTemporalLayers returns for a single layer (entry 12 of its table).
    vpx_codec_control(&ctx, VP8E_SET_FRAME_FLAGS, 0xC00000);
    vpx_codec_encode(&ctx, &img, pts, 3000, 0, VPX_DL_REALTIME);
    // libvpx expects time stamps that strictly increase, so the time goes on while the pictures
    // repeat.
    pts += 3000;
    vpx_codec_iter_t iter = nullptr;
    const vpx_codec_cx_pkt_t* pkt;
    while ((pkt = vpx_codec_get_cx_data(&ctx, &iter)) != nullptr)
      bytes += pkt->data.frame.sz;
  }
  benchmark::DoNotOptimize(bytes);
  vpx_codec_destroy(&ctx);
}
BENCHMARK(BM_Vp8EncodeLibvpx)->Unit(benchmark::kMillisecond);

// Encodes the shared pictures once through a wrapper and returns a copy of each output image in
// order, so a decode benchmark has its input ready before timing. An encoder that skips frames may
// yield fewer than 30 images, so callers must go by the size of the result.
std::vector<std::vector<uint8_t>> EncodedStream(VideoEncoder* encoder,
                                                VideoCodecType type) {
  VideoCodecSettings s = Settings(type);
  encoder->InitEncode(&s, 1, 1200);
  // Lives only for this call, so the encoder must not encode again after the return unless another
  // callback is registered.
  testing::EncodedFileWriter sink("", "", kWidth, kHeight);
  encoder->RegisterEncodedImageCallback(&sink);
  for (const VideoFrame& f : Frames())
    encoder->Encode(f, nullptr, nullptr);
  std::vector<std::vector<uint8_t>> out;
  for (const auto& image : sink.images())
    out.push_back(image.data);
  return out;
}

void BM_Vp8DecodeWrapper(benchmark::State& state) {
  VP8EncoderImpl encoder;
  const auto stream = EncodedStream(&encoder, kVideoCodecVP8);
  VP8DecoderImpl decoder;
  VideoCodecSettings s = Settings(kVideoCodecVP8);
  NullDecoded sink;
  size_t i = 0;
  for (auto _ : state) {
    // Each pass over the stream starts with a newly initialised decoder, with the clock stopped:
    // for 30 images at iterations 0, 30, 60 and so on. The stream must not be empty, since its
    // size is the divisor.
    if (i % stream.size() == 0) {
      state.PauseTiming();
      decoder.InitDecode(&s, 1);
      decoder.RegisterDecodedImageCallback(&sink);
      state.ResumeTiming();
    }
    std::vector<uint8_t>& data =
        const_cast<std::vector<uint8_t>&>(stream[i % stream.size()]);
    EncodedImage image(data.data(), data.size(), data.size());
    // The label goes by position, not by a look into the data: the first image of a fresh encoder
    // is a key frame, and the rest are taken as deltas.
    image._frameType = i % stream.size() == 0 ? kKeyFrame : kDeltaFrame;
    image._completeFrame = true;
    decoder.Decode(image, false, nullptr, nullptr, 0);
    ++i;
  }
}
BENCHMARK(BM_Vp8DecodeWrapper)->Unit(benchmark::kMillisecond);

// libvpx decoding with the same post-processing, copying the picture out
// as the wrapper does.
void BM_Vp8DecodeLibvpx(benchmark::State& state) {
  VP8EncoderImpl encoder;
  const auto stream = EncodedStream(&encoder, kVideoCodecVP8);
  vpx_codec_ctx_t ctx;
  // A zeroed context has a null iface, which is how the first pass knows there is no decoder to
  // destroy yet.
  memset(&ctx, 0, sizeof ctx);
  std::vector<uint8_t> copy(kWidth * kHeight * 3 / 2);
  size_t i = 0;
  for (auto _ : state) {
    if (i % stream.size() == 0) {
      state.PauseTiming();
      if (ctx.iface)
        vpx_codec_destroy(&ctx);
      vpx_codec_dec_cfg_t cfg;
      memset(&cfg, 0, sizeof cfg);
      cfg.threads = 1;
      vpx_codec_dec_init(&ctx, vpx_codec_vp8_dx(), &cfg,
                         VPX_CODEC_USE_POSTPROC);
      state.ResumeTiming();
    }
    vp8_postproc_cfg_t pp = {VP8_DEBLOCK | VP8_MFQE, 3, 0};
    vpx_codec_control(&ctx, VP8_SET_POSTPROC, &pp);
    const auto& data = stream[i % stream.size()];
    vpx_codec_decode(&ctx, data.data(), data.size(), nullptr, VPX_DL_REALTIME);
    vpx_codec_iter_t iter = nullptr;
    vpx_image_t* img = vpx_codec_get_frame(&ctx, &iter);
    if (img) {
      // The copy of all three planes into a frame the wrapper makes.
      uint8_t* out = copy.data();
      for (int c = 0; c < 3; ++c) {
        // I420 chroma has half the size each way, rounded up for odd sizes: 1280x720 gives
        // 640x360, and 721 lines would give 361.
        const unsigned w = c ? (img->d_w + 1) / 2 : img->d_w;
        const unsigned h = c ? (img->d_h + 1) / 2 : img->d_h;
        for (unsigned y = 0; y < h; ++y, out += w)
          memcpy(out, img->planes[c] + y * img->stride[c], w);
      }
    }
    ++i;
  }
  vpx_codec_destroy(&ctx);
}
BENCHMARK(BM_Vp8DecodeLibvpx)->Unit(benchmark::kMillisecond);

// Numbers the frames on and on, so the encoder sees a steady 30 fps clock however often the
// pictures repeat. Making the numbered frame falls inside the timed loop, as it does in the direct
// benchmark.
void BM_H264EncodeWrapper(benchmark::State& state) {
  // Made before the clock runs.
  const std::vector<VideoFrame>& frames = Frames();
  H264EncoderImpl encoder;
  VideoCodecSettings s = Settings(kVideoCodecH264);
  encoder.InitEncode(&s, 1, 1200);
  NullSink sink;
  encoder.RegisterEncodedImageCallback(&sink);
  uint32_t i = 0;
  for (auto _ : state) {
    encoder.Encode(Numbered(frames, i), nullptr, nullptr);
    ++i;
  }
  // Share of frames that really came out, since a skipped frame costs little and would make the
  // time look better: 27 of 30 gives 0.9.
  state.counters["encoded"] = static_cast<double>(sink.frames) / i;
}
BENCHMARK(BM_H264EncodeWrapper)->Unit(benchmark::kMillisecond);

// OpenH264 with the wrapper's parameters.
void BM_H264EncodeOpenH264(benchmark::State& state) {
  // Made before the clock runs.
  const std::vector<VideoFrame>& frames = Frames();
  ISVCEncoder* enc = nullptr;
  WelsCreateSVCEncoder(&enc);
  SEncParamExt p;
  enc->GetDefaultParams(&p);
  p.iUsageType = CAMERA_VIDEO_REAL_TIME;
  p.iPicWidth = kWidth;
  p.iPicHeight = kHeight;
  // Bits per second, with 1024 to the kilobit: 1499 << 10 is 1534976, one step below the maximum
  // of 1536000 set below.
  p.iTargetBitrate = 1499 << 10;
  p.iRCMode = RC_BITRATE_MODE;
  p.fMaxFrameRate = 30;
  p.iTemporalLayerNum = 4;
  p.iSpatialLayerNum = 1;
  p.sSpatialLayers[0].iVideoWidth = kWidth;
  p.sSpatialLayers[0].iVideoHeight = kHeight;
  p.sSpatialLayers[0].fFrameRate = 30;
  p.sSpatialLayers[0].iSpatialBitrate = 1499 << 10;
  p.sSpatialLayers[0].iMaxSpatialBitrate = 1500 << 10;
  p.sSpatialLayers[0].uiProfileIdc = PRO_BASELINE;
  p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_SINGLE_SLICE;
  p.uiIntraPeriod = 300;
  p.eSpsPpsIdStrategy = CONSTANT_ID;
  p.bPrefixNalAddingCtrl = false;
  p.bEnableFrameSkip = true;
  p.iMaxBitrate = 1500 << 10;
  // The defaults of g_h264_qp_max and g_h264_qp_min; if those change, these two must follow.
  p.iMaxQp = 50;
  p.iMinQp = 10;
  p.uiMaxNalSize = 1200;
  p.iLtrMarkPeriod = 30;
  // Taken from the machine, so results compare only between runs on the same number of cores.
  p.iMultipleThreadIdc = static_cast<unsigned short>(
      CpuInfo::DetectNumberOfCores());
  p.bEnableDenoise = true;
  p.bEnableBackgroundDetection = true;
  p.bEnableAdaptiveQuant = false;
  p.bEnableSceneChangeDetect = true;
  enc->InitializeExt(&p);
  std::vector<uint8_t> out(kWidth * kHeight * 3 / 2);
  uint32_t i = 0;
  size_t encoded = 0;
  for (auto _ : state) {
    // Kept in a named frame because pic holds only pointers into it, which must stay valid until
    // EncodeFrame returns.
    const VideoFrame f = Numbered(frames, i++);
    SSourcePicture pic;
    memset(&pic, 0, sizeof pic);
    pic.iColorFormat = videoFormatI420;
    pic.iPicWidth = kWidth;
    pic.iPicHeight = kHeight;
    // Milliseconds from the 90 kHz RTP time, as the wrapper gives them.
    pic.uiTimeStamp = f.timestamp() / 90;
    for (int c = 0; c < 3; ++c) {
      const PlaneType plane = static_cast<PlaneType>(c);
      pic.iStride[c] = f.stride(plane);
      pic.pData[c] = const_cast<uint8_t*>(f.buffer(plane));
    }
    SFrameBSInfo info;
    memset(&info, 0, sizeof info);
    enc->EncodeFrame(&pic, &info);
    if (info.eFrameType != videoFrameTypeSkip)
      ++encoded;
    // The copy out the wrapper makes.
    size_t at = 0;
    // Each layer has a buffer of its own with its NAL units back to back, so pos starts again per
    // layer while at runs on. Units of 10 and 20 bytes in layer 0 and one of 500 in layer 1 move
    // at through 10, 30 and 530.
    for (int l = 0; l < info.iLayerNum; ++l) {
      size_t pos = 0;
      for (int n = 0; n < info.sLayerInfo[l].iNalCount; ++n) {
        const int len = info.sLayerInfo[l].pNalLengthInByte[n];
        if (at + len <= out.size())
          memcpy(out.data() + at, info.sLayerInfo[l].pBsBuf + pos, len);
        at += len;
        pos += len;
      }
    }
    benchmark::DoNotOptimize(at);
  }
  state.counters["encoded"] = static_cast<double>(encoded) / i;
  enc->Uninitialize();
  WelsDestroySVCEncoder(enc);
}
BENCHMARK(BM_H264EncodeOpenH264)->Unit(benchmark::kMillisecond);

void BM_H264DecodeWrapper(benchmark::State& state) {
  H264EncoderImpl encoder;
  const auto stream = EncodedStream(&encoder, kVideoCodecH264);
  H264DecoderImpl decoder;
  VideoCodecSettings s = Settings(kVideoCodecH264);
  NullDecoded sink;
  CodecFrameInfo info;
  memset(&info, 0, sizeof info);
  info.codecType = kVideoCodecH264;
  size_t i = 0;
  for (auto _ : state) {
    if (i % stream.size() == 0) {
      state.PauseTiming();
      decoder.InitDecode(&s, 1);
      decoder.RegisterDecodedImageCallback(&sink);
      state.ResumeTiming();
    }
    std::vector<uint8_t>& data =
        const_cast<std::vector<uint8_t>&>(stream[i % stream.size()]);
    EncodedImage image(data.data(), data.size(), data.size());
    decoder.Decode(image, false, nullptr, &info, 0);
    ++i;
  }
}
BENCHMARK(BM_H264DecodeWrapper)->Unit(benchmark::kMillisecond);

void BM_H264DecodeOpenH264(benchmark::State& state) {
  H264EncoderImpl encoder;
  const auto stream = EncodedStream(&encoder, kVideoCodecH264);
  ISVCDecoder* dec = nullptr;
  std::vector<uint8_t> copy(kWidth * kHeight * 3 / 2);
  size_t i = 0;
  for (auto _ : state) {
    if (i % stream.size() == 0) {
      state.PauseTiming();
      if (dec) {
        dec->Uninitialize();
        WelsDestroyDecoder(dec);
      }
      WelsCreateDecoder(&dec);
      SDecodingParam p;
      memset(&p, 0, sizeof p);
      p.uiTargetDqLayer = 255;
      p.eEcActiveIdc = ERROR_CON_SLICE_COPY;
      p.sVideoProperty.eVideoBsType = VIDEO_BITSTREAM_AVC;
      dec->Initialize(&p);
      state.ResumeTiming();
    }
    const auto& data = stream[i % stream.size()];
    // The decoder points these at its own picture memory; they are used only when the buffer
    // status is 1.
    uint8_t* planes[3] = {nullptr, nullptr, nullptr};
    SBufferInfo info;
    memset(&info, 0, sizeof info);
    dec->DecodeFrameNoDelay(data.data(), static_cast<int>(data.size()), planes,
                            &info);
    if (info.iBufferStatus == 1) {
      // The copy into a frame the wrapper makes.
      const int sy = info.UsrData.sSystemBuffer.iStride[0];
      const int suv = info.UsrData.sSystemBuffer.iStride[1];
      uint8_t* out = copy.data();
      for (int y = 0; y < kHeight; ++y, out += kWidth)
        memcpy(out, planes[0] + y * sy, kWidth);
      for (int c = 1; c < 3; ++c) {
        for (int y = 0; y < kHeight / 2; ++y, out += kWidth / 2)
          memcpy(out, planes[c] + y * suv, kWidth / 2);
      }
    }
    ++i;
  }
  // The first iteration has created a decoder, so dec is not null here.
  dec->Uninitialize();
  WelsDestroyDecoder(dec);
}
BENCHMARK(BM_H264DecodeOpenH264)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
