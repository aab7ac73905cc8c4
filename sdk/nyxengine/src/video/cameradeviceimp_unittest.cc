// The room's cameras over a scripted device manager whose notifications
// come from its own thread: the local list and its default, hot plug, the
// participants' cameras and the record of removed ones.

#include "src/video/cameradeviceimp.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/room/testing/room_fixture.h"
#include "src/video/videoimp.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using vexo::nyx::Camera;
using vexo::nyx::CameraCapability;

class RecordingCameraListener : public vexo::nyx::ICameraDevice::IListener {
 public:
  void onCameraPlugin(const Camera& c) override { log.Add("cam+ " + c.name); }
  void onCameraPlugout(const Camera& c) override { log.Add("cam- " + c.name); }
  testing::DeviceEventLog log;
};

Camera Remote(const std::string& id,
              const std::string& name,
              vexo::nyx::DeviceStatus status = vexo::nyx::ds_none,
              int type = 0) {
  Camera camera;
  camera.id = id;
  camera.name = name;
  camera.status = status;
  camera.type = type;
  return camera;
}

class CameraDeviceTest : public testing::DeviceProxyScope,
                         public testing::RoomFixture {
 protected:
  CameraDeviceTest() {
    vexo::nyx::User self;
    self.userId = "u1";
    room_->getUserManagerImp()->SetSelf(self);
    cameras()->setListener(&listener_);
    ModuleCallLog::Take();
  }
  CameraDeviceImp* cameras() { return room_->getVideoImp()->cameraDeviceImp(); }
  std::vector<Camera> Local() {
    std::vector<Camera> list;
    cameras()->getLocalCameras(list);
    return list;
  }
  std::string IdOf(const std::string& name) {
    for (const Camera& camera : Local()) {
      if (camera.name == name)
        return camera.id;
    }
    return std::string();
  }

  RecordingCameraListener listener_;
};

TEST_F(CameraDeviceTest, LoadingMakesTheFirstCameraTheDefaultEveryTime) {
  const std::vector<CameraCapability> formats = {CameraCapability(640, 480, 30),
                                                 CameraCapability(1280, 720, 30)};
  proxy_.AddCamera("Front", "{front}", formats);
  proxy_.AddCamera("Back", "{back}");
  ASSERT_EQ(0, cameras()->LoadCameraDevice("u1"));

  std::vector<Camera> list(1);  // appended after what it held
  ASSERT_EQ(0, cameras()->getLocalCameras(list));
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ("Front", list[1].name);
  EXPECT_EQ("u1", cameras()->getOwnerId(list[1].id));
  EXPECT_EQ(2, cameras()->GetLocalCameraCount());
  EXPECT_EQ("Front", cameras()->getDefaultCamera().name);

  const std::vector<CameraCapability> got =
      cameras()->getCameraCapability(IdOf("Front"));
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(1280, got[1].width);

  ASSERT_EQ(0, cameras()->setDefaultCamera(IdOf("Back")));
  EXPECT_EQ("Back", cameras()->getDefaultCamera().name);
  ASSERT_EQ(0, cameras()->LoadCameraDevice("u1"));
  EXPECT_EQ("Front", cameras()->getDefaultCamera().name);
  EXPECT_EQ(2u, Local().size());
}

TEST_F(CameraDeviceTest, CamerasAreFoundUnderTheOwnerOfTheirId) {
  Camera a = Remote("u_1_cam1", "a");
  ASSERT_EQ(0, cameras()->AddUserCamera("u_1", a));
  Camera b = Remote("cam1", "b");
  ASSERT_EQ(0, cameras()->AddUserCamera("u2", b));
  EXPECT_EQ("u2_cam1", b.id);

  struct Case {
    const char* id;
    const char* name;  // empty: not found
  } cases[] = {{"u_1_cam1", "a"}, {"u2_cam1", "b"}, {"cam1", ""},
               {"_cam1", ""},      {"u3_cam1", ""}, {"", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, cameras()->getCamera(c.id).name) << c.id;
    EXPECT_EQ(*c.name ? 0 : 1011, cameras()->HasCamera(c.id)) << c.id;
  }
  // Only the own cameras' formats are known.
  EXPECT_TRUE(cameras()->getCameraCapability("u2_cam1").empty());
}

TEST_F(CameraDeviceTest, AddingAgainMergesAndFillsOnlyWhatWasUnset) {
  Camera first = Remote("cam1", "one");
  first.level = 1;
  ASSERT_EQ(0, cameras()->AddUserCamera("u2", first));

  Camera second = Remote("cam1", "two", vexo::nyx::ds_published, 1);
  second.level = 2;
  second.description = "d2";
  ASSERT_EQ(0, cameras()->AddUserCamera("u2", second));
  Camera third = Remote("u2_cam1", "three", vexo::nyx::ds_muted, 2);
  third.level = 3;
  ASSERT_EQ(0, cameras()->AddUserCamera("u2", third));

  std::vector<Camera> list;
  ASSERT_EQ(0, cameras()->getRemoteCameras("u2", list));
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ("three", list[0].name);
  EXPECT_EQ(3, list[0].level);
  EXPECT_EQ("", list[0].description);
  EXPECT_EQ(vexo::nyx::ds_published, list[0].status);
  EXPECT_EQ(1, list[0].type);
  EXPECT_EQ(vexo::nyx::ct_front, cameras()->getCameraType("u2_cam1"));

  // An empty id is refused before it could become "u2_".
  Camera empty = Remote("", "none");
  EXPECT_EQ(1008, cameras()->AddUserCamera("u2", empty));
  EXPECT_EQ(1, cameras()->GetRemoteCameraCount("u2"));
  EXPECT_EQ(1011, cameras()->getRemoteCameras("u9", list));
}

TEST_F(CameraDeviceTest, RemovedCamerasKeepTheirLastRecordUntilAddedAgain) {
  Camera a = Remote("a", "A", vexo::nyx::ds_published);
  Camera b = Remote("b", "B", vexo::nyx::ds_muted);
  cameras()->AddUserCamera("u2", a);
  cameras()->AddUserCamera("u2", b);

  ASSERT_EQ(0, cameras()->DeleteUserCamera("u2", "u2_a"));
  EXPECT_EQ("A", cameras()->GetRemovedCamera("u2_a").name);
  EXPECT_EQ(vexo::nyx::ds_none, cameras()->GetRemovedCamera("u2_a").status);
  EXPECT_EQ(1011, cameras()->DeleteUserCamera("u2", "u2_a"));
  cameras()->AddUserCamera("u2", a);
  EXPECT_TRUE(cameras()->GetRemovedCamera("u2_a").id.empty());

  ASSERT_EQ(0, cameras()->DeleteUserCamera("u2"));
  EXPECT_EQ(vexo::nyx::ds_published, cameras()->GetRemovedCamera("u2_a").status);
  EXPECT_EQ(vexo::nyx::ds_muted, cameras()->GetRemovedCamera("u2_b").status);
  EXPECT_EQ(1011, cameras()->DeleteUserCamera("u2"));
  EXPECT_EQ(0, cameras()->GetRemoteCameraCount("u2"));
}

TEST_F(CameraDeviceTest, StatusAndPublishOptionsOfParticipantsCameras) {
  std::vector<Camera> list(1);
  // Unknown participant, nothing to create: an empty entry stays.
  ASSERT_EQ(0, cameras()->UpdateRemoteCameraStatus("u3", "u3_c",
                                                   vexo::nyx::ds_published,
                                                   false));
  EXPECT_EQ(0, cameras()->getRemoteCameras("u3", list));
  EXPECT_EQ(1u, list.size());

  ASSERT_EQ(0, cameras()->UpdateRemoteCameraStatus("u3", "u3_c",
                                                   vexo::nyx::ds_published,
                                                   true));
  const vexo::nyx::PublishVideoOptions options(0x805);
  ASSERT_EQ(0, cameras()->UpdateRemoteCameraPublishQuality("u4", "u4_c",
                                                           options, true));
  Camera created = cameras()->getCamera("u3_c");
  EXPECT_EQ("u3_c", created.name);
  EXPECT_EQ(vexo::nyx::ds_published, created.status);
  EXPECT_EQ(options.getMask(), cameras()->getCamera("u4_c").publishOptions.getMask());

  ASSERT_EQ(0, cameras()->UpdateRemoteCameraStatus("u3", "u3_c",
                                                   vexo::nyx::ds_muted, false));
  ASSERT_EQ(0, cameras()->UpdateRemoteCameraStatus("u3", "u3_d",
                                                   vexo::nyx::ds_ready, false));
  EXPECT_EQ(1, cameras()->GetRemoteCameraCount("u3"));
  Camera updated = Remote("u3_c", "renamed");
  updated.level = 7;
  EXPECT_EQ(0, cameras()->UpdateUserCamera("u3", updated));
  EXPECT_EQ(7, cameras()->getCamera("u3_c").level);
  EXPECT_EQ("u3_c", cameras()->getCamera("u3_c").name);
  EXPECT_EQ(1008, cameras()->UpdateUserCamera("u3", Remote("", "x")));

  std::vector<Camera> published;
  cameras()->GetPublishedCameras(published);
  EXPECT_EQ(1u, published.size());  // u3_c muted; u4_c has status 0
}

TEST_F(CameraDeviceTest, PluggedCameraBecomesDefaultOnlyWhenOneIsSet) {
  ASSERT_EQ(0, cameras()->LoadCameraDevice("u1"));
  proxy_.PlugInCamera("A", "{a}");
  proxy_.Flush();
  EXPECT_TRUE(cameras()->getDefaultCamera().id.empty());
  EXPECT_EQ("A", cameras()->GetDefaultCameraInternal().name);
  EXPECT_EQ("A", cameras()->getDefaultCamera().name);

  proxy_.PlugInCamera("B", "{b}");
  proxy_.Flush();
  EXPECT_EQ("B", cameras()->getDefaultCamera().name);
  EXPECT_EQ((Lines{"VideoImp::OnLocalCameraPlugin " + IdOf("A"),
                   "VideoImp::OnLocalCameraPlugin " + IdOf("B")}),
            TakeCalls("OnLocalCamera"));

  // The default goes: the first remaining one; the last goes: none.
  const std::string b = IdOf("B");
  proxy_.PlugOutCamera("{b}");
  proxy_.Flush();
  EXPECT_EQ("A", cameras()->getDefaultCamera().name);
  EXPECT_EQ(vexo::nyx::ds_none, cameras()->GetRemovedCamera(b).status);
  EXPECT_EQ("B", cameras()->GetRemovedCamera(b).name);
  proxy_.PlugOutCamera("{a}");
  proxy_.Flush();
  EXPECT_TRUE(cameras()->getDefaultCamera().id.empty());
  EXPECT_TRUE(cameras()->GetDefaultCameraInternal().id.empty());
  EXPECT_EQ(0, cameras()->GetLocalCameraCount());
  EXPECT_EQ(Lines{"VideoImp::OnLocalCameraPlugout " + b},
            TakeCalls("OnLocalCameraPlugout " + b));

  ASSERT_TRUE(listener_.log.PumpUntil(4));
  EXPECT_EQ((Lines{"cam+ A", "cam+ B", "cam- B", "cam- A"}),
            listener_.log.AfterQuiet());
  EXPECT_EQ(0, listener_.log.offMainThread());

  // Back again: no longer among the removed.
  proxy_.PlugInCamera("B", "{b}");
  proxy_.Flush();
  EXPECT_TRUE(cameras()->GetRemovedCamera(b).id.empty());
}

TEST_F(CameraDeviceTest, ACameraToldTwiceIsListedOnce) {
  proxy_.AddCamera("A", "{a}");
  ASSERT_EQ(0, cameras()->LoadCameraDevice("u1"));
  proxy_.PlugInCamera("A again", "{a}");
  proxy_.Flush();
  ASSERT_EQ(1u, Local().size());
  EXPECT_EQ("A again", Local()[0].name);
}

TEST_F(CameraDeviceTest, ArgumentsAndLookupsByType) {
  proxy_.AddCamera("Cam", "{cam}");
  ASSERT_EQ(0, cameras()->LoadCameraDevice("u1"));
  const std::string id = IdOf("Cam");
  EXPECT_EQ(1008, cameras()->setDefaultCamera(vexo::nyx::ct_unknow));
  EXPECT_EQ(1011, cameras()->setDefaultCamera(vexo::nyx::ct_back));
  EXPECT_EQ(1008, cameras()->setDefaultCamera(std::string()));
  EXPECT_EQ(1011, cameras()->setDefaultCamera("u1_other"));
  EXPECT_TRUE(cameras()->getLocalCamera(vexo::nyx::ct_unknow).id.empty());
  EXPECT_EQ(vexo::nyx::ct_unknow, cameras()->getCameraType(""));
  EXPECT_TRUE(cameras()->getCameraCapability("").empty());

  EXPECT_EQ(1008, cameras()->setCaptureCapability("", CameraCapability(640, 480, 30)));
  EXPECT_EQ(1008, cameras()->setCaptureCapability(id, CameraCapability(3840, 2160, 30)));
  EXPECT_EQ(1004, cameras()->setCaptureCapability(id, CameraCapability(1920, 1080, 30)));

  EXPECT_EQ(0, cameras()->UpdateLocalCameraStatus(id, vexo::nyx::ds_published));
  EXPECT_EQ(vexo::nyx::ds_published, cameras()->GetLocalCameraInternal(id).status);
  EXPECT_EQ(1011, cameras()->UpdateLocalCameraStatus("u1_x", vexo::nyx::ds_ready));
  const vexo::nyx::PublishVideoOptions options(0x805);
  EXPECT_EQ(0, cameras()->UpdateLocalCameraPublishQuality(id, options));
  EXPECT_EQ(options.getMask(), cameras()->getCamera(id).publishOptions.getMask());
  EXPECT_EQ(1011, cameras()->UpdateLocalCameraPublishQuality("u1_x", options));
}

TEST_F(CameraDeviceTest, BeforeLoadingTheLocalOperationsHaveNoList) {
  EXPECT_EQ(0, cameras()->GetLocalCameraCount());
  EXPECT_EQ(1005, cameras()->UpdateDefaultCamera());
  EXPECT_EQ(1005, cameras()->DeleteLocalCamera("u1_a"));
  EXPECT_TRUE(cameras()->GetDefaultCameraInternal().id.empty());
  EXPECT_EQ(1011, cameras()->UpdateLocalCameraStatus("u1_a", vexo::nyx::ds_ready));
  // The application's lookups read the list.
  std::vector<Camera> list;
  EXPECT_EQ(0, cameras()->getLocalCameras(list));
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(cameras()->getLocalCamera(vexo::nyx::ct_front).id.empty());
}

// Before any join the application lists the cameras and reads the default;
// the first of these calls reads the local cameras, once.
struct BeforeJoinCase {
  const char* name;
  std::function<void(CameraDeviceImp*)> call;
};

void PrintTo(const BeforeJoinCase& c, std::ostream* os) {
  *os << c.name;
}

class CameraLookupBeforeJoinTest
    : public CameraDeviceTest,
      public ::testing::WithParamInterface<BeforeJoinCase> {};

TEST_P(CameraLookupBeforeJoinTest, ReadsTheLocalCamerasOnce) {
  proxy_.AddCamera("Front", "{front}");
  proxy_.AddCamera("Back", "{back}");
  ASSERT_EQ(0u, proxy_.camera_listeners());
  GetParam().call(cameras());
  EXPECT_EQ(1u, proxy_.camera_listeners());
  EXPECT_EQ(2, cameras()->GetLocalCameraCount());
  EXPECT_EQ("Front", cameras()->getDefaultCamera().name);
  const std::string back = IdOf("Back");
  EXPECT_EQ(0u, back.rfind("u1_", 0));
  // Chosen before the join: not undone by a second reading.
  ASSERT_EQ(0, cameras()->setDefaultCamera(back));
  std::vector<Camera> list;
  ASSERT_EQ(0, cameras()->getLocalCameras(list));
  EXPECT_EQ(2u, list.size());
  EXPECT_EQ("Back", cameras()->getDefaultCamera().name);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups,
    CameraLookupBeforeJoinTest,
    ::testing::Values(
        BeforeJoinCase{"getLocalCameras",
                       [](CameraDeviceImp* c) {
                         std::vector<Camera> list;
                         EXPECT_EQ(0, c->getLocalCameras(list));
                         EXPECT_EQ(2u, list.size());
                       }},
        BeforeJoinCase{"getDefaultCamera",
                       [](CameraDeviceImp* c) {
                         EXPECT_EQ("Front", c->getDefaultCamera().name);
                       }},
        BeforeJoinCase{"getLocalCamera",
                       [](CameraDeviceImp* c) {
                         EXPECT_TRUE(
                             c->getLocalCamera(vexo::nyx::ct_back).id.empty());
                       }},
        BeforeJoinCase{"setDefaultCamera", [](CameraDeviceImp* c) {
                         EXPECT_EQ(1011, c->setDefaultCamera("u1_none"));
                       }}),
    [](const ::testing::TestParamInfo<BeforeJoinCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(CameraDeviceTest, UnbindingForgetsEverythingAndTheRegistration) {
  proxy_.AddCamera("A", "{a}");
  ASSERT_EQ(0, cameras()->LoadCameraDevice("u1"));
  Camera remote = Remote("c", "C");
  cameras()->AddUserCamera("u2", remote);
  cameras()->DeleteUserCamera("u2", "u2_c");
  cameras()->UnInit();
  std::vector<Camera> list;
  EXPECT_EQ(1005, cameras()->getLocalCameras(list));
  EXPECT_TRUE(cameras()->getDefaultCamera().id.empty());
  EXPECT_TRUE(cameras()->GetRemovedCamera("u2_c").id.empty());
  EXPECT_EQ(1011, cameras()->getRemoteCameras("u2", list));
  proxy_.PlugInCamera("B", "{b}");
  proxy_.Flush();
  EXPECT_TRUE(listener_.log.AfterQuiet().empty());
  EXPECT_TRUE(TakeCalls("OnLocalCamera").empty());
}

// Cameras come and go on the proxy's thread while the application and the
// worker read and change the tables, and the room unbinds at the end.
TEST_F(CameraDeviceTest, HotPlugDuringDeviceReads) {
  ASSERT_EQ(0, cameras()->LoadCameraDevice("u1"));
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    int round = 0;
    while (!stop) {
      std::vector<Camera> list;
      cameras()->getLocalCameras(list);
      cameras()->getDefaultCamera();
      cameras()->GetDefaultCameraInternal();
      if (!list.empty()) {
        cameras()->getCamera(list.back().id);
        cameras()->getCameraCapability(list.back().id);
        cameras()->setDefaultCamera(list.front().id);
      }
      Camera remote = Remote("r" + std::to_string(round % 4), "R");
      cameras()->AddUserCamera("u2", remote);
      cameras()->UpdateRemoteCameraStatus("u2", remote.id,
                                          vexo::nyx::ds_published, true);
      cameras()->GetPublishedCameras(list);
      cameras()->setListener(round % 2 ? nullptr : &listener_);
      ++round;
    }
  });
  for (int i = 0; i < 30; ++i) {
    const std::string id = "{c" + std::to_string(i) + "}";
    proxy_.PlugInCamera("C" + std::to_string(i), id,
                        {CameraCapability(640, 480, 30)});
    if (i % 3 == 2)
      proxy_.PlugOutCamera(id);
  }
  proxy_.Flush();
  EXPECT_EQ(20u, Local().size());
  for (int i = 0; i < 5; ++i)
    proxy_.PlugInCamera("late", "{late" + std::to_string(i) + "}");
  cameras()->UnInit();
  stop = true;
  reader.join();
  proxy_.Flush();
}

// A camera event under way when the room is released, by the registry or
// by the room itself, is waited for before any of the room is unbound or
// destroyed; none comes after.
TEST_F(CameraDeviceTest, ReleasingTheRoomWaitsForTheEventUnderWayFirst) {
  const struct {
    const char* name;
    bool byRegistry;
  } kCases[] = {{"registry", true}, {"room", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (!room_)
      FreshRoom("r1");
    ASSERT_EQ(0, cameras()->LoadCameraDevice("u1"));
    const Lines lines =
        LinesWhenTheReleaseWaits([&] { proxy_.PlugInCamera("C", "{c}"); },
                                 [&] {
                                   if (!c.byRegistry)
                                     room_->release();
                                   room_ = nullptr;
                                   RoomManager::release();
                                 });
    EXPECT_FALSE(AnyContains(lines, "room destructor: begin"));
    EXPECT_FALSE(AnyUnbinding(lines));
    proxy_.Flush();
    EXPECT_EQ(0u, proxy_.camera_listeners());
  }
}

// Two stops at once (the registry's and the room's own): the one that
// finds the manager already taken must still wait for the event under way.
TEST_F(CameraDeviceTest, ASecondStopWaitsForTheEventTheFirstWaitsFor) {
  ASSERT_EQ(0, cameras()->LoadCameraDevice("u1"));
  EXPECT_FALSE(ASecondStopReturnedDuringTheEvent(
      [&] { proxy_.PlugInCamera("C", "{c}"); }, [&] { cameras()->StopDeviceEvents(); }));
  proxy_.Flush();
  EXPECT_EQ(0u, proxy_.camera_listeners());
}

}  // namespace
}  // namespace rtcimp
