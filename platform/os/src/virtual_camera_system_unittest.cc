#include "nyx_os/virtual_camera_system.h"

#include <vector>

#include <gtest/gtest.h>

namespace nyx_os {
namespace {

class CountingObserver : public CameraObserver {
 public:
  void OnCamerasChanged() override { ++changes; }
  int changes = 0;
};

class CountingSink : public CameraSampleSink {
 public:
  void OnSample(const uint8_t*, size_t length) override {
    lengths.push_back(length);
  }
  std::vector<size_t> lengths;
};

TEST(VirtualCameraSystemTest, ScriptsDevicesArrivalsAndDelivery) {
  VirtualCameraSystem cameras;
  CountingObserver observer;
  cameras.SetObserver(&observer);
  VirtualCameraSystem::Device device;
  device.device.friendly_name = "Cam";
  device.device.device_path = "/dev/v4l/by-id/cam";
  VirtualCameraSystem::Format format;
  format.type.subtype = CameraSubtype::kYUY2;
  format.type.width = 4;
  format.type.height = 2;
  device.formats.push_back(format);
  cameras.AddDevice(device);
  VirtualCameraSystem::Device named;
  named.device.friendly_name = "Named";
  cameras.AddDevice(named);
  EXPECT_EQ(2, observer.changes);

  std::vector<CameraDevice> devices;
  ASSERT_TRUE(cameras.EnumerateDevices(&devices));
  ASSERT_EQ(2u, devices.size());
  EXPECT_TRUE(cameras.Open("Named"));
  EXPECT_FALSE(cameras.Open("none"));

  std::unique_ptr<Camera> camera = cameras.Open("/dev/v4l/by-id/cam");
  ASSERT_TRUE(camera);
  EXPECT_EQ(1, cameras.OpenCount("/dev/v4l/by-id/cam"));
  EXPECT_EQ(1, camera->NumberOfFormats());
  const uint8_t sample[16] = {0};
  // Not started: nothing is delivered.
  EXPECT_FALSE(cameras.Deliver("/dev/v4l/by-id/cam", sample, 16));
  CountingSink sink;
  ASSERT_TRUE(camera->Start(&sink));
  EXPECT_TRUE(cameras.Deliver("/dev/v4l/by-id/cam", sample, 16));
  // A wrong length is the sink's business: it is delivered as given.
  EXPECT_TRUE(cameras.Deliver("/dev/v4l/by-id/cam", sample, 15));
  EXPECT_EQ(std::vector<size_t>({16, 15}), sink.lengths);

  // Unplugged: the observer hears of it and the open camera stops.
  cameras.RemoveDevice("/dev/v4l/by-id/cam");
  EXPECT_EQ(3, observer.changes);
  EXPECT_FALSE(camera->IsRunning());
  EXPECT_FALSE(cameras.Deliver("/dev/v4l/by-id/cam", sample, 16));
  camera.reset();
  EXPECT_EQ(0, cameras.OpenCount("/dev/v4l/by-id/cam"));

  cameras.set_fail_enumeration(true);
  EXPECT_FALSE(cameras.EnumerateDevices(&devices));
  cameras.SetObserver(nullptr);
}

}  // namespace
}  // namespace nyx_os
