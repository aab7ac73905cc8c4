// 720p H.265 encode and decode through our wrappers against x265 and
// libde265 called directly with the same settings and frames.

#include <libde265/de265.h>
#include <string.h>
#include <x265.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/video_coding/codecs/h265/h265_impl.h"
#include "webrtc/modules/video_coding/testing/decoded_frame_collector.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"

namespace webrtc {
namespace {

const int kWidth = 1280;
const int kHeight = 720;
const int kFrameCount = 30;
// In kbit/s. At 30 frames a second the target is 1500000 / 30 / 8 = 6250 bytes a frame, which the
// bytes_per_frame counters can be held against.
const int kBitrate = 1500;

const std::vector<VideoFrame>& Frames() {
  // Built on the first call and never destroyed, so the encode benchmarks and Stream() share one
  // set of pictures and nothing has to be torn down at exit.
  static const std::vector<VideoFrame>* frames = new std::vector<VideoFrame>(
      testing::GeneratedFrames(kWidth, kHeight, kFrameCount));
  return *frames;
}

class NullSink : public EncodedImageCallback {
 public:
  int32_t OnEncodedImage(const EncodedImage& image,
                         const CodecFrameInfo*,
                         const RTPFragmentationHeader*) override {
    // Only the size is kept. The counter divides this sum by the iterations, so an encoder that
    // gains speed by spending more bits shows up.
    bytes += image._length;
    return 0;
  }
  size_t bytes = 0;
};

class NullDecoded : public DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(VideoFrame&) override {
    ++frames;
    return 0;
  }
  int frames = 0;
};

VideoCodecSettings Settings() {
  VideoCodecSettings s;
  s.codecType = kVideoCodecH265;
  s.width = kWidth;
  s.height = kHeight;
  s.startBitrate = kBitrate;
  s.maxBitrate = kBitrate;
  s.maxFramerate = 30;
  return s;
}

void BM_H265EncodeWrapper(benchmark::State& state) {
  // Made before the clock runs.
  const std::vector<VideoFrame>& frames = Frames();
  H265EncoderImpl encoder;
  VideoCodecSettings s = Settings();
  // Opening the encoder stays outside the timed loop. The loop then reuses this one encoder, and
  // after frame 29 it goes back to frame 0.
  encoder.InitEncode(&s, 1, 1200);
  NullSink sink;
  encoder.RegisterEncodedImageCallback(&sink);
  size_t i = 0;
  for (auto _ : state)
    encoder.Encode(frames[i++ % kFrameCount], nullptr, nullptr);
  state.counters["bytes_per_frame"] =
      benchmark::Counter(sink.bytes, benchmark::Counter::kAvgIterations);
}
// x265 encodes on several threads: the wall time is what counts.
BENCHMARK(BM_H265EncodeWrapper)->Unit(benchmark::kMillisecond)->UseRealTime();

// x265 with the wrapper's parameters, copying the NAL units out as the
// wrapper does.
void BM_H265EncodeX265(benchmark::State& state) {
  // Made before the clock runs.
  const std::vector<VideoFrame>& frames = Frames();
  const x265_api* api = x265_api_get(0);
  x265_param* param = api->param_alloc();
  // The preset fills in the whole parameter struct, so it has to come first; called later, it
  // would overwrite the fields set below.
  api->param_default_preset(param, "ultrafast", "zerolatency");
  // Parameter sets are repeated with each key frame, so decoding can start at any of them.
  param->bRepeatHeaders = 1;
  param->bOpenGOP = 0;
  param->internalCsp = X265_CSP_I420;
  param->sourceWidth = kWidth;
  param->sourceHeight = kHeight;
  param->fpsNum = 30;
  param->fpsDenom = 1;
  param->rc.rateControlMode = X265_RC_ABR;
  param->rc.bitrate = kBitrate;
  param->rc.qpMax = 40;
  param->rc.qpMin = 10;
  param->logLevel = X265_LOG_ERROR;
  x265_picture* picture = api->picture_alloc();
  // Takes its defaults from the parameters, so these must be complete by now.
  api->picture_init(param, picture);
  x265_encoder* encoder = api->encoder_open(param);
  // One raw I420 picture, 1280 * 720 * 3 / 2 = 1382400 bytes, allocated before the clock runs. The
  // resize in the loop is only for a larger access unit, and it keeps the NAL units already
  // copied.
  std::vector<uint8_t> out(kWidth * kHeight * 3 / 2);
  size_t bytes = 0;
  size_t i = 0;
  for (auto _ : state) {
    const VideoFrame& f = frames[i++ % kFrameCount];
    picture->sliceType = X265_TYPE_AUTO;
    picture->colorSpace = X265_CSP_I420;
    picture->bitDepth = 8;
    for (int c = 0; c < 3; ++c) {
      const PlaneType plane = static_cast<PlaneType>(c);
      // The plane pointers of x265_picture are not const; the cast only satisfies the type, as the
      // encoder reads its input.
      picture->planes[c] = const_cast<uint8_t*>(f.buffer(plane));
      picture->stride[c] = f.stride(plane);
    }
    picture->pts = f.timestamp();
    x265_nal* nals = nullptr;
    uint32_t count = 0;
    // The NAL array and its payloads belong to the encoder and last only until the next call, so
    // they are copied out within the same iteration. A count of 0 adds no bytes.
    api->encoder_encode(encoder, &nals, &count, picture, nullptr);
    size_t at = 0;
    for (uint32_t n = 0; n < count; ++n) {
      if (at + nals[n].sizeBytes > out.size())
        out.resize(at + nals[n].sizeBytes);
      memcpy(out.data() + at, nals[n].payload, nals[n].sizeBytes);
      at += nals[n].sizeBytes;
    }
    bytes += at;
  }
  state.counters["bytes_per_frame"] =
      benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
  api->encoder_close(encoder);
  api->picture_free(picture);
  api->param_free(param);
}
BENCHMARK(BM_H265EncodeX265)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our encoder's access units of the frames, one per frame.
const std::vector<std::vector<uint8_t>>& Stream() {
  // The lambda runs once, on the first call. Both decode benchmarks call this before their loops,
  // so the encoding is not timed and both decode the same bytes.
  static const std::vector<std::vector<uint8_t>>* stream = [] {
    H265EncoderImpl encoder;
    VideoCodecSettings s = Settings();
    encoder.InitEncode(&s, 1, 1200);
    testing::EncodedFileWriter sink("", "", kWidth, kHeight);
    encoder.RegisterEncodedImageCallback(&sink);
    for (const VideoFrame& f : Frames())
      encoder.Encode(f, nullptr, nullptr);
    auto* units = new std::vector<std::vector<uint8_t>>();
    for (const auto& image : sink.images())
      units->push_back(image.data);
    return units;
  }();
  return *stream;
}

void BM_H265DecodeWrapper(benchmark::State& state) {
  const auto& stream = Stream();
  H265DecoderImpl decoder;
  VideoCodecSettings s = Settings();
  NullDecoded sink;
  CodecFrameInfo info;
  memset(&info, 0, sizeof info);
  info.codecType = kVideoCodecH265;
  size_t i = 0;
  for (auto _ : state) {
    // True at i = 0, 30, 60 and so on with 30 units, so the first pass is set up here too. The
    // clock is paused to keep the set-up out of the result.
    if (i % stream.size() == 0) {
      state.PauseTiming();
      decoder.InitDecode(&s, 1);
      decoder.RegisterDecodedImageCallback(&sink);
      state.ResumeTiming();
    }
    // EncodedImage takes a pointer to non-const bytes, while the shared stream is const.
    std::vector<uint8_t>& data =
        const_cast<std::vector<uint8_t>&>(stream[i % stream.size()]);
    EncodedImage image(data.data(), data.size(), data.size());
    decoder.Decode(image, false, nullptr, &info, 0);
    ++i;
  }
  // A value of 1 means that each unit gave a picture. Times of the two decoders compare only if
  // this counter agrees as well.
  state.counters["pictures_per_unit"] =
      benchmark::Counter(sink.frames, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_H265DecodeWrapper)->Unit(benchmark::kMillisecond);

// libde265 fed one access unit at a time, decoding until the picture is
// out, with the copy into a frame the wrapper makes.
void BM_H265DecodeLibde265(benchmark::State& state) {
  const auto& stream = Stream();
  de265_decoder_context* ctx = nullptr;
  std::vector<uint8_t> copy(kWidth * kHeight * 3 / 2);
  int pictures = 0;
  size_t i = 0;
  for (auto _ : state) {
    if (i % stream.size() == 0) {
      state.PauseTiming();
      // Null on the first pass; later passes free the context of the pass before.
      if (ctx)
        de265_free_decoder(ctx);
      ctx = de265_new_decoder();
      de265_set_parameter_bool(ctx, DE265_DECODER_PARAM_BOOL_SEI_CHECK_HASH,
                               1);
      // HEVC temporal ids end at 6, so a limit of 7 drops no pictures.
      de265_set_limit_TID(ctx, 7);
      state.ResumeTiming();
    }
    const auto& data = stream[i % stream.size()];
    de265_push_data(ctx, data.data(), static_cast<int>(data.size()), i,
                    nullptr);
    // Tells the decoder that the access unit is complete. Without it the picture could stay
    // pending until data of the next unit arrives.
    de265_push_end_of_frame(ctx);
    int more = 1;
    // Ends when the decoder has no more work, reports an error or has a picture ready. Peeking
    // does not take the picture out of the queue, so the copy below still finds it.
    while (more) {
      const de265_error err = de265_decode(ctx, &more);
      if (err != DE265_OK || de265_peek_next_picture(ctx))
        break;
    }
    if (const de265_image* image = de265_peek_next_picture(ctx)) {
      uint8_t* out = copy.data();
      for (int c = 0; c < 3; ++c) {
        // The stride may be larger than the width, so the rows are copied one by one and packed.
        // The planes add up to 1280 * 720 + 2 * 640 * 360 = 1382400 bytes, exactly the size of the
        // buffer.
        int stride = 0;
        const uint8_t* plane = de265_get_image_plane(image, c, &stride);
        const int w = de265_get_image_width(image, c);
        const int h = de265_get_image_height(image, c);
        for (int y = 0; y < h; ++y, out += w)
          memcpy(out, plane + y * stride, w);
      }
      // Must follow the copy, since the planes belong to the queued picture. Without the release
      // the next peek would return this picture again.
      de265_release_next_picture(ctx);
      ++pictures;
    }
    ++i;
  }
  state.counters["pictures_per_unit"] =
      benchmark::Counter(pictures, benchmark::Counter::kAvgIterations);
  de265_free_decoder(ctx);
}
BENCHMARK(BM_H265DecodeLibde265)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
