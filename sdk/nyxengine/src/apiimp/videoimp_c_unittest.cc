/*
 * Runs the C video, camera device and video option functions against a fake engine and checks
 * results, recorded module calls, render records and callbacks. Each fixture test gets its own
 * room, a fake video reset in place and three renders; the test then sets the fake's lists and
 * results, calls the C functions and compares what came out. Callbacks have no user pointer, so
 * what they hear goes into a global list that the fixture clears. The engine must be working when
 * rooms are opened and closed. The option tests stand apart and work on bare masks.
 */
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_render.h"
#include "nyx/nyx_capi_room.h"
#include "nyx/nyx_capi_video.h"
#include "src/apiimp/capi_renders.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/apiimp/testing/fake_render.h"
#include "src/apiimp/testing/fake_video.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace {

using rtcbase::testing::SdkLogCapture;
using rtcimp::testing::FakeCameraDevice;
using rtcimp::testing::FakeEngine;
using rtcimp::testing::FakeRenderView;
using rtcimp::testing::FakeVideo;

// Global because the C callbacks are plain function pointers, and a lambda converted to one cannot
// capture a local list.
std::vector<std::string> g_heard;

void Heard(const std::string& line) {
  g_heard.push_back(line);
}

// Builds a camera whose name follows from its id and whose device options are 0x60, so a test can
// tell that a record holds the right camera and that more than the id was converted.
vexo::nyx::Camera Cam(const std::string& id, int type = 0) {
  vexo::nyx::Camera c;
  c.id = id;
  c.name = "name of " + id;
  c.type = type;
  c.description = "d";
  c.deviceOptions = vexo::nyx::VideoDeviceOptions(0x60u);
  return c;
}

// Three renders on windows of their own for each test, over fake views:
// only their addresses count.
NYXHandle g_renders[3];
// Accessors over globals, so that the captureless lambdas in the case tables can reach the
// renders; fixture members would be out of their reach.
NYXHandle RenderA() { return g_renders[0]; }
NYXHandle RenderB() { return g_renders[1]; }
NYXHandle RenderC() { return g_renders[2]; }

// The fake view maker has to be in place before the first create, or the renders would be built on
// real views over made-up windows.
void MakeRenders() {
  rtcimp::SetRenderViewMaker(&FakeRenderView::maker());
  // The window addresses 0x5100 to 0x5102 differ so that each render has a window of its own. The
  // assertion is the reason for a void helper: a fatal assertion returns from its function, which
  // a constructor does not allow. It ends this function only, not the test.
  for (uintptr_t i = 0; i < 3; ++i)
    ASSERT_EQ(0, nyx_render_create(&g_renders[i],
                                   reinterpret_cast<void*>(0x5100 + i), 0, 0));
}

// Destroys the renders while the fake maker is still installed, then removes the maker so that
// later tests start without it.
void DropRenders() {
  for (NYXHandle& r : g_renders) {
    nyx_render_destory(r);
    r = nullptr;
  }
  rtcimp::SetRenderViewMaker(nullptr);
}

vexo::nyx::IVideoRender* R(NYXHandle h) {
  return static_cast<vexo::nyx::IVideoRender*>(h);
}

// Gives each test an open room, the fake video behind it and three renders. Neither video family
// is initialised here, because several tests are about which of the two is missing.
class VideoCapiTest : public ::testing::Test {
 protected:
  VideoCapiTest() {
    g_heard.clear();
    // Set before the room is opened, as room calls need a working engine.
    FakeEngine::Current()->working = true;
    EXPECT_EQ(0, nyx_room_init(RoomName(), nullptr, &room_));
    // The fake belongs to the room. It is reset by assignment and not replaced, so its address,
    // which is also the video handle, stays the same while lists, results and recorded calls start
    // out empty.
    fake_ = FakeVideo::Of(static_cast<vexo::nyx::IRoom*>(room_));
    *fake_ = FakeVideo(static_cast<vexo::nyx::IRoom*>(room_));
    MakeRenders();
  }
  ~VideoCapiTest() override {
    DropRenders();
    // Set again because a test may have switched the engine off, and then the room could not be
    // closed. Closing the room also ends both video families, which is why most tests leave them
    // initialised.
    FakeEngine::Current()->working = true;
    nyx_room_uninit(room_);
    FakeEngine::Current()->working = false;
  }
  // Using the running test's name gives each test a room of its own, so adapters left by one
  // cannot appear in another.
  static const char* RoomName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // A failed init is reported but does not stop the test. Calling this twice returns the same
  // handle, which the event test relies on.
  NYXHandle initVideo(const NYXVideoCallback* cb = nullptr) {
    NYXHandle video = nullptr;
    EXPECT_EQ(0, nyx_video_init(room_, cb, &video));
    return video;
  }
  // Passes the fake itself as the video handle without calling nyx_video_init, so a test can have
  // the device family alone.
  NYXHandle initDevice(const NYXVideoDeviceCallback* cb = nullptr) {
    NYXHandle device = nullptr;
    EXPECT_EQ(0, nyx_videodevice_init(fake_, cb, &device));
    return device;
  }
  // Looks into the render registry directly, since no C function used here tells which device a
  // render is attached to.
  static std::string DeviceOfRender(NYXHandle render) {
    return rtcimp::findRenderViewByRender(R(render)).deviceId;
  }

  NYXHandle room_ = nullptr;
  FakeVideo* fake_ = nullptr;
};

// The handles are the engine pointers themselves, converted to the interface types before the
// comparison because that is the address the C layer casts back.
TEST_F(VideoCapiTest, HandlesAreTheModuleAndItsCameraDevice) {
  NYXHandle video = initVideo();
  EXPECT_EQ(static_cast<vexo::nyx::IMVideo*>(fake_), video);
  NYXHandle device = nullptr;
  EXPECT_EQ(0, nyx_videodevice_init(video, nullptr, &device));
  // Both sides are interface pointers; comparing the fake's own address could differ where a class
  // has more than one base.
  EXPECT_EQ(static_cast<vexo::nyx::ICameraDevice*>(&fake_->device), device);
  // The camera device is reached from the video handle only.
  EXPECT_EQ(1008, nyx_videodevice_init(nullptr, nullptr, &device));
  EXPECT_EQ(1008, nyx_video_init(nullptr, nullptr, &video));
  // The out pointer is checked as strictly as the room.
  EXPECT_EQ(1008, nyx_video_init(room_, nullptr, nullptr));
}

// The three camera lists: the module's published and subscribed cameras,
// and the camera device's local ones (kept with the video adapter).
struct CameraListCase {
  const char* name;
  // Where the fake keeps the source list, so the test can change it behind the snapshot's back.
  std::vector<vexo::nyx::Camera>* (*list)(FakeVideo*);
  // True when the list is read through the camera device handle; the snapshot is then still held
  // by the video adapter.
  bool throughDevice;
  int (*count)(NYXHandle);
  int (*byIndex)(NYXHandle, unsigned int, NYXCamera*);
  int (*array)(NYXHandle, unsigned int*, NYXCamera**);
};

const CameraListCase kCameraLists[] = {
    {"published", [](FakeVideo* v) { return &v->published; }, false,
     nyx_video_getPublishedCameraCount, nyx_video_getPublishedCamera,
     nyx_video_getPublishedCameras},
    {"subscribed", [](FakeVideo* v) { return &v->subscribed; }, false,
     nyx_video_getSubscribedCameraCount, nyx_video_getSubscribedCamera,
     nyx_video_getSubscribedCameras},
    {"local", [](FakeVideo* v) { return &v->device.local; }, true,
     nyx_videodevice_getLocalCameraCount, nyx_videodevice_getLocalCamera,
     nyx_videodevice_getLocalCameras},
};

// Runs one sequence over all three lists: read before the count, count, empty the source, read on,
// then uninit the video. This pins down that the count alone asks the module and that the snapshot
// belongs to the video adapter.
TEST_F(VideoCapiTest, CameraSnapshotsAreTakenByTheCountAndReadAfter) {
  for (const CameraListCase& c : kCameraLists) {
    SCOPED_TRACE(c.name);
    NYXHandle video = initVideo();
    NYXHandle handle = c.throughDevice ? initDevice() : video;
    *c.list(fake_) = {Cam("u_a"), Cam("u_b"), Cam("u_c")};
    NYXCamera one;
    // The family is initialised but not counted, so the snapshot is empty and index 0 is already
    // out of range.
    EXPECT_EQ(1008, c.byIndex(handle, 0, &one));
    EXPECT_EQ(3, c.count(handle));
    c.list(fake_)->clear();  // the snapshot stays
    // Filled with a visible pattern, so that the string comparisons below would fail if the
    // conversion left the caller's bytes in place.
    memset(&one, 'x', sizeof(one));
    EXPECT_EQ(0, c.byIndex(handle, 1, &one));
    EXPECT_STREQ("u_b", one.device.device.id);
    EXPECT_STREQ("name of u_b", one.device.device.name);
    EXPECT_EQ(0x60u, one.device.deviceOptions);
    // The list has three entries, so 3 is the first index past the end.
    EXPECT_EQ(1008, c.byIndex(handle, 3, &one));
    EXPECT_EQ(1008, c.byIndex(handle, 0, nullptr));
    NYXCamera items[5];
    memset(items, 0, sizeof(items));
    NYXCamera* array = items;
    // A capacity below the size: two of the three cameras are copied and the third item has to
    // stay zero.
    unsigned int count = 2;
    EXPECT_EQ(0, c.array(handle, &count, &array));
    EXPECT_EQ(2u, count);
    EXPECT_STREQ("", items[2].device.device.id);
    // A capacity above the size: the count comes back as 3, the number copied, not 5.
    count = 5;
    EXPECT_EQ(0, c.array(handle, &count, &array));
    EXPECT_EQ(3u, count);
    EXPECT_STREQ("u_c", items[2].device.device.id);
    EXPECT_EQ(1008, c.array(handle, &count, nullptr));
    // The snapshot goes with the video adapter.
    ASSERT_EQ(0, nyx_video_uninit(video));
    // For the local list this is the interesting case: the device handle is still initialised, yet
    // count, index and array all behave as if nothing were there.
    EXPECT_EQ(0, c.count(handle));
    EXPECT_EQ(1008, c.byIndex(handle, 0, &one));
    EXPECT_EQ(1008, c.array(handle, &count, &array));
    // The device family has its own adapter, which outlives the video's and has to be ended
    // separately.
    if (c.throughDevice) {
      ASSERT_EQ(0, nyx_videodevice_uninit(handle));
    }
  }
}

// Shows the dependency from both sides: local cameras answer nothing until the video family is
// initialised, while remote cameras and capabilities work with the device family alone.
TEST_F(VideoCapiTest, LocalCamerasNeedTheVideoFamilyTooOthersDoNot) {
  NYXHandle device = initDevice();
  fake_->device.local = {Cam("me_1")};
  fake_->device.remote = {Cam("bob_1"), Cam("bob_2")};
  fake_->device.capabilities = {{640, 480, 15}};
  EXPECT_EQ(0, nyx_videodevice_getLocalCameraCount(device));
  NYXCamera items[2];
  NYXCamera* array = items;
  unsigned int count = 2;
  EXPECT_EQ(1008, nyx_videodevice_getLocalCameras(device, &count, &array));
  EXPECT_EQ(2, nyx_videodevice_getRemoteCameraCount(device, "bob"));
  EXPECT_EQ(1, nyx_videodevice_getCameraCapabilitiesCount(device, "me_1"));
  // Initialised after the device on purpose. The count below works because the video adapter is
  // looked up on each call and not when the device is initialised.
  initVideo();
  EXPECT_EQ(1, nyx_videodevice_getLocalCameraCount(device));
}

// The opposite of the snapshot test: the list grows between the count and the copy, and the copy
// already sees the new cameras.
TEST_F(VideoCapiTest, RemoteCamerasAndCapabilitiesAreReadAfreshEachCall) {
  NYXHandle device = initDevice();
  fake_->device.remote = {Cam("bob_1")};
  EXPECT_EQ(1, nyx_videodevice_getRemoteCameraCount(device, "bob"));
  fake_->device.remote = {Cam("bob_1"), Cam("bob_2"), Cam("bob_3")};
  NYXCamera items[2];
  NYXCamera* array = items;
  unsigned int count = 2;
  EXPECT_EQ(0, nyx_videodevice_getRemoteCameras(device, "bob", &count, &array));
  EXPECT_EQ(2u, count);
  // "bob_2" was not there when the count was taken, so it can only come from a fresh read.
  EXPECT_STREQ("bob_2", items[1].device.device.id);

  // Entry i is 160i by 120i at 5i frames, so no two are alike. The second, at index 1, must read
  // 320 by 240 at 10.
  for (int i = 1; i <= 5; ++i)
    fake_->device.capabilities.push_back({160 * i, 120 * i, 5 * i});
  EXPECT_EQ(5, nyx_videodevice_getCameraCapabilitiesCount(device, "me_1"));
  NYXCameraCapability caps[3];
  memset(caps, 0, sizeof(caps));
  NYXCameraCapability* capArray = caps;
  count = 2;
  EXPECT_EQ(0, nyx_videodevice_getCameraCapabilities(device, "me_1", &count,
                                                     &capArray));
  EXPECT_EQ(2u, count);
  EXPECT_EQ(320, caps[1].width);
  EXPECT_EQ(240, caps[1].height);
  EXPECT_EQ(10, caps[1].frameRate);
  // With a capacity of 2 the third record must stay as it was zeroed.
  EXPECT_EQ(0, caps[2].width);
}

// Functions that return a number or a yes or no cannot report an error code, so a null argument
// gives 0 and a log line. The table holds one null argument per function with the exact condition
// text expected in the log.
TEST_F(VideoCapiTest, CountsAndAnswersOfANullArgumentAreZeroWithTheirLine) {
  struct Case {
    const char* name;
    // Receives a valid video handle; cases that test the handle itself ignore it and pass null.
    int (*call)(NYXHandle video);
    const char* condition;
  };
  const Case cases[] = {
      {"nyx_video_getPublishedCameraCount",
       [](NYXHandle) { return nyx_video_getPublishedCameraCount(nullptr); },
       "0 == handle"},
      {"nyx_video_getSubscribedCameraCount",
       [](NYXHandle) { return nyx_video_getSubscribedCameraCount(nullptr); },
       "0 == handle"},
      {"nyx_video_isCameraPublished",
       [](NYXHandle) { return nyx_video_isCameraPublished(nullptr, "a"); },
       "0 == videoHandle"},
      {"nyx_video_isCameraSubscribed",
       [](NYXHandle v) { return nyx_video_isCameraSubscribed(v, nullptr); },
       "NULL == deviceId"},
      {"nyx_videodevice_getLocalCameraCount",
       [](NYXHandle) { return nyx_videodevice_getLocalCameraCount(nullptr); },
       "0 == handle"},
      {"nyx_videodevice_getRemoteCameraCount",
       [](NYXHandle v) {
         // The device handle is valid here so that the missing user id, and not the handle, is
         // what gets reported.
         return nyx_videodevice_getRemoteCameraCount(
             static_cast<FakeVideo*>(v)->getCameraDevice(), nullptr);
       },
       "NULL == userid"},
      {"nyx_videodevice_getCameraCapabilitiesCount",
       [](NYXHandle v) {
         return nyx_videodevice_getCameraCapabilitiesCount(
             static_cast<FakeVideo*>(v)->getCameraDevice(), nullptr);
       },
       "NULL == id"},
  };
  NYXHandle video = initVideo();
  // Ensures that the zeros below come from the null arguments: with proper ones the published
  // query answers 1, as checked after the loop.
  fake_->published = {Cam("a")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so a line logged by an earlier function cannot satisfy a later
    // one.
    SdkLogCapture log(rtcbase::LS_ERROR);
    EXPECT_EQ(0, c.call(video));
    // Log lines name the source file given by NYX_CAPI_SOURCE, then the function and the
    // condition.
    EXPECT_TRUE(log.Contains(std::string("videoimp_c.cc:")));
    EXPECT_TRUE(log.Contains(std::string(", ") + c.name + " Failed: " +
                             c.condition));
  }
  EXPECT_EQ(1, nyx_video_isCameraPublished(video, "a"));
  EXPECT_EQ(0, nyx_video_isCameraSubscribed(video, "a"));
  // The functions with a result code log a different text. Four bad calls must give exactly four
  // such lines.
  SdkLogCapture log(rtcbase::LS_ERROR);
  EXPECT_EQ(1008, nyx_video_subscribe(nullptr, "a"));
  EXPECT_EQ(1008, nyx_video_subscribe(video, nullptr));
  EXPECT_EQ(1008, nyx_video_previewLocalCamera(video, nullptr));
  EXPECT_EQ(1008, nyx_video_attachRender(video, "a", nullptr));
  EXPECT_EQ(4u, log.Count("Failed: (RT_FAILED(rv))"));
  // None of the refused calls may reach the module. The two queries above are not among the calls
  // the fake records, so the list is still empty.
  EXPECT_TRUE(fake_->calls.empty());
}

// The fed camera's new id is written back on success only.
struct FedCase {
  const char* name;
  int (*call)(NYXHandle video, NYXCamera* camera);
  // How the fake's recorded line for this call begins; the camera id and the capturer's address
  // follow it.
  const char* line;
};

// Runs the fed preview and the fed publish through a failure and then a success with the same
// record, to show that the first leaves it alone and the second replaces just the id.
TEST_F(VideoCapiTest, FedCameraIdIsWrittenBackOnSuccessOnly) {
  const FedCase cases[] = {
      {"preview",
       [](NYXHandle v, NYXCamera* c) {
         // A render's address stands in for the capturer. It is passed through as a pointer and
         // compared as text, never used as an object of that type.
         return nyx_video_previewLocalCameraWithFakeCapturer(v, c, RenderB(),
                                                             RenderA());
       },
       "previewFed("},
      {"publish",
       [](NYXHandle v, NYXCamera* c) {
         return nyx_video_publishLocalCameraWithFakeCapturer(v, c, RenderB());
       },
       "publishFed("},
  };
  NYXHandle video = initVideo();
  for (const FedCase& c : cases) {
    SCOPED_TRACE(c.name);
    NYXCamera camera;
    NYXCameraInit(&camera);
    // At 33 characters this is much longer than the seven of "me_fed1", so a write-back that
    // copied only the new text would leave a visible remainder.
    strcpy(camera.device.device.id, "a-rather-long-requested-camera-id");
    strcpy(camera.device.device.name, "Fed");
    camera.device.publishOptions = 0x25u;
    fake_->runningId = "me_fed1";
    fake_->result = 1008;
    NYXCamera before = camera;
    EXPECT_EQ(1008, c.call(video, &camera));
    // Compares the whole record and not just the id, so any write on the failing path shows up.
    EXPECT_EQ(0, memcmp(&before, &camera, sizeof(camera)));
    fake_->result = 0;
    fake_->calls.clear();
    EXPECT_EQ(0, c.call(video, &camera));
    ASSERT_EQ(1u, fake_->calls.size());
    // A position of 0 means that the line starts with this text. The preview's line goes on with
    // the render, so only the common beginning is compared.
    EXPECT_EQ(0u, fake_->calls[0].find(std::string(c.line) +
                                       "a-rather-long-requested-camera-id," +
                                       FakeVideo::Ptr(RenderB())));
    EXPECT_EQ("Fed", fake_->lastCamera.name);
    EXPECT_EQ(0x25u, fake_->lastCamera.publishOptions.getMask());
    // Seven characters; the next check wants zeros from position 7 to the end of the field.
    EXPECT_STREQ("me_fed1", camera.device.device.id);
    // Nothing of the old id is left behind the new one.
    EXPECT_EQ(std::string(sizeof(camera.device.device.id) - 7, '\0'),
              std::string(camera.device.device.id + 7,
                          sizeof(camera.device.device.id) - 7));
    EXPECT_STREQ("Fed", camera.device.device.name);
    EXPECT_EQ(0x25u, camera.device.publishOptions);
  }
}

// The fake's last capability is dirtied first. The zeros found afterwards in rotation and the cat
// fields must therefore have come with the call, and cannot be values that were never touched.
TEST_F(VideoCapiTest, CaptureCapabilityIsBuiltFromAZeroedRecord) {
  NYXHandle video = initVideo();
  const NYXCameraCapability asked = {640, 480, 15};
  fake_->lastCapability = {1, 1, 1};
  fake_->lastCapability.rotation = 90;
  EXPECT_EQ(0, nyx_video_updateCaptureCapability(video, "me_1", &asked));
  const vexo::nyx::CameraCapability& got = fake_->lastCapability;
  EXPECT_EQ(640, got.width);
  EXPECT_EQ(480, got.height);
  EXPECT_EQ(15, got.maxFPS);
  EXPECT_EQ(0, got.rotation);
  EXPECT_EQ(0, got.catX + got.catY + got.catW + got.catH);
  EXPECT_EQ(std::vector<std::string>{"updateCaptureCapability(me_1)"},
            fake_->calls);
  EXPECT_EQ(1008, nyx_video_updateCaptureCapability(video, "me_1", nullptr));
}

// Covers the plain wrappers in one go: each must hand over its arguments in order and return the
// module's answer as it is.
TEST_F(VideoCapiTest, WrappersPassArgumentsAndResultsThrough) {
  NYXHandle video = initVideo();
  // A nonzero answer different from 1008, so a wrapper that returned a constant success or failed
  // its own argument checks would be noticed.
  fake_->result = 1011;
  NYXCamera camera;
  NYXCameraInit(&camera);
  // The record-based calls are logged by id, which shows that the record was converted before the
  // call.
  strcpy(camera.device.device.id, "bob_1");
  EXPECT_EQ(1011, nyx_video_setVideoBitrate(video, "me_1", 100, 900));
  EXPECT_EQ(1011, nyx_video_previewLocalCamera(video, RenderA()));
  EXPECT_EQ(1011,
            nyx_video_previewLocalCameraWithDeviceId(video, "me_1", RenderA()));
  EXPECT_EQ(1011, nyx_video_unpreviewLocalCameraWithDeviceId(video, "me_1"));
  EXPECT_EQ(1011, nyx_video_publishLocalCameraWithDevice(video, &camera));
  EXPECT_EQ(1011, nyx_video_switchLocalCamera(video, "me_1", "me_2"));
  EXPECT_EQ(1011, nyx_video_changeSubscribedVideoQuality(video, "bob_1", 4));
  EXPECT_EQ(1011, nyx_video_remotecmdPublishCamera(video, &camera));
  EXPECT_EQ(1011, nyx_video_remotecmdUnpublishCamera(video, "bob_1"));
  EXPECT_EQ(1011, nyx_videodevice_updateCameraData(video, "me_1", 3, "hi"));
  const std::string a = FakeVideo::Ptr(RenderA());
  const std::vector<std::string> calls = {
      "setVideoBitrate(me_1,100,900)",
      "previewLocalCamera(" + a + ")",
      "previewLocalCamera(me_1," + a + ")",
      "unpreviewLocalCamera(me_1)",
      "publishLocalCamera(bob_1)",
      "switchLocalCamera(me_1,me_2)",
      "changeSubscribedVideoQuality(bob_1,4)",
      "remotecmdPublishCamera(bob_1)",
      "remotecmdUnpublishCamera(bob_1)",
      "updateCameraData(me_1,3,hi)"};
  // Compared as a whole list, which also catches an additional, missing or misplaced call.
  EXPECT_EQ(calls, fake_->calls);
  EXPECT_EQ(1008, nyx_videodevice_updateCameraData(video, "me_1", 3, nullptr));
}

// Follows the device id kept in the render records through a refused attach, three good ones, a
// detach the module refuses and a detach by device id.
TEST_F(VideoCapiTest, AttachAndDetachKeepTheRenderRecordsDeviceId) {
  NYXHandle video = initVideo();
  fake_->result = 1011;
  EXPECT_EQ(1011, nyx_video_attachRender(video, "bob_1", RenderA()));
  // The module refused, so the record must not name the device.
  EXPECT_EQ("", DeviceOfRender(RenderA()));
  fake_->result = 0;
  EXPECT_EQ(0, nyx_video_attachRender(video, "bob_1", RenderA()));
  EXPECT_EQ(0, nyx_video_attachRender(video, "bob_1", RenderB()));
  // On another device, so that the detach by "bob_1" below has something it must not touch.
  EXPECT_EQ(0, nyx_video_attachRender(video, "bob_2", RenderC()));
  EXPECT_EQ("bob_1", DeviceOfRender(RenderA()));
  EXPECT_EQ("bob_2", DeviceOfRender(RenderC()));
  // A detach clears the id whatever the module answers.
  fake_->result = 1015;
  EXPECT_EQ(1015, nyx_video_detachRender(video, RenderC()));
  EXPECT_EQ("", DeviceOfRender(RenderC()));
  fake_->calls.clear();
  // The fake still answers 1015 here, yet the result is 0, because the walk ignores what each
  // detach returns.
  EXPECT_EQ(0, nyx_video_detachRenderWithDeviceId(video, "bob_1"));
  // Two lines, one per render on "bob_1", which shows that the walk goes on after its first match.
  const std::vector<std::string> both = {
      "detachRender(" + FakeVideo::Ptr(RenderA()) + ")",
      "detachRender(" + FakeVideo::Ptr(RenderB()) + ")"};
  EXPECT_EQ(both, fake_->calls);
  EXPECT_EQ("", DeviceOfRender(RenderA()));
  EXPECT_EQ("", DeviceOfRender(RenderB()));
  fake_->calls.clear();
  // Both ids are cleared by now, so the same call finds no record and the module is not asked
  // again.
  EXPECT_EQ(0, nyx_video_detachRenderWithDeviceId(video, "bob_1"));
  EXPECT_EQ(0, nyx_video_detachRenderWithDeviceId(video, ""));
  EXPECT_TRUE(fake_->calls.empty());
  // A render the C interface did not make is attached all the same.
  fake_->result = 0;
  EXPECT_EQ(0, nyx_video_attachRender(video, "bob_1", &g_heard));
  EXPECT_EQ(1008, nyx_video_detachRenderWithDeviceId(video, nullptr));
}

TEST_F(VideoCapiTest, CameraOfTheDeviceAndTheDefaultCamera) {
  NYXHandle device = initDevice();
  fake_->device.local = {Cam("me_1", 1)};
  NYXCamera camera;
  memset(&camera, 'x', sizeof(camera));
  // A copy of the patterned record, to prove that a failed lookup writes nothing.
  const NYXCamera untouched = camera;
  EXPECT_EQ(1011, nyx_videodevice_getCamera(device, "nobody_1", &camera));
  EXPECT_EQ(0, memcmp(&untouched, &camera, sizeof(camera)));
  EXPECT_EQ(0, nyx_videodevice_getCamera(device, "me_1", &camera));
  EXPECT_STREQ("me_1", camera.device.device.id);
  EXPECT_EQ(1, camera.type);
  memset(&camera, 'x', sizeof(camera));
  EXPECT_EQ(0, nyx_videodevice_getDefaultCamera(device, &camera));
  NYXCamera cleared;
  memset(&cleared, 0, sizeof(cleared));
  // Compares every byte, padding included. That works because the record is zeroed before an empty
  // camera is converted into it.
  EXPECT_EQ(0, memcmp(&cleared, &camera, sizeof(camera)));
  // The device fake has a result of its own, separate from the video fake's.
  fake_->device.result = 1011;
  EXPECT_EQ(1011, nyx_videodevice_setDefaultCamera(device, "x"));
  EXPECT_EQ(1008, nyx_videodevice_getCamera(device, nullptr, &camera));
}

// One request for an id: the camera type and buffer size going in; the result, the returned length
// and the text coming out.
struct IdCase {
  int type;
  unsigned int size;
  int result;
  unsigned int sizeAfter;
  const char* text;
};

// Checks the boundary of the buffer: the text with its terminator must fit inside the size given,
// and a shortened id is still terminated.
TEST_F(VideoCapiTest, CameraIdOfATypeIsTerminatedInsideTheBuffer) {
  NYXHandle video = initVideo();
  fake_->device.local = {Cam("me_front", 1), Cam("me_back", 2)};
  // "me_front" needs 9 bytes with its terminator: size 9 succeeds, size 8 is refused and leaves
  // "me_fron". "me_back" is one shorter and just fits in 8. Types that no camera has succeed with
  // length 0.
  const IdCase cases[] = {
      {1, 16, 0, 8, "me_front"}, {1, 9, 0, 8, "me_front"},
      {1, 8, 1008, 7, "me_fron"}, {2, 8, 0, 7, "me_back"},
      {0, 8, 0, 0, ""},          {3, 8, 0, 0, ""},
  };
  for (const IdCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.size));
    // One byte more than the largest size used, so there is always a guard byte behind the buffer.
    char buffer[17];
    memset(buffer, 'x', sizeof(buffer));
    unsigned int size = c.size;
    EXPECT_EQ(c.result, nyx_videodevice_getLocalCameraIdByType(video, c.type,
                                                               buffer, &size));
    EXPECT_EQ(c.sizeAfter, size);
    EXPECT_STREQ(c.text, buffer);
    // The byte just past the given size must still hold the pattern.
    EXPECT_EQ('x', buffer[c.size]);
  }
  unsigned int size = 8;
  EXPECT_EQ(1008,
            nyx_videodevice_getLocalCameraIdByType(nullptr, 1, nullptr, &size));
  char buffer[8];
  EXPECT_EQ(1008,
            nyx_videodevice_getLocalCameraIdByType(video, 1, buffer, nullptr));
}

// Initialises both families twice with different tables, then fires events straight at the fakes'
// listeners. Only the first tables may be heard, each with the handle of its own family.
TEST_F(VideoCapiTest, EventsGoToTheFirstTablesWithTheirHandles) {
  NYXVideoCallback first;
  // Zeroed so that the entries not set below are null, which means not wanted.
  memset(&first, 0, sizeof(first));
  first.onCameraStatusNotify = [](NYXHandle, int s, const char* d) {
    Heard("status " + std::to_string(s) + " " + d);
  };
  first.onCameraDataNotify = [](NYXHandle, int l, const char* t,
                                const char* d) {
    Heard("data " + std::to_string(l) + " " + t + " " + d);
  };
  first.onPublishCameraNotify = [](NYXHandle, const NYXCamera* c) {
    Heard(std::string("published ") + c->device.device.id);
  };
  first.onSubscribeResult = [](NYXHandle, int r, const char* d) {
    Heard("sub " + std::to_string(r) + " " + d);
  };
  first.onUnsubscribeResult = [](NYXHandle, int r, const char* d) {
    Heard("unsub " + std::to_string(r) + " " + d);
  };
  first.onPublishLocalResult = [](NYXHandle, int r, const char* d) {
    Heard("pub " + std::to_string(r) + " " + d);
  };
  // This one also records the handle, to show that events carry the video handle.
  first.onUnpublishLocalResult = [](NYXHandle h, int r, const char* d) {
    Heard("unpub " + FakeVideo::Ptr(h) + " " + std::to_string(r) + " " + d);
  };
  NYXVideoCallback second;
  memset(&second, 0, sizeof(second));
  second.onSubscribeResult = [](NYXHandle, int, const char*) {
    Heard("second");
  };
  NYXHandle video = initVideo(&first);
  // The second init succeeds and returns the same handle, but its table must stay unused.
  EXPECT_EQ(video, initVideo(&second));
  // The adapter is registered with the module once; the repeated init must not register again.
  EXPECT_EQ(1, fake_->listenerSets);
  vexo::nyx::IMVideo::IListener* l = fake_->listener;
  // The status arrives as a plain number and is heard as 2.
  l->onCameraStatusNotify(vexo::nyx::ds_published, "bob_1");
  l->onCameraDataNotify(4, "text", "bob_1");
  l->onPublishCameraNotify(Cam("bob_2"));
  l->onUnpublishCameraNotify(Cam("bob_2"));  // entry 4 is null
  l->onSubscribeResult(0, "bob_2");
  l->onUnsubscribeResult(1011, "bob_3");
  l->onPublishLocalResult(0, "me_1");
  l->onUnpublishLocalResult(0, "me_1");

  NYXVideoDeviceCallback plug;
  memset(&plug, 0, sizeof(plug));
  plug.onCameraPlugin = [](NYXHandle h, const NYXCamera* c) {
    Heard("plugin " + FakeVideo::Ptr(h) + " " + c->device.device.id);
  };
  NYXVideoDeviceCallback other;
  memset(&other, 0, sizeof(other));
  other.onCameraPlugin = [](NYXHandle, const NYXCamera*) { Heard("other"); };
  NYXHandle device = initDevice(&plug);
  EXPECT_EQ(device, initDevice(&other));
  EXPECT_EQ(1, fake_->device.listenerSets);
  fake_->device.listener->onCameraPlugin(Cam("usb_1"));
  // The plug-out entry is null, so this event must pass without a line and without a crash.
  fake_->device.listener->onCameraPlugout(Cam("usb_1"));

  // The exact list also proves absences: no "second", no "other", and nothing for the two events
  // whose entries are null.
  const std::vector<std::string> heard = {
      "status 2 bob_1",
      "data 4 text bob_1",
      "published bob_2",
      "sub 0 bob_2",
      "unsub 1011 bob_3",
      "pub 0 me_1",
      "unpub " + FakeVideo::Ptr(video) + " 0 me_1",
      "plugin " + FakeVideo::Ptr(device) + " usb_1"};
  EXPECT_EQ(heard, g_heard);
}

// An uninit with a stopped engine is refused and must leave both listeners in place. Closing the
// room afterwards has to clear both without a separate uninit.
TEST_F(VideoCapiTest, UninitNeedsAWorkingEngineAndRoomUninitEndsBoth) {
  NYXHandle video = initVideo();
  NYXHandle device = initDevice();
  FakeEngine::Current()->working = false;
  EXPECT_EQ(1015, nyx_videodevice_uninit(device));
  EXPECT_EQ(1015, nyx_video_uninit(video));
  EXPECT_NE(nullptr, fake_->listener);
  EXPECT_NE(nullptr, fake_->device.listener);
  FakeEngine::Current()->working = true;
  EXPECT_EQ(0, nyx_room_uninit(room_));
  EXPECT_EQ(nullptr, fake_->listener);
  EXPECT_EQ(nullptr, fake_->device.listener);
  // The handle is used here as a key for the lookup, which finds no adapter any more, so the
  // answer is 0.
  EXPECT_EQ(0, nyx_video_getPublishedCameraCount(video));
  // Opens the room again because the fixture's destructor closes room_.
  EXPECT_EQ(0, nyx_room_init(RoomName(), nullptr, &room_));
}

// Camera events of one room while another thread inits the video families
// of other rooms, walks their snapshots, attaches and detaches renders and
// uninits: the registries are shared between the two.
TEST_F(VideoCapiTest, EventsWhileAnotherThreadWalksAttachesAndUninits) {
  // Static so that the captureless callback can use it, and reset on the next line because its
  // value would otherwise carry over when the test is repeated in one process.
  static std::atomic<int> published(0);
  published = 0;
  NYXVideoCallback cb;
  memset(&cb, 0, sizeof(cb));
  cb.onPublishCameraNotify = [](NYXHandle, const NYXCamera* c) {
    if (strcmp(c->device.device.id, "bob_1") == 0)
      ++published;
  };
  initVideo(&cb);
  std::vector<NYXHandle> rooms;
  // The other rooms are opened and filled before the thread starts, so the fakes' lists are not
  // written while they are being read.
  for (int i = 0; i < 4; ++i) {
    NYXHandle r = nullptr;
    const std::string id = std::string(RoomName()) + "-" + std::to_string(i);
    ASSERT_EQ(0, nyx_room_init(id.c_str(), nullptr, &r));
    FakeVideo* other = FakeVideo::Of(static_cast<vexo::nyx::IRoom*>(r));
    other->published = {Cam("x_1")};
    other->device.local = {Cam("me_1"), Cam("me_2")};
    rooms.push_back(r);
  }
  std::atomic<int> cycles(0);
  // Runs whole life cycles, init to uninit, 50 for each of the four rooms. Adapters and render
  // records thus appear and vanish in the shared registries while the main thread uses them.
  std::thread other([&] {
    for (int i = 0; i < 200; ++i) {
      NYXHandle v = nullptr;
      NYXHandle d = nullptr;
      EXPECT_EQ(0, nyx_video_init(rooms[i % 4], nullptr, &v));
      EXPECT_EQ(0, nyx_videodevice_init(v, nullptr, &d));
      EXPECT_EQ(1, nyx_video_getPublishedCameraCount(v));
      // Passes only if both lookups, device to video and video to adapter, find this room's
      // entries amid the changes.
      EXPECT_EQ(2, nyx_videodevice_getLocalCameraCount(d));
      // Each other room's module is touched by this thread only.
      EXPECT_EQ(0, nyx_video_attachRender(v, "x_1", i % 2 ? RenderA()
                                                          : RenderB()));
      // No other room uses "x_1" at the same time, as one thread does all the attaching, so this
      // detaches just the render attached above.
      EXPECT_EQ(0, nyx_video_detachRenderWithDeviceId(v, "x_1"));
      // The device first, then the video, in the order a room's end uses.
      EXPECT_EQ(0, nyx_videodevice_uninit(d));
      EXPECT_EQ(0, nyx_video_uninit(v));
      ++cycles;
    }
  });
  const vexo::nyx::Camera camera = Cam("bob_1");
  for (int i = 0; i < 2000; ++i) {
    // Events are fired at the listener directly, as the engine would do from its own thread. This
    // room's adapter stays registered throughout.
    fake_->listener->onPublishCameraNotify(camera);
    // Every tenth event also reads a render record, 200 reads in all, so that lookups meet the
    // other thread's changes.
    if (i % 10 == 0)
      DeviceOfRender(RenderA());
  }
  // Joined before the counters and the render record are read, so the final values are settled.
  other.join();
  EXPECT_EQ(2000, published.load());
  EXPECT_EQ(200, cycles.load());
  EXPECT_EQ("", DeviceOfRender(RenderA()));
  // The fixture closes its own room only, so these have to be closed here.
  for (NYXHandle r : rooms)
    EXPECT_EQ(0, nyx_room_uninit(r));
}

// Opens and closes a room without touching video. The room's end must not ask the engine for a
// video module, as asking could create one.
TEST_F(VideoCapiTest, RoomUninitMakesNoVideoForARoomThatHadNone) {
  NYXHandle room = nullptr;
  ASSERT_EQ(0, nyx_room_init("never-seen", nullptr, &room));
  EXPECT_EQ(0, nyx_room_uninit(room));
  EXPECT_FALSE(FakeVideo::Made("never-seen"));
}

// The option masks need no engine.
TEST(VideoOptionCapiTest, AMaskCarriesNoStreamCapabilities) {
  // An empty mask, a small one and one with nearly all bits set, each asked about the three known
  // streams and about 3, which names none.
  for (unsigned int mask : {0u, 0x25u, 0x7FFFFFFFu}) {
    for (int stream = 0; stream < 4; ++stream) {
      SCOPED_TRACE(std::to_string(mask) + "/" + std::to_string(stream));
      EXPECT_EQ(0, nyx_videooption_hasStream(mask, stream));
      // Starts out nonzero, so the zero sum below shows that the record is overwritten even though
      // the call fails.
      NYXCameraCapability capability = {1, 2, 3};
      EXPECT_EQ(1008,
                nyx_videooption_getStreamCapability(mask, stream, &capability));
      EXPECT_EQ(0, capability.width + capability.height + capability.frameRate);
    }
  }
  // The answers for an empty mask are quality 1 and codec 0, so these two alone do not tell
  // whether a stream was set.
  EXPECT_EQ(1, nyx_videooption_getStreamQuality(0, 0));
  EXPECT_EQ(0, nyx_videooption_getStreamCodec(0, 0));
}

// The setters take the mask by pointer and must store the changed value in it. Each check reads
// back through the getters instead of expecting a fixed bit pattern.
TEST(VideoOptionCapiTest, SettersWriteTheMaskBack) {
  unsigned int mask = 0;
  EXPECT_EQ(0, nyx_videooption_setStreamOptions(&mask, 0, 4, 1));
  EXPECT_NE(0u, mask);
  EXPECT_EQ(4, nyx_videooption_getStreamQuality(mask, 0));
  EXPECT_EQ(1, nyx_videooption_getStreamCodec(mask, 0));
  // Setting stream 0 must leave the other two streams at the answer an empty mask gives.
  EXPECT_EQ(1, nyx_videooption_getStreamQuality(mask, 1));
  EXPECT_EQ(1, nyx_videooption_getStreamQuality(mask, 2));
  for (int ratio = 0; ratio <= 2; ++ratio) {
    unsigned int withRatio = mask;
    nyx_videooption_setRatio(&withRatio, ratio);
    EXPECT_EQ(ratio, nyx_videooption_getRatio(withRatio));
    // The ratio may change the two lowest bits and no others; masking both sides with ~3 compares
    // the rest.
    EXPECT_EQ(mask & ~3u, withRatio & ~3u);
    EXPECT_EQ(4, nyx_videooption_getStreamQuality(withRatio, 0));
  }
  const NYXCameraCapability vga = {640, 480, 15};
  unsigned int withCapability = 0;
  const vexo::nyx::CameraCapability cpp(640, 480, 15);
  // The same settings made directly on the engine class give the expected result and mask, so the
  // test needs no assumption about how a capability is encoded.
  vexo::nyx::PublishVideoOptions reference(0u);
  const int expected = reference.setStreamOptions(vexo::nyx::stream_assist1,
                                                  cpp, vexo::nyx::codec_h264);
  EXPECT_EQ(expected, nyx_videooption_setStreamOptionsWithCapability(
                          &withCapability, 1, &vga, 1));
  EXPECT_EQ(reference.getMask(), withCapability);
  EXPECT_EQ(1008, nyx_videooption_setStreamOptions(nullptr, 0, 4, 1));
  // There is no result to check: the call has to return without writing through the null pointer.
  nyx_videooption_setRatio(nullptr, 1);
}

// The first call, with a null array, asks for the number; the second fills the array and takes the
// count as its capacity. The same mask read through the engine class gives the expected list.
TEST(VideoOptionCapiTest, CapabilitiesComeInTwoCalls) {
  const unsigned int all = 0xFFFFFFE0u;  // every capability bit
  const std::vector<vexo::nyx::CameraCapability> expected =
      vexo::nyx::VideoDeviceOptions(all).getCapabilities();
  // The checks below look at index 2 with a capacity of 2, so at least three capabilities are
  // needed for them to mean anything.
  ASSERT_GE(expected.size(), 3u);
  const unsigned int n = static_cast<unsigned int>(expected.size());
  EXPECT_EQ(static_cast<int>(n), nyx_videooption_getCapabilitiesCount(all));
  unsigned int count = 0;
  NYXCameraCapability* none = nullptr;
  nyx_videooption_getCapabilities(all, &count, &none);
  EXPECT_EQ(n, count);
  // Four spare records, zeroed, so a write beyond the last capability would show.
  std::vector<NYXCameraCapability> items(n + 4);
  memset(items.data(), 0, items.size() * sizeof(items[0]));
  NYXCameraCapability* array = items.data();
  count = 2;
  nyx_videooption_getCapabilities(all, &count, &array);
  EXPECT_EQ(2u, count);  // left as it was
  EXPECT_EQ(expected[1].width, items[1].width);
  // The third capability exists but lies beyond the capacity, so its record must remain zero.
  EXPECT_EQ(0, items[2].width);
  count = n + 4;
  nyx_videooption_getCapabilities(all, &count, &array);
  // The capacity comes back unchanged even though only n records were filled.
  EXPECT_EQ(n + 4, count);
  EXPECT_EQ(expected[n - 1].height, items[n - 1].height);
  EXPECT_EQ(expected[n - 1].maxFPS, items[n - 1].frameRate);
  EXPECT_EQ(0, items[n].width);
  EXPECT_EQ(0, nyx_videooption_getCapabilitiesCount(0));
  for (int quality : {1, 2, 4})
    EXPECT_EQ(0, nyx_videooption_hasQuality(0, quality));
  // Bit 4 on its own makes quality 4 present, while the empty mask above has none of the qualities
  // asked for.
  EXPECT_EQ(1, nyx_videooption_hasQuality(1u << 4, 4));
}

}  // namespace
