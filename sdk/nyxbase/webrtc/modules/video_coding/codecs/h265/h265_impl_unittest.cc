/*
 * Runs the H.265 encoder and decoder, and the hevcdec layer on its own, over small generated
 * frames and bad arguments. Encoded output goes to a writer that keeps each image with the offsets
 * of its NAL units, so a test can look into the bytes and then feed the same images to the
 * decoder. Decoded pictures gather in a collector and are compared with their sources by count,
 * timestamp and quality. Both codecs must be initialised and given a callback before frames go in,
 * and some tests break that order or drop NAL units to pin down the error results.
 */
#include "webrtc/modules/video_coding/codecs/h265/h265_impl.h"

#include <string.h>
#include <x265.h>

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "hevcdec/hevcdec.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/testing/frame_quality.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"
#include "webrtc/modules/video_coding/testing/decoded_frame_collector.h"

namespace webrtc {
namespace {

// Rates are in kbit/s, and a maximum of 0 stands for no limit. The frame rate is fixed at 30; a
// test that needs another one overwrites it.
VideoCodecSettings Settings(int width, int height, int start, int max) {
  VideoCodecSettings s;
  s.codecType = kVideoCodecH265;
  s.width = static_cast<unsigned short>(width);
  s.height = static_cast<unsigned short>(height);
  s.startBitrate = start;
  s.maxBitrate = max;
  s.maxFramerate = 30;
  return s;
}

TEST(H265EncoderTest, InitEncodeValidatesSettings) {
  struct Case {
    const char* name;
    int width, height, start, max, fps, cores;
    int32_t expected;
  } cases[] = {
      {"plain", 160, 96, 300, 1000, 30, 1, 0},
      {"no maximum", 160, 96, 3000, 0, 30, 1, 0},
      {"start above maximum", 160, 96, 500, 300, 30, 1, -4},
      {"frame rate 0", 160, 96, 300, 0, 0, 1, -4},
      {"width 0", 0, 96, 300, 0, 30, 1, -4},
      {"no cores", 160, 96, 300, 0, 30, 0, -4},
  };
  // Each case gets its own encoder, so an accepted case cannot hide a later refusal. A start rate
  // of 3000 passes with maximum 0, while 500 against a maximum of 300 is refused.
  for (const Case& c : cases) {
    H265EncoderImpl encoder;
    VideoCodecSettings s = Settings(c.width, c.height, c.start, c.max);
    s.maxFramerate = static_cast<unsigned char>(c.fps);
    EXPECT_EQ(c.expected, encoder.InitEncode(&s, c.cores, 1200)) << c.name;
  }
  H265EncoderImpl encoder;
  EXPECT_EQ(-4, encoder.InitEncode(nullptr, 1, 1200));
  // The refused InitEncode above left this encoder uninitialised, which gives -7 rather than the
  // -4 of a bad argument.
  EXPECT_EQ(-7, encoder.SetRates(100, 30));
}

TEST(H265EncoderTest, SetRatesReconfiguresOnlyOnABitRateChange) {
  H265EncoderImpl encoder;
  VideoCodecSettings s = Settings(160, 96, 500, 2000);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  EXPECT_EQ(500, encoder.param()->rc.bitrate);
  EXPECT_EQ(-4, encoder.SetRates(500, 0));
  // The same rate with another frame rate changes nothing.
  EXPECT_EQ(0, encoder.SetRates(500, 15));
  EXPECT_EQ(0, encoder.reconfigurations());
  // The call with 15 frames a second returned 0 but was not applied: a new frame rate reaches x265
  // only together with a changed bit rate.
  EXPECT_EQ(30u, encoder.param()->fpsNum);
  // Clamped to the maximum, in kbit/s as given.
  EXPECT_EQ(0, encoder.SetRates(3000, 25));
  EXPECT_EQ(1, encoder.reconfigurations());
  EXPECT_EQ(2000, encoder.param()->rc.bitrate);
  EXPECT_EQ(25u, encoder.param()->fpsNum);
  EXPECT_EQ(1u, encoder.param()->fpsDenom);
  // 2500 is clamped to 2000 before it is compared with the current rate, also 2000, so the count
  // stays at 1 and the encoder is not reconfigured.
  EXPECT_EQ(0, encoder.SetRates(2500, 20));
  EXPECT_EQ(1, encoder.reconfigurations());
}

using Collector = testing::DecodedFrameCollector;

TEST(H265CodecTest, KeyRequestsStartCodesAndDecoding) {
  H265EncoderImpl encoder;
  VideoCodecSettings s = Settings(176, 144, 500, 0);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 176, 144);
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(176, 144);
  std::vector<VideoFrame> sources;
  const std::vector<EncodedFrameType> key = {kKeyFrame};
  for (int i = 0; i < 8; ++i) {
    // The sources are kept so that the decoded pictures can be compared with them at the end.
    sources.push_back(generator.NextFrame());
    ASSERT_EQ(0, encoder.Encode(sources.back(), nullptr,
                                i == 0 || i == 5 ? &key : nullptr));
  }
  // Eight calls give eight images with no flush, so the encoder holds no frame back.
  ASSERT_EQ(8u, sink.images().size());
  for (size_t i = 0; i < 8; ++i) {
    const auto& image = sink.images()[i];
    // Besides the two requested frames, no other may be a key frame.
    EXPECT_EQ(i == 0 || i == 5 ? kKeyFrame : kDeltaFrame, image.type) << i;
    EXPECT_EQ(kVideoCodecH265, image.info.codecType);
    // Every fragment starts right after a three- or four-byte start code.
    for (size_t f = 0; f < image.fragment_offsets.size(); ++f) {
      const size_t off = image.fragment_offsets[f];
      // Guards the reads below: with a smaller unsigned offset, off - 3 would wrap. A four-byte
      // start code also ends in 0, 0, 1, so these three bytes cover both forms.
      ASSERT_GE(off, 3u);
      EXPECT_EQ(1, image.data[off - 1]);
      EXPECT_EQ(0, image.data[off - 2]);
      EXPECT_EQ(0, image.data[off - 3]);
    }
  }
  // The requested key frame is an IDR (NAL types 19 or 20) with headers.
  bool idr = false, vps = false;
  for (size_t off : sink.images()[5].fragment_offsets) {
    // The NAL type is the six bits after the top bit of the first byte. For example, 0x26 gives
    // 19, an IDR picture, and 0x40 gives 32, a VPS.
    const int type = (sink.images()[5].data[off] >> 1) & 0x3F;
    idr |= type == 19 || type == 20;
    vps |= type == 32;
  }
  EXPECT_TRUE(idr) << ((sink.images()[5].data[sink.images()[5].fragment_offsets.back()] >> 1) & 0x3F);
  EXPECT_TRUE(vps);

  H265DecoderImpl decoder;
  Collector collector;
  std::vector<uint8_t> first = sink.images()[0].data;
  EncodedImage image(first.data(), first.size(), first.size());
  CodecFrameInfo info;
  memset(&info, 0, sizeof info);
  info.codecType = kVideoCodecH265;
  // The refusals are checked in steps: -7 before InitDecode, -7 again without a callback, -1
  // without codec info or with that of another codec, and -4 for an image with no data.
  EXPECT_EQ(-7, decoder.Decode(image, false, nullptr, &info, 0));
  ASSERT_EQ(0, decoder.InitDecode(&s, 1));
  EXPECT_EQ(-7, decoder.Decode(image, false, nullptr, &info, 0));
  decoder.RegisterDecodedImageCallback(&collector);
  EXPECT_EQ(-1, decoder.Decode(image, false, nullptr, nullptr, 0));
  CodecFrameInfo h264 = info;
  h264.codecType = kVideoCodecH264;
  EXPECT_EQ(-1, decoder.Decode(image, false, nullptr, &h264, 0));
  EncodedImage empty;
  EXPECT_EQ(-4, decoder.Decode(empty, false, nullptr, &info, 0));
  for (size_t i = 0; i < 8; ++i) {
    // The image only points at these bytes, so the copy has to live until Decode returns.
    std::vector<uint8_t> data = sink.images()[i].data;
    EncodedImage in(data.data(), data.size(), data.size());
    // The timestamp travels beside the bytes, in the image. The comparison below shows that the
    // decoder hands it on with the right picture.
    in._timeStamp = sink.images()[i].timestamp;
    EXPECT_EQ(0, decoder.Decode(in, false, nullptr, &info, 0)) << i;
  }
  // Exactly eight: the refused calls above delivered no picture and did not upset the decoder.
  ASSERT_EQ(8u, collector.frames.size());
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(sources[i].timestamp(), collector.frames[i].timestamp());
    // On 8-bit samples 30 dB means a mean squared error of about 65, since 255 * 255 / 65 is close
    // to 1000. Comparing index by index also proves the output order.
    EXPECT_GT(test::I420PSNR(sources[i], collector.frames[i]), 30.0) << i;
  }
}

TEST(H265EncoderTest, CleanUpWaitsForTheLastEncoderOnAnyThread) {
  // The count covers the whole process, so the test compares with its value at the start instead
  // of assuming 0.
  const int before = H265EncoderImpl::LiveEncodersForTesting();
  auto run = [] {
    for (int round = 0; round < 3; ++round) {
      // Destroyed at the end of each round, so each thread takes and gives back its share of the
      // x265 table three times.
      H265EncoderImpl encoder;
      VideoCodecSettings s = Settings(64, 64, 100, 0);
      ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
      testing::EncodedFileWriter sink("", "", 64, 64);
      encoder.RegisterEncodedImageCallback(&sink);
      test::FrameGenerator generator(64, 64);
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
      EXPECT_EQ(3u, sink.images().size());
    }
  };
  {
    H265EncoderImpl held;
    VideoCodecSettings s = Settings(64, 64, 100, 0);
    ASSERT_EQ(0, held.InitEncode(&s, 1, 1200));
    // Checked before the threads start, as they change the count while they run.
    EXPECT_EQ(before + 1, H265EncoderImpl::LiveEncodersForTesting());
    // While the held encoder lives, no release in these threads can be the last one, so the shared
    // clean-up must not happen under it.
    std::thread a(run), b(run);
    a.join();
    b.join();
    // The held encoder still works after the others' releases.
    testing::EncodedFileWriter sink("", "", 64, 64);
    held.RegisterEncodedImageCallback(&sink);
    test::FrameGenerator generator(64, 64);
    EXPECT_EQ(0, held.Encode(generator.NextFrame(), nullptr, nullptr));
    EXPECT_EQ(1u, sink.images().size());
  }
  // The held encoder went out of scope with the block above, and both threads have been joined, so
  // the count must be back at its first value.
  EXPECT_EQ(before, H265EncoderImpl::LiveEncodersForTesting());
}

// The NAL units of an encoded image whose type passes |keep|, each behind a
// four-byte start code.
std::vector<uint8_t> NalUnits(const testing::EncodedFileWriter::Image& image,
                              bool (*keep)(int type)) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < image.fragment_offsets.size(); ++i) {
    // Offsets point past the start code, so a new one is written in front of each unit that is
    // kept.
    const size_t off = image.fragment_offsets[i];
    if (!keep((image.data[off] >> 1) & 0x3F))
      continue;
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), image.data.begin() + off,
               image.data.begin() + off + image.fragment_lengths[i]);
  }
  return out;
}

// A key frame whose parameter sets were lost on the way gives no picture:
// that is an error (the receiver then asks for a key frame), and so are the
// frames that follow it; parameter sets alone give no picture without one,
// and once they are in, the same key frame decodes.
TEST(H265DecoderTest, KeyFrameWithoutParameterSetsIsAnError) {
  H265EncoderImpl encoder;
  VideoCodecSettings s = Settings(176, 144, 500, 0);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 176, 144);
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(176, 144);
  // No key frame is requested: the first image is one anyway, with its parameter sets, and the
  // second depends on it.
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
  ASSERT_EQ(2u, sink.images().size());

  H265DecoderImpl decoder;
  Collector collector;
  ASSERT_EQ(0, decoder.InitDecode(&s, 1));
  decoder.RegisterDecodedImageCallback(&collector);
  CodecFrameInfo info;
  memset(&info, 0, sizeof info);
  info.codecType = kVideoCodecH265;
  // Taking the vector by value gives the image bytes it may point at without const, alive for the
  // whole call.
  auto decode = [&](std::vector<uint8_t> bytes) {
    EncodedImage image(bytes.data(), bytes.size(), bytes.size());
    return decoder.Decode(image, false, nullptr, &info, 0);
  };
  // VPS, SPS, PPS; the rest is the picture with its SEI.
  auto parameter_set = [](int type) { return type >= 32 && type <= 34; };
  // The exact opposite of the filter above, so the two lists together hold each NAL unit of the
  // key frame once.
  auto picture = [](int type) { return type < 32 || type > 34; };
  const std::vector<uint8_t> idr = NalUnits(sink.images()[0], picture);
  const std::vector<uint8_t> sets = NalUnits(sink.images()[0], parameter_set);
  // An empty list would be refused as an empty image, and the checks below would then pass for the
  // wrong reason.
  ASSERT_FALSE(idr.empty());
  ASSERT_FALSE(sets.empty());

  EXPECT_LT(decode(idr), 0);
  EXPECT_LT(decode(sink.images()[1].data), 0);
  EXPECT_TRUE(collector.frames.empty());
  // Returns 0 although no picture comes out. The sets must outlast this call, since the key frame
  // that needs them arrives in the next one.
  EXPECT_EQ(0, decode(sets));
  EXPECT_TRUE(collector.frames.empty());
  EXPECT_EQ(0, decode(idr));
  EXPECT_EQ(0, decode(sink.images()[1].data));
  // Only the last two calls gave pictures; the two that failed earlier are not delivered late.
  EXPECT_EQ(2u, collector.frames.size());
}

TEST(HevcDecTest, RefusesBadArgumentsAndHasNothingBeforeAPicture) {
  HevcDecHandle handle = libOpenHevcInit(1, 1);
  ASSERT_NE(nullptr, handle);
  const uint8_t garbage[] = {0, 0, 1, 0x40, 1, 2, 3};
  HevcDecFrame frame;
  EXPECT_EQ(-1, libOpenHevcDecode(handle, nullptr, 5, 0));
  EXPECT_EQ(-1, libOpenHevcDecode(handle, garbage, 0, 0));
  EXPECT_EQ(-1, libOpenHevcDecode(nullptr, garbage, sizeof garbage, 0));
  // Either 0 or a negative value will do; what matters is that no picture is announced.
  EXPECT_LT(libOpenHevcDecode(handle, garbage, sizeof garbage, 0), 1);
  // With no picture waiting the answer is 0, and a null frame pointer is then accepted as well.
  EXPECT_EQ(0, libOpenHevcGetOutput(handle, 1, &frame));
  EXPECT_EQ(0, libOpenHevcGetOutput(handle, 1, nullptr));
  libOpenHevcClose(handle);
  libOpenHevcClose(nullptr);
}

}  // namespace
}  // namespace webrtc
