// Renders through C: one render per window, view ids, failures undone,
// lookups of unknown renders, capture and the first-frame notice; and the
// image files of the engine's own views, read back with file(1) and
// identify(1).

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_capi_render.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/virtual_window_presenter.h"
#include "src/apiimp/capi_renders.h"
#include "src/apiimp/testing/fake_render.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/videorender/videoframeimp.h"

namespace {

using rtcbase::testing::SdkLogCapture;
using rtcimp::testing::FakeRender;
using rtcimp::testing::FakeRenderView;

void* Window(uintptr_t id) {
  return reinterpret_cast<void*>(id);
}

class RenderCapiTest : public ::testing::Test {
 protected:
  RenderCapiTest() {
    FakeRenderView::script() = FakeRenderView::Script();
    rtcimp::SetRenderViewMaker(&FakeRenderView::maker());
  }
  ~RenderCapiTest() override {
    for (NYXHandle r : made_)
      nyx_render_destory(r);
    EXPECT_EQ(0u, rtcimp::RenderCount());
    EXPECT_EQ(0, FakeRenderView::script().alive);
    EXPECT_EQ(0u, rtcimp::FirstFrameListenerCount());
    rtcimp::SetRenderViewMaker(nullptr);
  }
  NYXHandle create(uintptr_t window, int gdi = 0) {
    NYXHandle r = nullptr;
    EXPECT_EQ(0, nyx_render_create(&r, Window(window), 0, gdi));
    if (r)
      made_.push_back(r);
    return r;
  }
  void forget(NYXHandle r) {
    for (auto it = made_.begin(); it != made_.end(); ++it)
      if (*it == r) {
        made_.erase(it);
        return;
      }
  }

  std::vector<NYXHandle> made_;
};

TEST_F(RenderCapiTest, OneRenderPerWindowWithViewIdsCounted) {
  NYXHandle first = create(0x100, 1);
  NYXHandle second = create(0x200);
  ASSERT_TRUE(first && second);
  const std::vector<int>& ids = FakeRenderView::script().viewIds;
  ASSERT_EQ(2u, ids.size());
  EXPECT_EQ(ids[0] + 1, ids[1]);
  EXPECT_EQ(std::vector<bool>({true, false}), FakeRenderView::script().gdiFlags);
  const rtcimp::RenderRecord record = rtcimp::findRenderViewByRender(
      static_cast<vexo::nyx::IVideoRender*>(first));
  EXPECT_EQ(Window(0x100), record.window);
  EXPECT_EQ(1, record.renderId);
  EXPECT_EQ(ids[0], record.viewId);
  EXPECT_TRUE(static_cast<FakeRenderView*>(record.view)->whole);
  EXPECT_EQ(1, static_cast<FakeRenderView*>(record.view)->starts);
  {
    // A second render on the first window: refused, the counter untouched.
    SdkLogCapture log(rtcbase::LS_INFO);
    NYXHandle again = Window(7);
    EXPECT_EQ(1015, nyx_render_create(&again, Window(0x100), 1, 0));
    EXPECT_EQ(Window(7), again);
    EXPECT_TRUE(log.Contains(
        "nyx_render_create: find render with same window=0x100,fullscreen=1,"
        "isgdi=0"));
  }
  EXPECT_EQ(2u, rtcimp::RenderCount());
  NYXHandle third = create(0x300);
  ASSERT_TRUE(third);
  EXPECT_EQ(ids[1] + 1, ids[2]);
  NYXHandle none = nullptr;
  EXPECT_EQ(1008, nyx_render_create(&none, nullptr, 0, 0));
  EXPECT_EQ(1008, nyx_render_create(nullptr, Window(0x400), 0, 0));
}

struct FailureCase {
  const char* name;
  bool failView, failRender;
  int startResult;
  const char* line;
};

TEST_F(RenderCapiTest, FailuresAreUndoneAndAnswer1001) {
  const FailureCase cases[] = {
      {"view", true, false, 0, "CreateVideoRenderView failed. window=0x500"},
      {"render", false, true, 0, "CreateVideoRender failed. window=0x500"},
      {"start", false, false, -1, "StartRender failed. window=0x500"},
  };
  for (const FailureCase& c : cases) {
    FakeRenderView::Script& s = FakeRenderView::script();
    s.failView = c.failView;
    s.failRender = c.failRender;
    s.startResult = c.startResult;
    const size_t before = s.viewIds.size();
    SdkLogCapture log(rtcbase::LS_INFO);
    NYXHandle out = Window(9);
    EXPECT_EQ(1001, nyx_render_create(&out, Window(0x500), 0, 1)) << c.name;
    EXPECT_EQ(Window(9), out) << c.name;
    EXPECT_TRUE(log.Contains(c.line)) << c.name;
    EXPECT_EQ(0u, rtcimp::RenderCount()) << c.name;
    EXPECT_EQ(0, s.alive) << c.name;
    EXPECT_EQ(before + 1, s.viewIds.size()) << c.name;
  }
  // The window is free again and the counter went on over the failures.
  FakeRenderView::script() = FakeRenderView::Script();
  FakeRenderView::script().viewIds.clear();
  EXPECT_TRUE(create(0x500));
}

TEST_F(RenderCapiTest, UnknownAndDestroyedRendersAnswer1011) {
  NYXHandle r = create(0x600);
  FakeRenderView* view = static_cast<FakeRenderView*>(
      rtcimp::findRenderViewByRender(static_cast<vexo::nyx::IVideoRender*>(r))
          .view);
  EXPECT_EQ(0, nyx_render_updateSize(r));  // the view's 1001 is ignored
  EXPECT_EQ(1, view->updates);
  EXPECT_EQ(0, nyx_render_setScalingType(r, 2));
  EXPECT_EQ(std::vector<int>({102}), view->scaling);
  EXPECT_EQ(0, nyx_render_destory(r));
  forget(r);
  {
    SdkLogCapture log(rtcbase::LS_INFO);
    EXPECT_EQ(1011, nyx_render_destory(r));
    EXPECT_TRUE(log.Contains("nyx_render_destory: destory render="));
    EXPECT_TRUE(log.Contains(", cann't find render."));
    EXPECT_EQ(1011, nyx_render_updateSize(r));
    EXPECT_EQ(1011, nyx_render_setScalingType(r, 1));
    EXPECT_FALSE(rtcimp::findRenderViewByRender(
                     static_cast<vexo::nyx::IVideoRender*>(r))
                     .found());
    EXPECT_TRUE(log.Contains(", cann't find render. g_renders=0"));
  }
  for (auto f : {nyx_render_updateSize, nyx_render_destory})
    EXPECT_EQ(1008, f(nullptr));
  EXPECT_EQ(1008, nyx_render_setScalingType(nullptr, 1));
  EXPECT_EQ(1008, nyx_render_enableCapture(nullptr, 1));
  EXPECT_EQ(1008, nyx_render_setFirstFrameListener(nullptr, nullptr));
}

TEST_F(RenderCapiTest, CaptureIsEnabledOnlyByOneAndTheNameIsCheckedFirst) {
  NYXHandle r = create(0x700);
  FakeRender* render = static_cast<FakeRender*>(r);
  for (int value : {2, -1, 0}) {
    EXPECT_EQ(0, nyx_render_enableCapture(r, value));
    EXPECT_FALSE(render->captureEnabled) << value;
    EXPECT_EQ(1015, nyx_render_captureImage(r, "a.jpg", 80));
  }
  EXPECT_EQ(0, nyx_render_enableCapture(r, 1));
  EXPECT_EQ(0, nyx_render_captureImage(r, "a.jpg", 80));
  EXPECT_EQ("a.jpg", render->capturedPath);
  EXPECT_EQ(80, render->capturedQuality);
  SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(1008, nyx_render_captureImage(nullptr, nullptr, 0));
  EXPECT_EQ(1u, log.Count("InputPointArgValid"));
  EXPECT_EQ(0u, log.Count("InputHandleArgValid"));
  EXPECT_EQ(1008, nyx_render_captureImage(nullptr, "a.jpg", 0));
  EXPECT_EQ(1u, log.Count("InputHandleArgValid"));
}

std::vector<NYXHandle> g_firsts;
void FirstA(NYXHandle render) { g_firsts.push_back(render); }
void FirstB(NYXHandle) { g_firsts.push_back(nullptr); }

TEST_F(RenderCapiTest, FirstFrameOnceToTheFirstCallback) {
  g_firsts.clear();
  NYXHandle r = create(0x800);
  FakeRender* render = static_cast<FakeRender*>(r);
  EXPECT_EQ(0, nyx_render_setFirstFrameListener(r, FirstA));
  EXPECT_EQ(0, nyx_render_setFirstFrameListener(r, FirstB));
  EXPECT_EQ(1, render->firstFrameSets);
  EXPECT_EQ(1u, rtcimp::FirstFrameListenerCount());
  render->RenderFrame(nullptr);
  render->RenderFrame(nullptr);
  EXPECT_EQ(std::vector<NYXHandle>({r}), g_firsts);
  // The adapter goes with its render: a render made later on the same
  // address (the fake's allocator may reuse it) registers anew.
  EXPECT_EQ(0, nyx_render_destory(r));
  forget(r);
  EXPECT_EQ(0u, rtcimp::FirstFrameListenerCount());
  NYXHandle next = create(0x800);
  EXPECT_EQ(0, nyx_render_setFirstFrameListener(next, FirstB));
  static_cast<FakeRender*>(next)->RenderFrame(nullptr);
  EXPECT_EQ(2u, g_firsts.size());
  EXPECT_EQ(nullptr, g_firsts[1]);
}

TEST_F(RenderCapiTest, DeviceIdsAreNotedInTheRecordItself) {
  NYXHandle a = create(0x900);
  NYXHandle b = create(0xA00);
  auto* ra = static_cast<vexo::nyx::IVideoRender*>(a);
  auto* rb = static_cast<vexo::nyx::IVideoRender*>(b);
  EXPECT_FALSE(rtcimp::findRenderViewByDeviceId("cam").found());
  EXPECT_TRUE(rtcimp::SetRenderDeviceId(rb, "cam"));
  EXPECT_TRUE(rtcimp::SetRenderDeviceId(ra, "cam"));
  EXPECT_EQ(ra, rtcimp::findRenderViewByDeviceId("cam").render);
  EXPECT_TRUE(rtcimp::SetRenderDeviceId(ra, ""));
  EXPECT_EQ(rb, rtcimp::findRenderViewByDeviceId("cam").render);
  EXPECT_FALSE(rtcimp::findRenderViewByDeviceId("").found());
  EXPECT_FALSE(rtcimp::SetRenderDeviceId(nullptr, "cam"));
}

// A first frame arrives on the engine's main thread and another family
// walks the registry while the application makes and destroys renders on
// other windows.
TEST_F(RenderCapiTest, NoticesAndWalksWhileRendersComeAndGo) {
  g_firsts.clear();
  NYXHandle kept = create(0xB00);
  auto* keptRender = static_cast<vexo::nyx::IVideoRender*>(kept);
  std::atomic<bool> done(false);
  std::atomic<int> walks(0);
  std::thread main([&] {
    while (!done || walks < 100) {
      rtcimp::SetRenderDeviceId(keptRender, "cam");
      EXPECT_EQ(keptRender, rtcimp::findRenderViewByDeviceId("cam").render);
      rtcimp::SetRenderDeviceId(keptRender, "");
      rtcimp::findRenderViewByDeviceId("other");
      ++walks;
    }
  });
  for (int i = 0; i < 200; ++i) {
    NYXHandle r = nullptr;
    ASSERT_EQ(0, nyx_render_create(&r, Window(0xC00 + i % 3), 0, i % 2));
    EXPECT_EQ(0, nyx_render_setFirstFrameListener(r, FirstA));
    std::thread frames([r] { static_cast<FakeRender*>(r)->RenderFrame(nullptr); });
    frames.join();
    EXPECT_EQ(0, nyx_render_destory(r));
  }
  done = true;
  main.join();
  EXPECT_EQ(200u, g_firsts.size());
}

// The engine's own views on windows of the virtual presenter.
class RenderImageTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/nyxcapi_render_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    dir_ = dir;
    nyx_os::SetWindowPresenter(&screen_);
    window_ = screen_.AddWindow(320, 240);
  }
  void TearDown() override {
    nyx_os::SetWindowPresenter(nullptr);
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }
  static std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
      return out;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), p))
      out += buffer;
    pclose(p);
    return out;
  }

  nyx_os::VirtualWindowPresenter screen_{1280, 720};
  nyx_os::WindowId window_ = 0;
  std::string dir_;
};

TEST_P(RenderImageTest, BmpBySuffixElseJpegAtTheAskedQuality) {
  NYXHandle r = nullptr;
  ASSERT_EQ(0, nyx_render_create(
                   &r, reinterpret_cast<void*>(static_cast<uintptr_t>(window_)),
                   0, GetParam()));
  auto* render = static_cast<vexo::nyx::IVideoRender*>(r);
  EXPECT_EQ(1015, nyx_render_captureImage(r, (dir_ + "/a.jpg").c_str(), 90));
  ASSERT_EQ(0, nyx_render_enableCapture(r, 1));
  EXPECT_EQ(1034, nyx_render_captureImage(r, (dir_ + "/a.jpg").c_str(), 90));
  rtcimp::VideoFrameImp frame(64, 48, 0, 0);
  for (unsigned i = 0; i < 64u * 48u; ++i)
    frame.GetYPlane()[i] = static_cast<uint8_t>(i * 7);
  render->RenderFrame(&frame);
  struct Case {
    const char* name;
    int quality;
    const char* type;
  } cases[] = {{"a.BMP", 90, "PC bitmap"},
               {"b.jpg", 90, "JPEG image data"},
               {"c", 30, "JPEG image data"}};
  // The outside readers check what the file is; without them its first
  // bytes still say which format was written.
  const bool readers = nyx_os::test_tools::ToolForStep(
      nyx_os::test_tools::OnPath("file") && nyx_os::test_tools::OnPath("identify"),
      "file and ImageMagick's identify");
  for (const Case& c : cases) {
    const std::string path = dir_ + "/" + c.name;
    ASSERT_EQ(0, nyx_render_captureImage(r, path.c_str(), c.quality)) << c.name;
    std::string head(2, '\0');
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_TRUE(f) << c.name;
    EXPECT_EQ(2u, fread(&head[0], 1, 2, f)) << c.name;
    fclose(f);
    EXPECT_EQ(strcmp(c.type, "PC bitmap") == 0 ? std::string("BM")
                                               : std::string("\xFF\xD8"),
              head)
        << c.name;
    if (!readers)
      continue;
    EXPECT_NE(std::string::npos, Run("file -b '" + path + "'").find(c.type))
        << c.name;
    EXPECT_EQ("64x48", Run("identify -format %wx%h '" + path + "'")) << c.name;
    if (strcmp(c.type, "JPEG image data") == 0) {
      EXPECT_EQ(std::to_string(c.quality),
                Run("identify -format %Q '" + path + "'"))
          << c.name;
    }
  }
  EXPECT_EQ(0, nyx_render_destory(r));
}

INSTANTIATE_TEST_SUITE_P(GdiAndModule,
                         RenderImageTest,
                         ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param ? "Gdi" : "Module";
                         });

}  // namespace
