#include "src/nyxcommon/nyxcheck.h"

#include <limits>
#include <string>

#include "gtest/gtest.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace rtcimp {
namespace {

using rtcbase::testing::SdkLogCapture;
using vexo::nyx::AudioCodecInst;
using vexo::nyx::CameraCapability;

// Each check logs its qualified name and the reason, once, on failure only.
class ArgCheckTest : public ::testing::Test {
 protected:
  // The one line logged since the last call ("" when none), then forgets it.
  std::string TakeLine() {
    std::vector<std::string> lines = capture_.Lines();
    capture_.Clear();
    if (lines.size() != 1)
      return lines.empty() ? "" : "several lines";
    return lines[0];
  }

  SdkLogCapture capture_{rtcbase::LS_INFO};
};

TEST_F(ArgCheckTest, StringsPointersHandlesDevices) {
  EXPECT_EQ(0, InputStringArgValid("x"));
  EXPECT_EQ(0, InputStringArgValid("a", "b"));
  int object = 0;
  EXPECT_EQ(0, InputPointArgValid(&object));
  EXPECT_EQ(0, InputHandleArgValid(&object));
  vexo::nyx::Camera camera;
  camera.id = "cam";
  EXPECT_EQ(0, InputDeviceArgValid(camera));
  EXPECT_EQ(0, InputCameraTypeArgValid(vexo::nyx::ct_back));
  EXPECT_EQ("", TakeLine());

  const std::string kEmpty =
      "rtcimp::InputStringArgValid: Input string is invalid, it's empty.";
  EXPECT_EQ(1008, InputStringArgValid(""));
  EXPECT_EQ(kEmpty, TakeLine());
  EXPECT_EQ(1008, InputStringArgValid("a", ""));
  EXPECT_EQ(kEmpty, TakeLine());
  EXPECT_EQ(1008, InputStringArgValid("", "b"));
  EXPECT_EQ(kEmpty, TakeLine());
  EXPECT_EQ(1008, InputPointArgValid(nullptr));
  EXPECT_EQ("rtcimp::InputPointArgValid: Input point is invalid, it's NULL.",
            TakeLine());
  EXPECT_EQ(1008, InputHandleArgValid(nullptr));
  EXPECT_EQ(
      "rtcimp::InputHandleArgValid: Input handle is invalid, it's zero.",
      TakeLine());
  vexo::nyx::ScreenWindow screen;
  screen.name = "named but without id";
  EXPECT_EQ(1008, InputDeviceArgValid(screen));
  EXPECT_EQ("rtcimp::InputDeviceArgValid: Input Device is invalid.",
            TakeLine());
  EXPECT_EQ(1008, InputCameraTypeArgValid(vexo::nyx::ct_unknow));
  EXPECT_EQ(
      "rtcimp::InputCameraTypeArgValid: Input CameraType is invalid. type = "
      "unknow",
      TakeLine());
}

TEST_F(ArgCheckTest, NoBraceIsSilent) {
  EXPECT_EQ(0, InputNoBraceArgValid("plain text"));
  for (const char* bad : {"", "{", "}", "a{b", "x}"})
    EXPECT_EQ(1008, InputNoBraceArgValid(bad)) << bad;
  EXPECT_EQ("", TakeLine());
}

TEST_F(ArgCheckTest, CapabilityBoundsAreExclusive) {
  struct {
    CameraCapability capability;
    int result;
  } const cases[] = {
      {{1920, 1080, 30}, 0},
      {{3839, 2159, 59}, 0},
      {{0, 0, 0}, 0},
      {{3840, 1080, 30}, 1008},
      {{1920, 2160, 30}, 1008},
      {{1920, 1080, 60}, 1008},
      // Compared as unsigned: a negative size is huge.
      {{-1, 1080, 30}, 1008},
      {{1920, 1080, -5}, 1008},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, InputCapabilityArgValid(c.capability))
        << c.capability.width << "x" << c.capability.height << "@"
        << c.capability.maxFPS;
    EXPECT_EQ(c.result ? "rtcimp::InputCapabilityArgValid: Input capability "
                         "is invalid."
                       : "",
              TakeLine());
  }
}

TEST_F(ArgCheckTest, CodecIsOneOfSixPcmFormatsWhateverItsName) {
  const AudioCodecInst kAccepted[] = {
      {108, "L16", 16000, 320, 1, 256000}, {130, "L16", 44100, 882, 1, 512000},
      {131, "L16", 48000, 960, 1, 512000}, {112, "L16", 16000, 320, 2, 256000},
      {135, "L16", 44100, 882, 2, 512000}, {136, "L16", 48000, 960, 2, 512000},
      {108, "any name", 16000, 320, 1, 256000},
  };
  for (const AudioCodecInst& codec : kAccepted)
    EXPECT_EQ(0, InputCodecArgValid(codec)) << codec.pltype;
  EXPECT_EQ("", TakeLine());

  const AudioCodecInst kRefused[] = {
      {108, "L16", 16000, 320, 1, 128000},  // Rate.
      {109, "L16", 16000, 320, 1, 256000},  // Payload type.
      {108, "L16", 8000, 320, 1, 256000},   // Frequency.
      {108, "L16", 16000, 160, 1, 256000},  // Packet size.
      {108, "L16", 16000, 320, 2, 256000},  // Channels of another format.
      {},
  };
  for (const AudioCodecInst& codec : kRefused) {
    EXPECT_EQ(1008, InputCodecArgValid(codec)) << codec.pltype;
    EXPECT_EQ(
        "rtcimp::InputCodecArgValid: Input CodecInst is invalid, not "
        "supported.",
        TakeLine());
  }
}

TEST_F(ArgCheckTest, ValueRangesIncludeBothEnds) {
  EXPECT_EQ(0, InputValueRange(5, 5, 5));
  EXPECT_EQ(0, InputValueRange(-3, -3, 10));
  EXPECT_EQ(0, InputValueRange(10, 5, 10));
  EXPECT_EQ("", TakeLine());
  EXPECT_EQ(1008, InputValueRange(4, 5, 10));
  EXPECT_EQ(
      "rtcimp::InputValueRange: Input value out of range.val = 4, it must "
      "between 5 to 10 .",
      TakeLine());
  EXPECT_EQ(1008, InputValueRange(11, 5, 10));
  EXPECT_EQ(
      "rtcimp::InputValueRange: Input value out of range.val = 11, it must "
      "between 5 to 10 .",
      TakeLine());

  EXPECT_EQ(0, InputValueRange(0.2f, 0.2f, 10.0f));
  EXPECT_EQ(0, InputValueRange(10.0f, 0.2f, 10.0f));
  EXPECT_EQ(1008, InputValueRange(10.5f, 0.2f, 10.0f));
  EXPECT_EQ(
      "rtcimp::InputValueRange: Input value out of range.val = 10.5, it must "
      "between 0.2 to 10 .",
      TakeLine());
  EXPECT_EQ(1008, InputValueRange(std::numeric_limits<float>::quiet_NaN(),
                                  0.2f, 10.0f));
  EXPECT_NE(std::string::npos, TakeLine().find("val = nan, it must"));
  EXPECT_EQ(1008, InputValueRange(std::numeric_limits<float>::infinity(),
                                  0.2f, 10.0f));
}

TEST_F(ArgCheckTest, AnnotationToolsOneSupportedShapeAtMost) {
  const std::string kUnsupported =
      "rtcimp::InputAnnotationToolArgValid_OnlyOne: Input Annotation type is "
      "invalid, not supported.";
  const std::string kSeveral =
      "rtcimp::InputAnnotationToolArgValid_OnlyOne: Input Annotation type is "
      "invalid, not support more than one tools.";
  struct {
    int tools;
    std::string line;  // Empty: accepted.
  } const cases[] = {
      {1, ""},
      {2, ""},
      {8, ""},
      {8192, ""},
      // Only the lowest four bits count as competing shapes.
      {1 | 16, ""},
      {16 | 32 | 8192, ""},
      {2 | 4, kSeveral},
      {1 | 8, kSeveral},
      {0xF, kSeveral},
      {0, kUnsupported},
      {0x4000, kUnsupported},
      {static_cast<int>(0x80000000u), kUnsupported},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.line.empty() ? 0 : 1008,
              InputAnnotationToolArgValid_OnlyOne(c.tools))
        << c.tools;
    EXPECT_EQ(c.line, TakeLine()) << c.tools;
  }
}

}  // namespace
}  // namespace rtcimp
