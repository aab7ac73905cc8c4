/*
 * Drives the raw I420 encoder and decoder through round trips, size limits, malformed input and
 * their life cycle. A round trip runs from Encode into a callback that stores the bytes, through
 * DecodeBytes, which wraps them in a new image, and on to a second callback that stores the
 * picture for comparison. The shared fixture initialises both codecs and registers both callbacks
 * before each test. That order matters: an encoder lacking either step, or an uninitialised
 * decoder, answers kCodecUninitialized.
 */
#include "webrtc/modules/video_coding/codecs/i420/i420.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/testing/frame_quality.h"
#include "webrtc/common_video/webrtc_libyuv.h"

namespace webrtc {
namespace {

// The image's buffer is valid only during the callback, so the payload is copied into |bytes|.
// |last| copies the record alone; its _buffer pointer must not be followed after Encode returns,
// while its sizes, type and timestamp stay usable.
class StoringEncodedCallback : public EncodedImageCallback {
 public:
  int32_t OnEncodedImage(const EncodedImage& image,
                         const CodecFrameInfo* info,
                         const RTPFragmentationHeader* fragmentation) override {
    ++calls;
    last = image;
    bytes.assign(image._buffer, image._buffer + image._length);
    // Becomes true if either optional pointer is set; I420 is expected to pass null for both.
    had_info = info != nullptr || fragmentation != nullptr;
    return 0;
  }
  int calls = 0;
  EncodedImage last;
  std::vector<uint8_t> bytes;
  bool had_info = false;
};

class StoringDecodedCallback : public DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(VideoFrame& frame) override {
    ++calls;
    last.CopyFrame(frame);
    return 0;
  }
  int calls = 0;
  VideoFrame last;
};

VideoCodecSettings Settings(int width, int height) {
  VideoCodecSettings settings;
  settings.codecType = kVideoCodecI420;
  settings.width = width;
  settings.height = height;
  return settings;
}

class I420CodecTest : public ::testing::Test {
 protected:
  // The fixture's 320x240 is only a starting size. The tests go on to encode and decode other
  // sizes without initialising again, so the dimensions in force must come from each frame or
  // header.
  void SetUp() override {
    const VideoCodecSettings settings = Settings(320, 240);
    ASSERT_EQ(kCodecOk, encoder_.InitEncode(&settings, 1, 1200));
    ASSERT_EQ(kCodecOk, encoder_.RegisterEncodedImageCallback(&encoded_));
    ASSERT_EQ(kCodecOk, decoder_.InitDecode(&settings, 1));
    ASSERT_EQ(kCodecOk, decoder_.RegisterDecodedImageCallback(&decoded_));
  }

  // |bytes| is taken by value because EncodedImage wants a mutable pointer and does not own its
  // storage; the parameter lives until Decode has returned. The image must be marked complete,
  // since the decoder refuses incomplete ones.
  int32_t DecodeBytes(std::vector<uint8_t> bytes, uint32_t timestamp = 0) {
    EncodedImage image(bytes.data(), bytes.size(), bytes.size());
    image._completeFrame = true;
    image._timeStamp = timestamp;
    return decoder_.Decode(image, false, nullptr, nullptr, 0);
  }

  I420Encoder encoder_;
  I420Decoder decoder_;
  StoringEncodedCallback encoded_;
  StoringDecodedCallback decoded_;
};

// Odd dimensions round up for chroma: a 3x3 picture has 2x2 U and V planes, so the image takes 4 +
// 9 + 4 + 4 = 21 bytes.
TEST_F(I420CodecTest, ThreeByThreeFrameIsTwentyOneBytes) {
  VideoFrame frame;
  // The strides equal the plane widths (3, 2, 2), so there is no row padding and a plain running
  // index reaches each sample.
  frame.CreateEmptyFrame(3, 3, 3, 2, 2);
  for (int i = 0; i < 9; ++i)
    frame.buffer(kYPlane)[i] = static_cast<uint8_t>(i + 1);
  for (int i = 0; i < 4; ++i) {
    frame.buffer(kUPlane)[i] = static_cast<uint8_t>(0x40 + i);
    frame.buffer(kVPlane)[i] = static_cast<uint8_t>(0x80 + i);
  }
  frame.set_timestamp(4321);
  ASSERT_EQ(kCodecOk, encoder_.Encode(frame, nullptr, nullptr));
  ASSERT_EQ(1, encoded_.calls);
  const std::vector<uint8_t> expected = {0x00, 0x03, 0x00, 0x03,  // 3 x 3
                                         1,    2,    3,    4,    5,
                                         6,    7,    8,    9,      // Y
                                         0x40, 0x41, 0x42, 0x43,   // U
                                         0x80, 0x81, 0x82, 0x83};  // V
  EXPECT_EQ(expected, encoded_.bytes);
  EXPECT_EQ(kKeyFrame, encoded_.last._frameType);
  EXPECT_EQ(4321u, encoded_.last._timeStamp);
  EXPECT_EQ(3u, encoded_.last._encodedWidth);
  EXPECT_EQ(3u, encoded_.last._encodedHeight);
  EXPECT_FALSE(encoded_.had_info);

  // Index 3 of the V plane is row 1, column 1 at a stride of 2, the last byte of the image;
  // finding 0x83 there shows that the plane offsets agree on both sides.
  ASSERT_EQ(kCodecOk, DecodeBytes(encoded_.bytes));
  ASSERT_EQ(1, decoded_.calls);
  EXPECT_EQ(3, decoded_.last.width());
  EXPECT_EQ(2, decoded_.last.stride(kUPlane));
  EXPECT_EQ(0x83, decoded_.last.buffer(kVPlane)[3]);
}

TEST_F(I420CodecTest, EncoderGrowsForALargerFrameAndRoundTrips) {
  // Initialised for 320x240; a 640x480 frame needs a larger buffer.
  for (int size : {0, 1}) {
    const int width = size ? 640 : 101;
    const int height = size ? 480 : 57;
    test::FrameGenerator generator(width, height);
    VideoFrame frame = generator.Frame(42);
    ASSERT_EQ(kCodecOk, encoder_.Encode(frame, nullptr, nullptr));
    EXPECT_EQ(4 + CalcBufferSize(kI420, width, height), encoded_.bytes.size());
    ASSERT_EQ(kCodecOk, DecodeBytes(encoded_.bytes, encoded_.last._timeStamp));
    // The planes are copied without loss, so the score is compared for equality and not against a
    // lower limit.
    EXPECT_EQ(99, test::I420PSNR(frame, decoded_.last));
    EXPECT_EQ(42, test::FrameGenerator::ReadFrameNumber(decoded_.last));
    EXPECT_EQ(frame.timestamp(), decoded_.last.timestamp());
  }
}

// A buffer that claims a size without holding planes of it.
class HugeBuffer : public I420Buffer {
 public:
  // The base holds a mere 2x2 picture while width() and height() report other values. An encoder
  // that began copying before checking the size would read past these planes.
  HugeBuffer(int width, int height) : I420Buffer(2, 2), w_(width), h_(height) {}
  int width() const override { return w_; }
  int height() const override { return h_; }

 private:
  int w_, h_;
};

// A 16-bit header field ends at 65535; 65536 would be written as 0. Each dimension exceeds the
// limit on its own in one pass, so both checks are needed.
TEST_F(I420CodecTest, EncoderRefusesSizesTheHeaderCannotCarry) {
  for (auto size : {std::make_pair(65536, 16), std::make_pair(16, 65536)}) {
    VideoFrame frame(
        new rtc::RefCountedObject<HugeBuffer>(size.first, size.second), 0, 0,
        kVideoRotation_0);
    EXPECT_EQ(kCodecSizeError, encoder_.Encode(frame, nullptr, nullptr));
  }
  EXPECT_EQ(0, encoded_.calls);
}

TEST_F(I420CodecTest, EncoderLifecycle) {
  I420Encoder encoder;
  test::FrameGenerator generator(16, 16);
  const VideoFrame frame = generator.NextFrame();
  EXPECT_EQ(kCodecUninitialized, encoder.Encode(frame, nullptr, nullptr));
  EXPECT_EQ(kCodecParameterError, encoder.InitEncode(nullptr, 1, 1200));
  VideoCodecSettings no_width = Settings(0, 16);
  EXPECT_EQ(kCodecParameterError, encoder.InitEncode(&no_width, 1, 1200));
  VideoCodecSettings settings = Settings(16, 16);
  ASSERT_EQ(kCodecOk, encoder.InitEncode(&settings, 1, 1200));
  // Initialised, but still without a callback: the result is the same code as before
  // initialisation.
  EXPECT_EQ(kCodecUninitialized, encoder.Encode(frame, nullptr, nullptr));
  StoringEncodedCallback callback;
  encoder.RegisterEncodedImageCallback(&callback);
  EXPECT_EQ(kCodecOk, encoder.Encode(frame, nullptr, nullptr));
  // A frame without content is refused with kCodecMemory and must not reach the callback, which
  // the final count relies on.
  EXPECT_EQ(kCodecMemory, encoder.Encode(VideoFrame(), nullptr, nullptr));
  EXPECT_EQ(kCodecOk, encoder.SetRates(500, 30));
  EXPECT_EQ(kCodecOk, encoder.SetChannelConditions(10, 100));
  EXPECT_EQ(-1, encoder.EnablePeriodicKeyFrames(true));
  uint8_t buffer[4];
  EXPECT_EQ(kCodecOk, encoder.GetCodecConfigParameters(buffer, 4));
  EXPECT_FALSE(encoder.SupportsNativeFrames());
  EXPECT_EQ(kCodecOk, encoder.Release());
  EXPECT_EQ(kCodecUninitialized, encoder.Encode(frame, nullptr, nullptr));
  // Of the Encode calls above, a single one succeeded, so the refusals before and after it
  // delivered nothing.
  EXPECT_EQ(1, callback.calls);
}

TEST_F(I420CodecTest, DecoderChecksInTheirOrder) {
  // A 2x2 picture: four header bytes, luma 1 to 4, U 5 and V 6, ten bytes in all.
  std::vector<uint8_t> good = {0, 2, 0, 2, 1, 2, 3, 4, 5, 6};
  // Length and completeness are filled in so that the null buffer is the one reason left for
  // refusal.
  EncodedImage no_buffer;
  no_buffer._length = 10;
  no_buffer._completeFrame = true;
  EXPECT_EQ(kCodecParameterError,
            decoder_.Decode(no_buffer, false, nullptr, nullptr, 0));

  // Empty or incomplete images give kCodecParameterError; bytes that do not fit their header give
  // kCodecError. A 2x3 header needs 4 + 6 + 2 + 2 = 14 bytes and gets 10. The largest header asks
  // for 6442319873 plane bytes, beyond 32 bits, so a size computed in 32 bits would wrap. A 1x1
  // picture needs 7 bytes, so the last two of its nine are ignored.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool complete;
    int32_t result;
  } cases[] = {
      {"empty", {}, true, kCodecParameterError},
      {"incomplete", good, false, kCodecParameterError},
      {"shorter than the header", {0, 2, 0}, true, kCodecError},
      {"header announces more than the data",
       {0, 2, 0, 3, 1, 2, 3, 4, 5, 6},
       true,
       kCodecError},
      {"one byte short", {0, 2, 0, 2, 1, 2, 3, 4, 5}, true, kCodecError},
      {"zero width", {0, 0, 0, 2, 1, 2, 3, 4, 5, 6}, true, kCodecError},
      {"largest header, little data",
       {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3},
       true,
       kCodecError},
      {"2x2", good, true, kCodecOk},
      {"trailing bytes are ignored",
       {0, 1, 0, 1, 9, 8, 7, 6, 5},
       true,
       kCodecOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = c.bytes;
    // An empty vector has no storage; give the image a pointer all the same.
    uint8_t dummy = 0;
    EncodedImage image(bytes.empty() ? &dummy : bytes.data(), bytes.size(),
                       bytes.size());
    image._completeFrame = c.complete;
    EXPECT_EQ(c.result, decoder_.Decode(image, false, nullptr, nullptr, 0));
  }
  // The two accepted rows are the 2x2 and the 1x1 picture. The latter came last, hence the width
  // of 1 and the luma value 9.
  EXPECT_EQ(2, decoded_.calls);
  EXPECT_EQ(1, decoded_.last.width());
  EXPECT_EQ(9, decoded_.last.buffer(kYPlane)[0]);

  // Without callback, then without initialisation.
  I420Decoder fresh;
  EXPECT_EQ(kCodecUninitialized, [&] {
    EncodedImage image(good.data(), good.size(), good.size());
    image._completeFrame = true;
    return fresh.Decode(image, false, nullptr, nullptr, 0);
  }());
  fresh.RegisterDecodedImageCallback(&decoded_);
  EncodedImage image(good.data(), good.size(), good.size());
  image._completeFrame = true;
  EXPECT_EQ(kCodecUninitialized,
            fresh.Decode(image, false, nullptr, nullptr, 0));
  EXPECT_EQ(kCodecParameterError, fresh.InitDecode(nullptr, 1));
  VideoCodecSettings settings = Settings(2, 2);
  // Here the callback was registered before InitDecode, the reverse of the fixture's order;
  // decoding must work either way.
  ASSERT_EQ(kCodecOk, fresh.InitDecode(&settings, 1));
  EXPECT_EQ(kCodecOk, fresh.Decode(image, false, nullptr, nullptr, 0));
  EXPECT_EQ(kCodecOk, fresh.Reset());
  EXPECT_EQ(kCodecOk, fresh.Release());
  // Release takes the decoder back to the uninitialised state, so the image accepted a moment ago
  // is now refused.
  EXPECT_EQ(kCodecUninitialized,
            fresh.Decode(image, false, nullptr, nullptr, 0));
}

}  // namespace
}  // namespace webrtc
