#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/devicemanagerproxy.h"
#include "src/nyxbase/peerconnection/testing/factory_test_base.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace rtcimp {
namespace {

using cricket::Device;
using testing::FakeFactoryScope;

class DevicesTest : public testing::FactoryTestBase {
 protected:
  FakeFactoryScope fake_;
};

bool IsLowerHex32(const std::string& text) {
  if (text.size() != 32)
    return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

TEST(FakeIdTest, IsTheMd5OfTheRealIdAndMapsBack) {
  // MD5("abc") from RFC 1321's test suite.
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72",
            GetFakeIdByRealDeviceId("", "abc"));
  EXPECT_EQ("abc", GetRealDeviceIdByFakeId("900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_EQ("u1900150983cd24fb0d6963f7d28e17f72",
            GetFakeIdByRealDeviceId("u1", "abc"));
  EXPECT_EQ("abc",
            GetRealDeviceIdByFakeId("u1900150983cd24fb0d6963f7d28e17f72"));
  EXPECT_EQ("", GetRealDeviceIdByFakeId("never-recorded"));
  SetFakeRealDeviceId("u1900150983cd24fb0d6963f7d28e17f72", "other");
  EXPECT_EQ("other",
            GetRealDeviceIdByFakeId("u1900150983cd24fb0d6963f7d28e17f72"));
}

TEST(FakeIdTest, LongIdsAreLookedUpWhole) {
  const std::string prefix(60, 'p');
  const std::string fake = GetFakeIdByRealDeviceId(prefix, "cam-real");
  ASSERT_EQ(92u, fake.size());
  EXPECT_EQ("cam-real", GetRealDeviceIdByFakeId(fake));
  // Ids that share their first 71 characters stay apart.
  SetFakeRealDeviceId(std::string(71, 'x'), "short");
  SetFakeRealDeviceId(std::string(75, 'x'), "long");
  EXPECT_EQ("long", GetRealDeviceIdByFakeId(std::string(75, 'x')));
  EXPECT_EQ("short", GetRealDeviceIdByFakeId(std::string(71, 'x')));
}

TEST(CameraFacingTest, ComesFromTheLowerCasedName) {
  const struct {
    const char* name;
    int32_t facing;
  } cases[] = {{"HD Front Camera", 1}, {"Back camera", 2},
               {"USB Video Device", 0}, {"FRONT and BACK", 1},
               {"FeedBack cam", 2},     {"", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(c.facing, GetCameraFacing(c.name)) << c.name;
}

TEST(CameraIndexTest, IsTheNumberAfterCamera) {
  const struct {
    const char* name;
    int index;
  } cases[] = {{"Camera 2, Front", 2}, {"Camera", 0},  {"Camera 12", 12},
               {"Camera x", 0},        {"USB Camera 3, x", 3},
               {"Webcam", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(c.index, getCameraIndex(c.name)) << c.name;
}

TEST_F(DevicesTest, CamerasAreSortedWithFacingAndFakeIds) {
  fake_.devices()->cameras = {Device("USB Video Device", "usb-1"),
                              Device("HD Front Camera", "front-2"),
                              Device("Back camera", "")};
  rtc::LogCapture capture(rtc::LS_INFO);
  std::vector<vexo::nyx::Camera> cameras;
  ASSERT_TRUE(GetCameras(cameras));
  ASSERT_EQ(3u, cameras.size());
  const struct {
    const char* name;
    const char* real_id;
    int32_t facing;
  } expected[] = {{"Back camera", "Back camera", 2},
                  {"HD Front Camera", "front-2", 1},
                  {"USB Video Device", "usb-1", 0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(expected[i].name, cameras[i].name);
    EXPECT_EQ(expected[i].facing, cameras[i].type);
    EXPECT_EQ(vexo::nyx::ds_ready, cameras[i].status);
    EXPECT_TRUE(IsLowerHex32(cameras[i].id)) << cameras[i].id;
    EXPECT_EQ(expected[i].real_id, GetRealDeviceIdByFakeId(cameras[i].id));
  }
  EXPECT_TRUE(capture.Contains("rtcimp::GetCameras: success, devs=3"));
  EXPECT_TRUE(capture.Contains("rtcimp::Camera_ckt2vexo: camera: id=" +
                               cameras[2].id +
                               ",realid=usb-1,name=USB Video Device,type=0"));
  EXPECT_TRUE(capture.Contains(",realid=,name=Back camera,type=2"));
}

// One kind of list: how the test sets its devices and refreshes it.
template <typename Record>
struct ListKind {
  const char* warning;
  bool unchanged_result;
  std::vector<Device>* devices;
  bool (*refresh)(std::vector<Record>&);
};

template <typename Record>
void ExpectUnchangedListKeptAndSwapSeen(const ListKind<Record>& kind) {
  *kind.devices = {Device("Alpha", "id-a"), Device("Beta", "id-b")};
  std::vector<Record> list;
  ASSERT_TRUE(kind.refresh(list));
  ASSERT_EQ(2u, list.size());
  const std::vector<Record> first = list;

  {
    rtc::LogCapture capture(rtc::LS_WARNING);
    EXPECT_EQ(kind.unchanged_result, kind.refresh(list));
    EXPECT_TRUE(capture.Contains(kind.warning));
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(first[0].id, list[0].id);
  }

  // Another device in place of one: same count, new list.
  *kind.devices = {Device("Alpha", "id-a"), Device("Gamma", "id-c")};
  rtc::LogCapture capture(rtc::LS_WARNING);
  EXPECT_TRUE(kind.refresh(list));
  EXPECT_FALSE(capture.Contains(kind.warning));
  ASSERT_EQ(2u, list.size());
  EXPECT_EQ("Gamma", list[1].name);
  EXPECT_EQ("id-c", GetRealDeviceIdByFakeId(list[1].id));
}

TEST_F(DevicesTest, UnchangedListsAreKeptAndSwappedDevicesSeen) {
  fake_.adm()->devices = 0;  // Microphones from the device manager.
  {
    SCOPED_TRACE("cameras");
    ExpectUnchangedListKeptAndSwapSeen<vexo::nyx::Camera>(
        {"rtcimp::GetCameras: Camera has no changed.", true,
         &fake_.devices()->cameras, &GetCameras});
  }
  {
    SCOPED_TRACE("microphones");
    ExpectUnchangedListKeptAndSwapSeen<vexo::nyx::Microphone>(
        {"rtcimp::GetMicphones: Micphone has no changed.", false,
         &fake_.devices()->microphones, &GetMicphones});
  }
  {
    SCOPED_TRACE("speakers");
    ExpectUnchangedListKeptAndSwapSeen<vexo::nyx::Speaker>(
        {"rtcimp::GetSpeakers: Speaker has no changed.", false,
         &fake_.devices()->speakers, &GetSpeakers});
  }
}

TEST_F(DevicesTest, ListsThatCannotBeReadStayAsTheyWere) {
  fake_.adm()->devices = 0;
  fake_.devices()->fail_cameras = true;
  fake_.devices()->fail_microphones = true;
  fake_.devices()->fail_speakers = true;
  rtc::LogCapture capture(rtc::LS_WARNING);
  std::vector<vexo::nyx::Camera> cameras(1);
  cameras[0].name = "kept";
  std::vector<vexo::nyx::Microphone> mics(1);
  std::vector<vexo::nyx::Speaker> speakers(1);
  EXPECT_FALSE(GetCameras(cameras));
  EXPECT_FALSE(GetMicphones(mics));
  EXPECT_FALSE(GetSpeakers(speakers));
  EXPECT_EQ("kept", cameras[0].name);
  EXPECT_EQ(1u, mics.size());
  EXPECT_EQ(1u, speakers.size());
  EXPECT_EQ(3u, capture.Count("Can't enumerate video devices"));
}

// Recording device 1 cannot be named.
class OneUnnamedDevice : public webrtc::testing::ScriptedDeviceModule {
 public:
  int32_t RecordingDeviceName(uint16_t index,
                              char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override {
    if (index == 1)
      return -1;
    return ScriptedDeviceModule::RecordingDeviceName(index, name, guid);
  }
};

TEST_F(DevicesTest, MicrophonesComeFromTheRecordingDevicesSkippingUnnamed) {
  OneUnnamedDevice adm;
  adm.devices = 3;
  fake_.set_audio_device_module(&adm);
  fake_.devices()->microphones = {Device("not used", "x")};
  std::vector<vexo::nyx::Microphone> mics;
  rtc::LogCapture capture(rtc::LS_INFO);
  ASSERT_TRUE(GetMicphones(mics));
  ASSERT_EQ(2u, mics.size());
  EXPECT_EQ("mic 0", mics[0].name);
  EXPECT_EQ("{mic 0}", GetRealDeviceIdByFakeId(mics[0].id));
  EXPECT_EQ("mic 2", mics[1].name);
  EXPECT_TRUE(capture.Contains("rtcimp::GetMicphones: success, devs=2"));
  EXPECT_TRUE(capture.Contains("rtcimp::Mic_ckt2vexo: uuid = " + mics[1].id +
                               ",devicId={mic 2},name=mic 2"));
  EXPECT_EQ(1u, capture.Count("rtcimp::GetMicphones: skip recording device"));
  FreePeerConnectFactory();
}

TEST_F(DevicesTest, WithoutDeviceManagerListsAreEmptyAndScreensFail) {
  fake_.fail = true;
  std::vector<vexo::nyx::Camera> cameras;
  std::vector<vexo::nyx::Microphone> mics;
  std::vector<vexo::nyx::Speaker> speakers;
  std::vector<vexo::nyx::ScreenWindow> screens;
  // An empty collection against an empty list: unchanged.
  EXPECT_TRUE(GetCameras(cameras));
  EXPECT_FALSE(GetMicphones(mics));
  EXPECT_FALSE(GetSpeakers(speakers));
  EXPECT_FALSE(GetScreenWnds(screens));
  std::vector<vexo::nyx::Camera> one(1);
  EXPECT_TRUE(GetCameras(one));
  EXPECT_TRUE(one.empty());
}

TEST_F(DevicesTest, ScreensPrimaryFirstThenByIdThenWindows) {
  // The primary desktop is collected last.
  fake_.devices()->desktops = {
      rtc::DesktopDescription(rtc::DesktopId(11, 2), "right"),
      rtc::DesktopDescription(rtc::DesktopId(12, 0), "left"),
      rtc::DesktopDescription(rtc::DesktopId(13, 1), "main")};
  fake_.devices()->desktops[2].set_primary(true);
  fake_.devices()->windows = {
      rtc::WindowDescription(rtc::WindowId(0x1234), "Editor"),
      rtc::WindowDescription(rtc::WindowId(7), "Terminal")};
  rtc::LogCapture capture(rtc::LS_INFO);
  std::vector<vexo::nyx::ScreenWindow> list;
  ASSERT_TRUE(GetScreenWnds(list));
  ASSERT_TRUE(GetScreenWnds(list));  // Rebuilt, not appended.
  ASSERT_EQ(5u, list.size());
  const struct {
    const char* name;
    const char* real_id;
    int32_t type;
  } expected[] = {{"Desktop", "1", 1},
                  {"Desktop_1", "0", 1},
                  {"Desktop_2", "2", 1},
                  {"Editor", "4660", 2},
                  {"Terminal", "7", 2}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(expected[i].name, list[i].name) << i;
    EXPECT_EQ(expected[i].type, list[i].type) << i;
    EXPECT_EQ(vexo::nyx::ds_ready, list[i].status) << i;
    EXPECT_EQ(expected[i].real_id, GetRealDeviceIdByFakeId(list[i].id)) << i;
  }
  EXPECT_TRUE(capture.Contains("rtcimp::GetScreenWnds: begin, "));
  EXPECT_TRUE(capture.Contains("rtcimp::GetScreenWnds: Desktop, devs=3"));
  EXPECT_TRUE(capture.Contains("rtcimp::GetScreenWnds: Windows, devs=2"));
}

TEST(FakeMicrophoneTest, GetsANewGuidThatIsNotMapped) {
  rtc::LogCapture capture(rtc::LS_INFO);
  vexo::nyx::Microphone mic;
  ASSERT_TRUE(GetFakeMicphone(mic));
  EXPECT_TRUE(IsLowerHex32(mic.id)) << mic.id;
  EXPECT_EQ("audio_device", mic.name);
  EXPECT_EQ(vexo::nyx::ds_ready, mic.status);
  EXPECT_EQ("", GetRealDeviceIdByFakeId(mic.id));
  EXPECT_TRUE(capture.Contains("rtcimp::GetFakeMicphone: id=" + mic.id));
}

TEST(CameraCapabilitiesTest, EachSizeAndRateOnceWithoutRateAs15) {
  using nyx_os::CameraSubtype;
  using webrtc::test::CameraFormat;
  webrtc::test::ScopedVirtualCameras cameras;
  nyx_os::VirtualCameraSystem::Device device;
  device.device.friendly_name = "Desk Cam";
  device.device.device_path = "/dev/v4l/by-id/usb-desk-cam-video-index0";
  device.formats = {CameraFormat(CameraSubtype::kYUY2, 640, 480, 30),
                    CameraFormat(CameraSubtype::kMJPG, 640, 480, 30),
                    CameraFormat(CameraSubtype::kYUY2, 320, 240, 0, false),
                    CameraFormat(CameraSubtype::kMJPG, 320, 240, 0, false),
                    CameraFormat(CameraSubtype::kYUY2, 1280, 720, 15)};
  cameras->AddDevice(device);

  for (const std::string& key : {std::string("Desk Cam"),
                                 device.device.device_path}) {
    const std::vector<vexo::nyx::CameraCapability> caps =
        GetCameraCapabilities(key);
    ASSERT_EQ(3u, caps.size()) << key;
    EXPECT_EQ(640, caps[0].width);
    EXPECT_EQ(480, caps[0].height);
    EXPECT_EQ(30, caps[0].maxFPS);
    EXPECT_EQ(320, caps[1].width);
    EXPECT_EQ(15, caps[1].maxFPS);
    EXPECT_EQ(1280, caps[2].width);
    EXPECT_EQ(15, caps[2].maxFPS);
    EXPECT_EQ(0, caps[2].rotation);
    EXPECT_EQ(0, caps[2].catW);
  }

  rtc::LogCapture capture(rtc::LS_WARNING);
  EXPECT_TRUE(GetCameraCapabilities("Other Cam").empty());
  EXPECT_TRUE(
      capture.Contains("Failed to find capturer for deviceName: Other Cam"));
}

TEST_F(DevicesTest, TheProxyHandsOutIdsOfTheAskingUser) {
  fake_.devices()->cameras = {Device("Cam", "cam-real")};
  DeviceManagerProxy* proxy = GetDeviceManagerProxy();
  ASSERT_NE(nullptr, proxy);
  std::vector<vexo::nyx::Camera> cameras;
  ASSERT_TRUE(proxy->getCameras("u7", cameras));
  ASSERT_EQ(1u, cameras.size());
  EXPECT_EQ("u7_", cameras[0].id.substr(0, 3));
  EXPECT_TRUE(IsLowerHex32(cameras[0].id.substr(3)));
  EXPECT_EQ("cam-real", GetRealDeviceIdByFakeId(cameras[0].id));
  // Without a user the ids stay bare.
  ASSERT_TRUE(proxy->getCameras("", cameras));
  EXPECT_TRUE(IsLowerHex32(cameras[0].id));
}

}  // namespace
}  // namespace rtcimp
