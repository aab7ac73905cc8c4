/*
 * Runs DeviceInfoDS, and through it DeviceInfoImpl, against virtual cameras. Tests that need a
 * camera add it to the fixture's camera system, look it up by id, and check the formats, names,
 * delays or log text that come back. The format list of the last camera is cached, so the order of
 * lookups matters: asking for another id forces a rebuild, while repeating an id does not.
 * GetWindowsCapability reads that cache alone, so a lookup by id comes before it. The delay table
 * and the parsing of product ids are also tested directly, through static methods.
 */
#include "webrtc/modules/video_capture/device_info_ds.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/video_capture/testing/trace_capture.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace webrtc {
namespace videocapturemodule {
namespace {

using nyx_os::CameraSubtype;
using nyx_os::VirtualCameraSystem;
using test::CameraFormat;

// The product id ends at the second ampersand; nothing after it may show up in the result.
const char kLifeCamPath[] =
    "\\\\?\\usb#vid_045e&pid_075d&mi_00#7&1b2c3d4&0&0000#{65e8773d}\\global";

// Leaves the description empty, so the camera is listed under |name|. A test adds the USB id and
// the formats itself.
VirtualCameraSystem::Device Camera(const std::string& name,
                                   const std::string& path) {
  VirtualCameraSystem::Device device;
  device.device.friendly_name = name;
  device.device.device_path = path;
  return device;
}

// Asks for no codec because the listing gives its formats kVideoCodecNone; with another codec no
// format could become the running best.
VideoCaptureCapability Request(int width,
                               int height,
                               int fps,
                               RawVideoType raw = kVideoI420) {
  VideoCaptureCapability c;
  c.width = width;
  c.height = height;
  c.maxFPS = fps;
  c.rawType = raw;
  c.codecType = kVideoCodecNone;
  return c;
}

class DeviceInfoDSTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Create returns null without a camera system, so |cameras_| has to be in place by now.
    info_.reset(DeviceInfoDS::Create(0));
    ASSERT_TRUE(info_);
  }
  void Add(const VirtualCameraSystem::Device& device) {
    cameras_->AddDevice(device);
  }

  // Declared before |info_|, so it is built first and destroyed last, and |info_| does not outlive
  // the cameras it asks for.
  test::ScopedVirtualCameras cameras_;
  std::unique_ptr<DeviceInfoDS> info_;
};

TEST_F(DeviceInfoDSTest, ChoosesTheBestMatchingFormat) {
  struct Offer {
    CameraSubtype subtype;
    int width, height, fps;
  };
  struct Case {
    const char* what;
    std::vector<Offer> offers;
    VideoCaptureCapability request;
    int expected_index;
  };
  // In the first case 720 beats the starting height of 0, 480 then fits exactly, and 30 fps beats
  // 15, which gives index 2. In the third case size and rate tie: MJPG is held first and I420,
  // being the requested type, moves the index to 1.
  const Case kCases[] = {
      {"larger first, then better in height, then better in rate",
       {{CameraSubtype::kI420, 1280, 720, 30},
        {CameraSubtype::kI420, 640, 480, 15},
        {CameraSubtype::kI420, 640, 480, 30}},
       Request(640, 480, 30),
       2},
      {"both below: the closer height wins",
       {{CameraSubtype::kI420, 320, 240, 30},
        {CameraSubtype::kI420, 352, 288, 30}},
       Request(640, 480, 30),
       1},
      {"equal size and rate: the requested pixel type moves the index",
       {{CameraSubtype::kMJPG, 640, 480, 30},
        {CameraSubtype::kI420, 640, 480, 30}},
       Request(640, 480, 30, kVideoI420),
       1},
      {"pixel type 99: the first of the best size and rate stays",
       {{CameraSubtype::kMJPG, 640, 480, 30},
        {CameraSubtype::kI420, 640, 480, 30}},
       Request(640, 480, 30, kVideoUnknown),
       0},
      {"nothing offered", {}, Request(640, 480, 30), -1},
  };
  int n = 0;
  for (const Case& c : kCases) {
    // A camera per case, so that each lookup rebuilds the list.
    const std::string path = "/dev/v4l/by-id/case-" + std::to_string(n++);
    // The case's text serves as the camera's name only; the lookup goes by the path.
    VirtualCameraSystem::Device device = Camera(c.what, path);
    for (const Offer& o : c.offers)
      device.formats.push_back(
          CameraFormat(o.subtype, o.width, o.height, o.fps));
    Add(device);
    VideoCaptureCapability resulting;
    EXPECT_EQ(c.expected_index, info_->GetBestMatchedCapability(
                                    path.c_str(), c.request, resulting))
        << c.what;
    // With -1 there is no offer to compare |resulting| with.
    if (c.expected_index >= 0) {
      const Offer& o = c.offers[c.expected_index];
      EXPECT_EQ(o.width, resulting.width) << c.what;
      EXPECT_EQ(o.height, resulting.height) << c.what;
      EXPECT_EQ(o.fps, resulting.maxFPS) << c.what;
    }
  }
}

// The failing list of the first format turns the lists off for the rest of the rebuild, so the
// second format reports the 15 fps of its average and not the 60 fps of its durations.
TEST_F(DeviceInfoDSTest, FrameRateListFailureFallsBackToTheAverageFrameTime) {
  VirtualCameraSystem::Device device = Camera("Cam", "/dev/v4l/by-id/cam");
  device.formats.push_back(CameraFormat(CameraSubtype::kYUY2, 640, 480, 30));
  device.formats.push_back(CameraFormat(CameraSubtype::kYUY2, 320, 240, 15));
  // Exact durations of 60 fps that must not be used once the list failed.
  device.formats[1].durations = {166666};
  device.formats[0].durations_fail = true;
  Add(device);
  // Builds the list that the GetWindowsCapability calls below read.
  ASSERT_EQ(2, info_->NumberOfCapabilities("/dev/v4l/by-id/cam"));
  const int kExpectedFps[] = {30, 15};
  for (int i = 0; i < 2; ++i) {
    VideoCaptureCapabilityWindows windows;
    ASSERT_EQ(0, info_->GetWindowsCapability(i, windows));
    EXPECT_EQ(kExpectedFps[i], windows.maxFPS) << i;
    EXPECT_FALSE(windows.supportFrameRateControl) << i;
  }

  // With a working list, the shortest duration gives the rate.
  VirtualCameraSystem::Device other = Camera("Other", "/dev/v4l/by-id/other");
  other.formats.push_back(CameraFormat(CameraSubtype::kYUY2, 640, 480, 15));
  // The shortest duration sits in the middle, so using the first or last entry would be noticed:
  // 10000000 / 333333 is 30, while 666666 gives 15 and 1000000 gives 10.
  other.formats[0].durations = {666666, 333333, 1000000};
  Add(other);
  // The failure seen with the other camera does not carry over, as the flag for it lives for one
  // rebuild.
  ASSERT_EQ(1, info_->NumberOfCapabilities("/dev/v4l/by-id/other"));
  VideoCaptureCapabilityWindows windows;
  ASSERT_EQ(0, info_->GetWindowsCapability(0, windows));
  EXPECT_EQ(30, windows.maxFPS);
  EXPECT_TRUE(windows.supportFrameRateControl);
}

TEST_F(DeviceInfoDSTest, ExpectedCaptureDelayComesFromTheTable) {
  struct Case {
    const char* product;
    uint32_t width, height;
    int32_t delay;
  };
  // For 800x450 the height 480 lies 30 above and 448 only 2 below, yet the 640x480 slot is used.
  // For 352x240 the width 424 lies 72 above and 320 lies 32 below, so 424x240 gives 111. An
  // unlisted or empty product id gets the default of 120.
  const Case kCases[] = {
      {"usb#vid_045e&pid_075d", 640, 480, 125},
      {"usb#vid_045e&pid_075d", 1920, 1080, 166},  // the 1280x720 slot
      // The nearest height above wins over a closer one below.
      {"usb#vid_045e&pid_075d", 800, 450, 125},
      {"usb#vid_045e&pid_075d", 800, 600, 127},
      // Two slots of height 240: the width at or above wins.
      {"usb#vid_045e&pid_075d", 352, 240, 111},
      {"usb#vid_1234&pid_5678", 640, 480, 120},
      {"", 640, 480, 120},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.delay, DeviceInfoImpl::GetExpectedCaptureDelay(
                           kCameraDelays, kNoOfCameraDelays, c.product,
                           c.width, c.height))
        << c.product << " " << c.width << "x" << c.height;
  }
  // The product id of a listed camera reaches its formats.
  VirtualCameraSystem::Device device = Camera("LifeCam", kLifeCamPath);
  device.formats.push_back(CameraFormat(CameraSubtype::kYUY2, 1280, 720, 30));
  Add(device);
  VideoCaptureCapability capability;
  // The 1280x720 slot holds 166 and the default is 120, so this value shows that the product id
  // was read from the path and used.
  ASSERT_EQ(0, info_->GetCapability(kLifeCamPath, 0, capability));
  EXPECT_EQ(166, capability.expectedCaptureDelay);
}

TEST_F(DeviceInfoDSTest, TooLargeTableDelayIsCappedWithAWarning) {
  // The slots not given here are zero. A 0x0 slot lies below the exact match at 640x480 and cannot
  // replace it.
  DelayValues slow[1] = {{"Slow", "usb#vid_0001&pid_0002", {{640, 480, 400}}}};
  // Has to exist before the call, or the warning would not be captured.
  test::TraceCapture trace;
  EXPECT_EQ(270, DeviceInfoImpl::GetExpectedCaptureDelay(
                     slow, 1, "usb#vid_0001&pid_0002", 640, 480));
  EXPECT_TRUE(
      trace.Contains("Expected capture delay (400 ms) too high, using 270 ms."));
}

TEST_F(DeviceInfoDSTest, ListsCamerasWithNamesIdsAndProductIds) {
  VirtualCameraSystem::Device described = Camera("Friendly", kLifeCamPath);
  described.device.description = "Described";
  Add(described);
  // The lower-case letters check that the adapter's prefix is compared without regard to case.
  Add(Camera("Google camera adapter 0", "/dev/a"));
  Add(Camera("Old Cam (VFW)", "/dev/b"));
  Add(Camera("No Path Cam", ""));
  VirtualCameraSystem::Device v4l2 = Camera("USB Cam", "/dev/v4l/by-id/usb");
  v4l2.device.usb_id = "usb#vid_046d&pid_0825";
  Add(v4l2);

  // Five cameras were added; the adapter and the legacy driver do not count.
  ASSERT_EQ(3u, info_->NumberOfDevices());
  struct Expected {
    const char* name;
    const char* id;
    const char* product;
  };
  // The three product ids cover the three sources: parsed from the path, none without a path, and
  // taken from the USB id.
  const Expected kExpected[] = {
      {"Described", kLifeCamPath, "usb#vid_045e&pid_075d"},
      {"No Path Cam", "No Path Cam", ""},
      {"USB Cam", "/dev/v4l/by-id/usb", "usb#vid_046d&pid_0825"},
  };
  for (uint32_t i = 0; i < 3; ++i) {
    // The "x" shows that name and id are really overwritten. |product| starts empty instead,
    // because it is left untouched for the camera without a path.
    char name[256] = "x";
    char id[1025] = "x";
    char product[129] = "";
    ASSERT_EQ(0, info_->GetDeviceName(i, name, sizeof(name), id, sizeof(id),
                                      product, sizeof(product)));
    EXPECT_STREQ(kExpected[i].name, name);
    EXPECT_STREQ(kExpected[i].id, id);
    EXPECT_STREQ(kExpected[i].product, product);
  }
  // Room for seven characters and the terminator, so "Described" loses its last two.
  char name[8];
  // The listed cameras have the numbers 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(-1, info_->GetDeviceName(3, name, sizeof(name), nullptr, 0, nullptr, 0));
  // A short buffer gets the name cut, terminated.
  ASSERT_EQ(0, info_->GetDeviceName(0, name, sizeof(name), nullptr, 0, nullptr, 0));
  EXPECT_STREQ("Describ", name);

  // The cameras are still there, so the 0 comes from the failed enumeration alone.
  cameras_->set_fail_enumeration(true);
  EXPECT_EQ(0u, info_->NumberOfDevices());
}

TEST_F(DeviceInfoDSTest, ProductIdNeedsTwoAmpersandsAfterThePrefix) {
  struct Case {
    const char* path;
    uint32_t length;
    const char* product;
  };
  // The id has 21 characters, so a length of 21 leaves no room for the terminator and the result
  // is empty, not cut. The third path has one ampersand and the fourth lacks the prefix.
  const Case kCases[] = {
      {kLifeCamPath, 129, "usb#vid_045e&pid_075d"},
      {kLifeCamPath, 21, ""},  // does not fit with its terminator
      {"\\\\?\\usb#vid_045e&pid_075d", 129, ""},
      {"/dev/video0", 129, ""},
  };
  for (const Case& c : kCases) {
    // The old text shows that the buffer is emptied even when no id is found.
    char product[129] = "junk";
    DeviceInfoDS::GetProductId(c.path, product, c.length);
    EXPECT_STREQ(c.product, product) << c.path;
  }
}

TEST_F(DeviceInfoDSTest, RebuildsForASecondCameraAndAfterAFailedRebuild) {
  VirtualCameraSystem::Device first = Camera("First", "/dev/v4l/by-id/first");
  first.formats.push_back(CameraFormat(CameraSubtype::kMJPG, 1280, 720, 30));
  first.formats.push_back(CameraFormat(CameraSubtype::kYUY2, 640, 480, 30));
  // An unknown subtype is skipped without a trace in either list.
  first.formats.push_back(CameraFormat(CameraSubtype::kOther, 320, 240, 30));
  VirtualCameraSystem::Device second =
      Camera("Second", "/dev/v4l/by-id/second");
  second.formats.push_back(CameraFormat(CameraSubtype::kUYVY, 352, 288, 15));
  Add(first);
  Add(second);

  // Two of the three formats count, as the unknown subtype is left out.
  EXPECT_EQ(2, info_->NumberOfCapabilities("/dev/v4l/by-id/first"));
  VideoCaptureCapability resulting;
  // Another id, so the list is rebuilt. The only format lies below the request in height and width
  // but still wins against the starting 0x0.
  const int index = info_->GetBestMatchedCapability(
      "/dev/v4l/by-id/second", Request(640, 480, 30), resulting);
  ASSERT_EQ(0, index);
  EXPECT_EQ(352, resulting.width);
  EXPECT_EQ(kVideoUYVY, resulting.rawType);
  VideoCaptureCapabilityWindows windows;
  ASSERT_EQ(0, info_->GetWindowsCapability(index, windows));
  EXPECT_EQ(352, windows.width);
  // The first camera had an entry 1; its refusal shows that nothing of that list is left.
  EXPECT_EQ(-1, info_->GetWindowsCapability(1, windows));
  test::TraceCapture trace;
  EXPECT_EQ(-1, info_->GetCapability("/dev/v4l/by-id/second", 1, resulting));
  EXPECT_TRUE(
      trace.Contains("Invalid deviceCapabilityNumber 1>= number of "
                     "capabilities (1)."));

  // The first camera's formats cannot be read in the middle of a rebuild:
  // the lookup fails, and the next lookup for the second camera rebuilds
  // rather than answering from half of the first camera's list.
  cameras_->RemoveDevice("/dev/v4l/by-id/first");
  first.fail_format_from = 1;
  // GetDeviceFilter stops at the first match, so the old device of this path had to go before this
  // one was added.
  Add(first);
  EXPECT_EQ(-1, info_->NumberOfCapabilities("/dev/v4l/by-id/first"));
  EXPECT_EQ(0, info_->GetCapability("/dev/v4l/by-id/second", 0, resulting));
  EXPECT_EQ(352, resulting.width);
  // Answered from the cache, which ignores case. A rebuild would return -1 here, because
  // GetDeviceFilter compares ids with regard to case.
  EXPECT_EQ(1, info_->NumberOfCapabilities("/DEV/V4L/BY-ID/SECOND"));

  // A null id is refused before the lock is touched, while the unknown id below fails in the
  // rebuild, where no camera matches.
  EXPECT_EQ(-1, info_->NumberOfCapabilities(nullptr));
  EXPECT_EQ(-1, info_->NumberOfCapabilities("/dev/v4l/by-id/none"));
  // Starts at a value other than 0, so that the reset by the failing call can be seen.
  VideoRotation rotation = kVideoRotation_90;
  EXPECT_EQ(-1, info_->GetOrientation("/dev/v4l/by-id/second", rotation));
  EXPECT_EQ(kVideoRotation_0, rotation);
}

TEST_F(DeviceInfoDSTest, PrefersTheSecondHeaderKindOnlyWhenItMustAndRefusesLongIds) {
  VirtualCameraSystem::Device device = Camera("Mixed", "/dev/v4l/by-id/mixed");
  device.formats.push_back(CameraFormat(CameraSubtype::kYUY2, 640, 480, 30));
  device.formats.push_back(CameraFormat(CameraSubtype::kYUY2, 1280, 720, 30));
  device.formats[1].type.header = nyx_os::CameraHeader::kVideoInfo2;
  Add(device);
  // Both kinds, none interlaced: the plain kind only.
  EXPECT_EQ(1, info_->NumberOfCapabilities("/dev/v4l/by-id/mixed"));

  VirtualCameraSystem::Device interlaced =
      Camera("Interlaced", "/dev/v4l/by-id/interlaced");
  // The copy brings along the second header kind of format 1. The interlace flag set on it next
  // makes that kind the preferred one.
  interlaced.formats = device.formats;
  interlaced.formats[1].type.interlace_flags = 1;
  Add(interlaced);
  VideoCaptureCapability capability;
  // The plain 640x480 format is dropped, so entry 0 is the camera's own format 1.
  ASSERT_EQ(0, info_->GetCapability("/dev/v4l/by-id/interlaced", 0,
                                    capability));
  EXPECT_EQ(1280, capability.width);
  EXPECT_TRUE(capability.interlaced);
  EXPECT_EQ(1, info_->NumberOfCapabilities("/dev/v4l/by-id/interlaced"));

  // Longer than the id limit, so CreateCapabilityMap refuses it before it looks for a camera.
  const std::string long_id(1025, 'a');
  EXPECT_EQ(-1, info_->NumberOfCapabilities(long_id.c_str()));
  EXPECT_EQ(-1, info_->DisplayCaptureSettingsDialogBox(
                    "/dev/v4l/by-id/mixed", "Settings", nullptr, 0, 0));
}

}  // namespace
}  // namespace videocapturemodule
}  // namespace webrtc
