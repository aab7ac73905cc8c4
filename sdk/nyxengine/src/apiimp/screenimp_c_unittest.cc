// The screen family through C over the fake screen module: snapshots, the
// render registry on attach and detach, the order of the checks, records
// in callbacks and the end of the family with its room.

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_render.h"
#include "nyx/nyx_capi_room.h"
#include "nyx/nyx_capi_screen.h"
#include "src/apiimp/capi_renders.h"
#include "src/apiimp/testing/fake_engine.h"
#include "src/apiimp/testing/fake_render.h"
#include "src/apiimp/testing/fake_screen.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace {

using rtcbase::testing::SdkLogCapture;
using rtcimp::testing::FakeEngine;
using rtcimp::testing::FakeRenderView;
using rtcimp::testing::FakeScreen;

std::vector<std::string> g_heard;

vexo::nyx::ScreenWindow S(const std::string& id, int type = 1) {
  vexo::nyx::ScreenWindow s;
  s.id = id;
  s.name = "name-" + id;
  s.type = type;
  return s;
}

class ScreenCapiTest : public ::testing::Test {
 protected:
  ScreenCapiTest() {
    g_heard.clear();
    FakeEngine::Current()->working = true;
    EXPECT_EQ(0, nyx_room_init(RoomName(), nullptr, &room_));
    screen_ = FakeScreen::Of(static_cast<vexo::nyx::IRoom*>(room_));
    *screen_ = FakeScreen();
  }
  ~ScreenCapiTest() override {
    nyx_room_uninit(room_);
    FakeEngine::Current()->working = false;
  }
  static const char* RoomName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  NYXHandle init(const NYXScreenCallback* cb) {
    NYXHandle handle = nullptr;
    EXPECT_EQ(0, nyx_screen_init(room_, cb, &handle));
    EXPECT_EQ(screen_, handle);
    return handle;
  }

  NYXHandle room_ = nullptr;
  FakeScreen* screen_ = nullptr;
};

TEST_F(ScreenCapiTest, SnapshotsAreTakenByTheCountsAndReadByIndexOrArray) {
  NYXHandle h = init(nullptr);
  screen_->published = {S("p0"), S("p1"), S("p2")};
  screen_->subscribed = {S("s0")};
  screen_->windows = {S("w0", 2), S("w1", 2)};
  NYXScreenWindow one;
  EXPECT_EQ(1008, nyx_screen_getPublishedScreen(h, 0, &one));  // no count yet
  EXPECT_EQ(3, nyx_screen_getPublishedScreenCount(h));
  EXPECT_EQ(1, nyx_screen_getSubscribedScreenCount(h));
  EXPECT_EQ(2, nyx_screen_getScreenWindowCount(h));
  // The module changes; the snapshots stay as counted.
  screen_->published.clear();
  EXPECT_EQ(0, nyx_screen_getPublishedScreen(h, 2, &one));
  EXPECT_STREQ("p2", one.device.device.id);
  EXPECT_EQ(1008, nyx_screen_getPublishedScreen(h, 3, &one));
  EXPECT_EQ(0, nyx_screen_getSubscribedScreen(h, 0, &one));
  EXPECT_STREQ("s0", one.device.device.id);
  EXPECT_EQ(0, nyx_screen_getScreenWindow(h, 1, &one));
  EXPECT_STREQ("w1", one.device.device.id);
  EXPECT_EQ(2, one.type);

  NYXScreenWindow array[5];
  NYXScreenWindow* items = array;
  unsigned int count = 1;
  EXPECT_EQ(0, nyx_screen_getScreenWindows(h, &count, &items));
  EXPECT_EQ(1u, count);
  count = 5;
  EXPECT_EQ(0, nyx_screen_getPublishedScreens(h, &count, &items));
  EXPECT_EQ(3u, count);
  EXPECT_STREQ("name-p1", array[1].device.device.name);
  count = 5;
  EXPECT_EQ(0, nyx_screen_getSubscribedScreens(h, &count, &items));
  EXPECT_EQ(1u, count);
  NYXScreenWindow* none = nullptr;
  EXPECT_EQ(1008, nyx_screen_getSubscribedScreens(h, &count, &none));
  EXPECT_EQ(0, nyx_screen_getPublishedScreenCount(h));
}

TEST_F(ScreenCapiTest, NullAndUnknownHandles) {
  NYXScreenWindow one;
  unsigned int count = 1;
  NYXScreenWindow* items = &one;
  {
    SdkLogCapture log(rtcbase::LS_INFO);
    EXPECT_EQ(0, nyx_screen_getPublishedScreenCount(nullptr));
    EXPECT_EQ(0, nyx_screen_getSubscribedScreenCount(nullptr));
    EXPECT_EQ(0, nyx_screen_getScreenWindowCount(nullptr));
    EXPECT_EQ(3u, log.Count(" Failed: 0 == handle"));
    EXPECT_TRUE(log.Contains("nyx_screen_getScreenWindowCount Failed: 0 == handle"));
  }
  // Before init: counts 0, reads 1008, nothing logged.
  SdkLogCapture log(rtcbase::LS_INFO);
  screen_->published = {S("p0")};
  EXPECT_EQ(0, nyx_screen_getPublishedScreenCount(screen_));
  EXPECT_EQ(1008, nyx_screen_getPublishedScreen(screen_, 0, &one));
  EXPECT_EQ(1008, nyx_screen_getPublishedScreens(screen_, &count, &items));
  EXPECT_EQ(0u, log.Count("Failed"));
  EXPECT_EQ(1008, nyx_screen_unpublishScreen(nullptr));
  EXPECT_EQ(1008, nyx_screen_subscribe(screen_, nullptr));
  EXPECT_EQ(1008, nyx_screen_updateScreenData(screen_, "s", 1, nullptr));
  EXPECT_TRUE(screen_->calls.empty());
}

TEST_F(ScreenCapiTest, CallsReachTheModuleWithTheirTexts) {
  NYXHandle h = init(nullptr);
  NYXScreenWindow record;
  NYXScreenWindowInit(&record);
  strcpy(record.device.device.id, "desk");
  record.type = 1;
  screen_->result = 1021;
  EXPECT_EQ(1021, nyx_screen_publishScreen(h, &record));
  EXPECT_EQ("desk", screen_->publishedScreen.id);
  EXPECT_EQ(1021, nyx_screen_updateScreenData(h, "desk", 3, "slides"));
  EXPECT_EQ(1021, nyx_screen_subscribe(h, "r"));
  EXPECT_EQ(1021, nyx_screen_unsubscribe(h, "r"));
  EXPECT_EQ(1021, nyx_screen_swithToScreen(h, "w"));
  EXPECT_EQ(1021, nyx_screen_startAnnotation(h, "desk"));
  EXPECT_EQ(1021, nyx_screen_stopAnnotation(h, "desk"));
  EXPECT_EQ(1021, nyx_screen_unpublishScreen(h));
  EXPECT_EQ(std::vector<std::string>(
                {"publishScreen:desk", "updateScreenData:desk|3|slides",
                 "subscribe:r", "unsubscribe:r", "swithToScreen:w",
                 "startAnnotation:desk", "stopAnnotation:desk",
                 "unpublishScreen:"}),
            screen_->calls);
}

TEST_F(ScreenCapiTest, OtherAnnotationChecksTheScreenIdFirst) {
  SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(1008, nyx_screen_startOtherAnnotation(nullptr, nullptr, nullptr));
  EXPECT_EQ(1u, log.Count("InputPointArgValid"));
  EXPECT_EQ(0u, log.Count("InputHandleArgValid"));
  EXPECT_EQ(1008, nyx_screen_startOtherAnnotation(screen_, "s", nullptr));
  EXPECT_EQ(1u, log.Count("InputHandleArgValid"));
  EXPECT_TRUE(screen_->calls.empty());
}

class ScreenRenderTest : public ScreenCapiTest {
 protected:
  ScreenRenderTest() {
    FakeRenderView::script() = FakeRenderView::Script();
    rtcimp::SetRenderViewMaker(&FakeRenderView::maker());
    for (uintptr_t w : {0x10, 0x20}) {
      NYXHandle r = nullptr;
      EXPECT_EQ(0, nyx_render_create(&r, reinterpret_cast<void*>(w), 0, 0));
      renders_.push_back(r);
    }
  }
  ~ScreenRenderTest() override {
    for (NYXHandle r : renders_)
      nyx_render_destory(r);
    rtcimp::SetRenderViewMaker(nullptr);
  }
  std::string deviceOf(NYXHandle r) {
    return rtcimp::findRenderViewByRender(
               static_cast<vexo::nyx::IVideoRender*>(r))
        .deviceId;
  }
  std::vector<NYXHandle> renders_;
};

TEST_F(ScreenRenderTest, AttachNotesTheScreenAndDetachesByIdLoop) {
  NYXHandle h = init(nullptr);
  screen_->result = 1011;
  EXPECT_EQ(1011, nyx_screen_attachRender(h, "desk", renders_[0]));
  EXPECT_EQ("", deviceOf(renders_[0]));
  screen_->result = 0;
  EXPECT_EQ(0, nyx_screen_attachRender(h, "desk", renders_[0]));
  EXPECT_EQ(0, nyx_screen_attachRender(h, "desk", renders_[1]));
  EXPECT_EQ("desk", deviceOf(renders_[1]));
  EXPECT_EQ(0, nyx_screen_detachRenderWithDeviceId(h, "desk"));
  EXPECT_EQ(2u, screen_->detached.size());
  EXPECT_EQ("", deviceOf(renders_[0]));
  EXPECT_EQ("", deviceOf(renders_[1]));
  EXPECT_EQ(0, nyx_screen_detachRenderWithDeviceId(h, "desk"));
  EXPECT_EQ(0, nyx_screen_detachRenderWithDeviceId(h, ""));
  EXPECT_EQ(2u, screen_->detached.size());
  EXPECT_EQ(0, nyx_screen_attachRender(h, "w", renders_[1]));
  screen_->result = 1015;
  EXPECT_EQ(1015, nyx_screen_detachRender(h, renders_[1]));
  EXPECT_EQ("", deviceOf(renders_[1]));
  EXPECT_EQ(1008, nyx_screen_attachRender(h, "w", nullptr));
}

void OnPublished(NYXHandle h, const NYXScreenWindow* s) {
  g_heard.push_back(std::string(s->device.device.id) + "/" +
                    std::to_string(s->type) + "@" +
                    std::to_string(reinterpret_cast<uintptr_t>(h) != 0));
}
void OnResult(NYXHandle, int result, const char* id) {
  g_heard.push_back(std::to_string(result) + ":" + id);
}
void OnData(NYXHandle, int level, const char* description, const char* id) {
  g_heard.push_back(std::to_string(level) + description + id);
}

TEST_F(ScreenCapiTest, EventsReachTheFirstTableUntilUninit) {
  NYXScreenCallback table;
  memset(&table, 0, sizeof(table));
  table.onPublishScreenNotify = OnPublished;
  table.onScreenDataNotify = OnData;
  table.onPublishScreenResult = OnResult;
  table.onUnsubscribeResult = OnResult;
  NYXScreenCallback second;
  memset(&second, 0, sizeof(second));
  NYXHandle h = init(&table);
  init(&second);
  EXPECT_EQ(1, screen_->listenerSets);
  vexo::nyx::IMScreen::IListener* l = screen_->listener;
  l->onPublishScreenNotify(S("desk", 1));
  l->onUnpublishScreenNotify(S("desk", 1));  // no entry
  l->onScreenDataNotify(2, "d", "x");
  l->onPublishScreenResult(0, "desk");
  l->onUnsubscribeResult(1011, "r");
  l->onSubscribeResult(0, "r");  // no entry
  EXPECT_EQ(std::vector<std::string>({"desk/1@1", "2dx", "0:desk", "1011:r"}),
            g_heard);
  // While the engine is down, uninit keeps the table in force.
  FakeEngine::Current()->working = false;
  EXPECT_EQ(1015, nyx_screen_uninit(h));
  EXPECT_EQ(l, screen_->listener);
  FakeEngine::Current()->working = true;
  EXPECT_EQ(0, nyx_screen_uninit(h));
  EXPECT_EQ(nullptr, screen_->listener);
  EXPECT_EQ(0, nyx_screen_getPublishedScreenCount(h));
}

TEST_F(ScreenCapiTest, TheRoomsUninitEndsTheFamily) {
  init(nullptr);
  EXPECT_NE(nullptr, screen_->listener);
  EXPECT_EQ(0, nyx_room_uninit(room_));
  EXPECT_EQ(nullptr, screen_->listener);
  EXPECT_EQ(0, nyx_room_init(RoomName(), nullptr, &room_));
}

}  // namespace
