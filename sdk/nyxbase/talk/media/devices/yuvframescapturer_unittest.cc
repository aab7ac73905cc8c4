#include "talk/media/devices/yuvframescapturer.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/devices/yuvframegenerator.h"
#include "webrtc/base/event.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

const int kWidth = 640;
const int kHeight = 480;

// EAN-8 modules of |digits| as the standard writes them: start guard 101,
// four left-hand codes, middle guard 01010, four right-hand codes (the
// left-hand codes inverted), end guard 101.
std::string Ean8Modules(const std::string& digits) {
  static const char* const kLeft[10] = {
      "0001101", "0011001", "0010011", "0111101", "0100011",
      "0110001", "0101111", "0111011", "0110111", "0001011"};
  std::string modules = "101";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i == 4)
      modules += "01010";
    std::string code = kLeft[digits[i] - '0'];
    if (i >= 4) {
      for (char& c : code)
        c = c == '0' ? '1' : '0';
    }
    modules += code;
  }
  return modules + "101";
}

// The modules read back from row |row| of the Y plane, 2 pixels each,
// dark as 1, starting at x = 12.
std::string ReadModules(const std::vector<uint8_t>& frame, int row, int count) {
  std::string modules;
  for (int k = 0; k < count; ++k) {
    const uint8_t left = frame[row * kWidth + 12 + 2 * k];
    const uint8_t right = frame[row * kWidth + 12 + 2 * k + 1];
    EXPECT_EQ(left, right) << "module " << k;
    modules += left == 0 ? '1' : '0';
  }
  return modules;
}

TEST(YuvFrameGeneratorTest, DrawsTheBarcodeOfTheValueWithItsCheckDigit) {
  const struct {
    int32_t value;
    const char* digits;
  } kCases[] = {
      {1500000, "15000002"},  // weights 3,1,3,...: 3+5 = 8, check 2
      {0, "00000000"},
      {1234567, "12345670"},
      {9999999, "99999995"},
  };
  for (const auto& c : kCases) {
    YuvFrameGenerator generator(kWidth, kHeight, true);
    std::vector<uint8_t> frame(generator.GetFrameSize());
    generator.GenerateNextFrame(frame.data(), c.value);
    const std::string expected = Ean8Modules(c.digits);
    const int bar_row = kHeight - 100 + 4 + 40;  // Inside the digit bars.
    EXPECT_EQ(expected, ReadModules(frame, bar_row, 67)) << c.value;
    // Guard bars run longer than digit bars.
    const int guard_row = kHeight - 100 + 4 + 90;
    const std::string guards = ReadModules(frame, guard_row, 67);
    EXPECT_EQ("101", guards.substr(0, 3));
    EXPECT_EQ("01010", guards.substr(31, 5));
    EXPECT_EQ("0000000", guards.substr(3, 7));
    // White background, neutral chroma behind it.
    EXPECT_EQ(255, frame[(kHeight - 100) * kWidth + 0]);
    const uint8_t* u = frame.data() + kWidth * kHeight;
    EXPECT_EQ(128, u[(kHeight / 2 - 50) * (kWidth / 2) + 40]);
  }
}

TEST(YuvFrameGeneratorTest, DrawsTheLandscapeGradientsAndMovingMarks) {
  YuvFrameGenerator generator(kWidth, kHeight, false);
  std::vector<uint8_t> frame(generator.GetFrameSize());
  ASSERT_EQ(460800, generator.GetFrameSize());
  generator.GenerateNextFrame(frame.data(), 1500000);  // Barcode disabled.
  const uint8_t* y = frame.data();
  const uint8_t* u = y + kWidth * kHeight;
  const uint8_t* v = u + kWidth * kHeight / 4;
  EXPECT_EQ(50 % 101, y[100 * kWidth + 50]);
  EXPECT_EQ(70 % 401, y[400 * kWidth + 70]);  // No barcode drawn.
  // Centre bands: ((i + j) / 8) odd is white.
  EXPECT_EQ(255, y[100 * kWidth + 308]);  // (100 + 308) / 8 = 51
  EXPECT_EQ(0, y[100 * kWidth + 301]);    // (100 + 301) / 8 = 50
  // Frame 0: the square centred on (0, 0), 40 x 30 on each side.
  EXPECT_EQ(255, y[29 * kWidth + 39]);
  EXPECT_EQ(30 % 31, y[30 * kWidth + 30]);
  // Gradients, with the moving lines at column 0 and row 0 of frame 0.
  EXPECT_EQ(80 * 256 / 320, u[10 * 320 + 80]);
  EXPECT_EQ(255, u[10 * 320 + 0]);
  EXPECT_EQ(60 * 256 / 240, v[60 * 320 + 5]);
  EXPECT_EQ(255, v[0 * 320 + 5]);

  // The marks move one step a frame and bounce at the edge.
  for (int i = 1; i < 330; ++i)
    generator.GenerateNextFrame(frame.data(), -1);
  // Frame 330 of a 320-wide plane: 330 mod 640 = 330 >= 320, mirrored to 309.
  generator.GenerateNextFrame(frame.data(), -1);
  EXPECT_EQ(255, u[10 * 320 + 309]);
}

// The capturer's read step without its thread.
class SteppedYuvCapturer : public YuvFramesCapturer {
 public:
  using YuvFramesCapturer::ReadFrame;
};

class FrameKeeper : public sigslot::has_slots<> {
 public:
  void OnFrame(VideoCapturer*, const CapturedFrame* frame) {
    const uint8_t* data = static_cast<const uint8_t*>(frame->data);
    last.assign(data, data + frame->data_size);
    ++count;
    if (count == wanted)
      reached.Set();
    // Holds the generator back until the test has seen enough.
    if (count >= wanted)
      release.Wait(rtc::Event::kForever);
  }
  std::vector<uint8_t> last;
  int count = 0;
  int wanted = 1 << 30;
  rtc::Event reached{false, false};
  rtc::Event release{true, false};
};

TEST(YuvFramesCapturerTest, BarcodesTheElapsedTimeEveryIntervalFrames) {
  // Without Start the elapsed time counts from clock 0.
  rtc::ScopedFakeClock clock(0);
  rtc::scoped_refptr<SteppedYuvCapturer> capturer(
      new rtc::RefCountedObject<SteppedYuvCapturer>());
  capturer->Init();
  ASSERT_EQ(1u, capturer->GetSupportedFormats()->size());
  EXPECT_EQ(VideoFormat(640, 480, 100000, FOURCC_IYUV),
            capturer->GetSupportedFormats()->at(0));
  std::vector<uint32_t> fourccs;
  ASSERT_TRUE(capturer->GetPreferredFourccs(&fourccs));
  EXPECT_EQ(std::vector<uint32_t>{FOURCC_IYUV}, fourccs);

  capturer->set_barcode_interval(2);
  FrameKeeper keeper;
  capturer->SignalFrameCaptured.connect(&keeper, &FrameKeeper::OnFrame);
  const int bar_row = kHeight - 100 + 44;
  // Frame 0 at the start: all zeros.
  ASSERT_TRUE(capturer->ReadFrame(true));
  clock.AdvanceMs(1500);
  ASSERT_TRUE(capturer->ReadFrame(false));  // Delivers 0, makes 1 (none).
  ASSERT_EQ(460800u, keeper.last.size());
  EXPECT_EQ(Ean8Modules("00000000"), ReadModules(keeper.last, bar_row, 67));
  ASSERT_TRUE(capturer->ReadFrame(false));  // Delivers 1, makes 2 at 1.5 s.
  EXPECT_NE(255, keeper.last[(kHeight - 100) * kWidth + 0]);
  ASSERT_TRUE(capturer->ReadFrame(false));  // Delivers 2.
  EXPECT_EQ(Ean8Modules("15000002"), ReadModules(keeper.last, bar_row, 67));
}

TEST(YuvFramesCapturerTest, RunsOnItsThreadUntilStopped) {
  rtc::scoped_refptr<YuvFramesCapturer> capturer(
      new rtc::RefCountedObject<YuvFramesCapturer>());
  capturer->Init();
  FrameKeeper keeper;
  keeper.wanted = 3;
  capturer->SignalFrameCaptured.connect(&keeper, &FrameKeeper::OnFrame);
  rtc::LogCapture log;
  const VideoFormat format(640, 480, 100000, FOURCC_IYUV);
  ASSERT_EQ(CS_RUNNING, capturer->Start(format));
  EXPECT_TRUE(log.Contains("Yuv Frame Generator started"));
  ASSERT_TRUE(keeper.reached.Wait(10000));
  EXPECT_TRUE(capturer->IsRunning());
  EXPECT_EQ(CS_FAILED, capturer->Start(format));
  EXPECT_TRUE(log.Contains("Yuv Frame Generator is already running"));
  keeper.release.Set();
  capturer->Stop();
  EXPECT_FALSE(capturer->IsRunning());
  EXPECT_EQ(nullptr, capturer->GetCaptureFormat());
  EXPECT_TRUE(log.Contains("Yuv Frame Generator stopped"));
}

}  // namespace
}  // namespace cricket
