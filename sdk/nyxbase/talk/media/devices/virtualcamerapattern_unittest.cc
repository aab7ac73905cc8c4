// The virtual camera's pattern as a receiver sees it: frames the camera of
// NYX_VIRTUAL_AV delivers, turned into PNG by ffmpeg, read by zbarimg as
// the pattern number and the frame counter.

#include "talk/media/devices/virtualcamerapattern.h"

#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/virtual_av.h"
#include "talk/media/devices/win32devicemanager.h"

namespace cricket {
namespace {

// Runs |command| under a time bound; its output without the last line end,
// and whether it exited with 0.
bool Run(const std::string& command, std::string* output) {
  FILE* pipe = popen(("timeout 30 " + command + " 2>/dev/null").c_str(), "r");
  if (!pipe)
    return false;
  std::string text;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof(buffer), pipe))
    text.append(buffer, n);
  const int status = pclose(pipe);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  *output = text;
  return status == 0;
}

class FrameKeeper : public nyx_os::CameraSampleSink {
 public:
  void OnSample(const uint8_t* data, size_t length) override {
    frames.emplace_back(data, data + length);
  }
  std::vector<std::vector<uint8_t>> frames;
};

// What zbarimg reads in |frame| (640x480 I420).
std::string ReadBarcode(const std::vector<uint8_t>& frame) {
  char folder[] = "/tmp/virtualcamXXXXXX";
  if (!mkdtemp(folder))
    return "no folder";
  const std::string yuv = std::string(folder) + "/frame.yuv";
  const std::string png = std::string(folder) + "/frame.png";
  FILE* out = fopen(yuv.c_str(), "wb");
  if (!out)
    return "not written";
  fwrite(frame.data(), 1, frame.size(), out);
  fclose(out);
  std::string text;
  if (!Run("ffmpeg -v error -f rawvideo -pix_fmt yuv420p -s 640x480 -i " +
               yuv + " -frames:v 1 -y " + png,
           &text))
    text = "ffmpeg failed";
  else if (!Run("zbarimg --raw -q " + png, &text))
    text = "zbarimg found nothing";
  std::string ignored;
  Run(std::string("rm -rf ") + folder, &ignored);
  return text;
}

TEST(VirtualCameraPatternTest, BarcodesNumberThePatternAndTheFrame) {
  struct Case {
    int pattern;
    uint32_t frame;
    int32_t value;
  } cases[] = {{7, 2, 700002},     {12, 0, 1200000}, {99, 99999, 9999999},
               {7, 100000, 700000}, {3, 123456, 323456}};
  for (const Case& c : cases)
    EXPECT_EQ(c.value, VirtualCameraBarcode(c.pattern, c.frame))
        << c.pattern << " " << c.frame;
}

TEST(VirtualCameraPatternTest, TheCamerasFramesReadBackInZbarimg) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("zbarimg"), "zbarimg");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffmpeg"), "ffmpeg");
  InstallVirtualCameraPattern();
  struct Case {
    int pattern;
    size_t frame;
    const char* read;  // seven digits and the check digit
  } cases[] = {
      // 0*3 + 7 + 0 + 0 + 0 + 0 + 2*3 = 13: check 7.
      {7, 2, "07000027"},
      // 1*3 + 2 = 5: check 5.
      {12, 0, "12000005"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    nyx_os::VirtualAvSettings settings;
    settings.pattern = c.pattern;
    nyx_os::VirtualAvDevices devices(settings);
    std::unique_ptr<nyx_os::Camera> camera =
        devices.cameras()->Open(nyx_os::VirtualAvDevices::kCameraPath);
    ASSERT_TRUE(camera);
    FrameKeeper keeper;
    ASSERT_TRUE(camera->Start(&keeper));
    devices.Step(100);
    ASSERT_TRUE(camera->Stop());
    ASSERT_EQ(3u, keeper.frames.size());
    EXPECT_EQ(c.read, ReadBarcode(keeper.frames[c.frame]));
  }
  nyx_os::SetVirtualFramePainter(nullptr);
}

// In a process of its own, as the setting is read once per process: the
// device manager lists the virtual devices, and the camera shows the
// pattern from the start.
void ListAndReadTheVirtualCamera() {
  setenv("NYX_VIRTUAL_AV", "pattern=7,tone=440", 1);
  Win32DeviceManager manager;
  if (!manager.Init()) {
    fprintf(stderr, "no init\n");
    _exit(1);
  }
  std::vector<Device> cameras, microphones;
  manager.GetVideoCaptureDevices(&cameras);
  manager.GetAudioInputDevices(&microphones);
  for (const Device& camera : cameras)
    fprintf(stderr, "camera %s\n", camera.name.c_str());
  for (const Device& microphone : microphones)
    fprintf(stderr, "microphone %s\n", microphone.name.c_str());
  nyx_os::VirtualAvDevices* devices = nyx_os::EnvironmentVirtualAv();
  std::unique_ptr<nyx_os::Camera> camera =
      devices ? devices->cameras()->Open(nyx_os::VirtualAvDevices::kCameraPath)
              : nullptr;
  FrameKeeper keeper;
  if (!camera || !camera->Start(&keeper)) {
    fprintf(stderr, "no camera\n");
    _exit(1);
  }
  // At least one frame, whatever the wall-time thread did meanwhile.
  devices->Step(34);
  camera->Stop();
  fprintf(stderr, "barcode %s\n",
          keeper.frames.empty() ? "none"
                                : ReadBarcode(keeper.frames.back()).c_str());
  manager.Terminate();
  _exit(0);
}

TEST(VirtualCameraPatternTest, TheSettingGivesTheDeviceManagerTheVirtualDevices) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("zbarimg"), "zbarimg");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffmpeg"), "ffmpeg");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ListAndReadTheVirtualCamera(), ::testing::ExitedWithCode(0),
              "camera Nyx Virtual Camera 7\n(.|\n)*"
              "microphone Nyx Virtual Microphone\n(.|\n)*"
              "barcode 07[0-9]{6}\n");
}

}  // namespace
}  // namespace cricket
