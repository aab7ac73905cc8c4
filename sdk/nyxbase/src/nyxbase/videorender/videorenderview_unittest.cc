// The two render views side by side on the virtual presenter: what each
// answers for duplicate and unknown ids and for the operations only one of
// them supports, and that a view takes its renders with it.

#include "nyx/nyx_video_render_view.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_window_presenter.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "src/nyxbase/videorender/videorenderimp.h"
#include "src/nyxbase/videorender/videorenderviewimp.h"
#include "src/nyxbase/videorender/videowindow.h"
#include "webrtc/modules/video_render/video_render.h"

namespace rtcimp {
namespace {

using vexo::nyx::IVideoRender;
using vexo::nyx::IVideoRenderView;

struct ViewDeleter {
  void operator()(IVideoRenderView* view) const {
    IVideoRenderView::DestroyVideoRenderView(view);
  }
};
using ViewPtr = std::unique_ptr<IVideoRenderView, ViewDeleter>;

struct DestroyCounter : vexo::nyx::DestroyNotify::IListener {
  void OnDestroy(vexo::nyx::DestroyNotify*) override { ++told; }
  int told = 0;
};

class VideoRenderViewTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    window_ = screen_.AddWindow(640, 360);
    nyx_os::SetWindowPresenter(&screen_);
    view_.reset(IVideoRenderView::CreateVideoRenderView(
        7, reinterpret_cast<void*>(static_cast<uintptr_t>(window_)), false,
        gdi()));
    ASSERT_TRUE(view_);
  }
  void TearDown() override {
    view_.reset();
    nyx_os::SetWindowPresenter(nullptr);
  }
  bool gdi() const { return GetParam(); }

  nyx_os::VirtualWindowPresenter screen_{1280, 720};
  nyx_os::WindowId window_ = 0;
  ViewPtr view_;
};

TEST_P(VideoRenderViewTest, RendersAreOfTheViewsKind) {
  IVideoRender* render = view_->CreateVideoRender(0, 0, 0, 0, 1, 1);
  ASSERT_TRUE(render);
  EXPECT_EQ(gdi(), render->getIsGdiView());
  EXPECT_EQ(gdi(), dynamic_cast<VideoWindow*>(render) != nullptr);
  EXPECT_EQ(!gdi(), dynamic_cast<VideoRenderImp*>(render) != nullptr);
  vexo::nyx::WindowId id;
  EXPECT_EQ(0, render->GetWindowId(id));
  EXPECT_EQ(window_, id.id());
  EXPECT_EQ(0, view_->StartRender(0));
  EXPECT_EQ(0, view_->StopRender(0));
}

TEST_P(VideoRenderViewTest, DuplicateIdGivesTheSameRenderOrNone) {
  IVideoRender* first = view_->CreateVideoRender(0, 0, 0, 0, 1, 1);
  ASSERT_TRUE(first);
  IVideoRender* second = view_->CreateVideoRender(0, 0, 2, 0, 0, 1, 1);
  if (gdi())
    EXPECT_EQ(first, second);
  else
    EXPECT_EQ(nullptr, second);
  // The id is free again after deletion.
  EXPECT_EQ(0, view_->DeleteVideoRender(0));
  EXPECT_TRUE(view_->CreateVideoRender(0, 0, 0, 0, 1, 1));
}

TEST_P(VideoRenderViewTest, UnknownIds) {
  EXPECT_EQ(1011, view_->DeleteVideoRender(5));
  EXPECT_FALSE(view_->SetScalingType(5, 2));
  EXPECT_EQ(1, view_->GetScalingType(5));
  if (gdi()) {
    EXPECT_EQ(1011, view_->StartRender(5));
    EXPECT_EQ(1011, view_->StopRender(5));
  } else {
    EXPECT_EQ(-1, view_->StartRender(5));
    EXPECT_EQ(-1, view_->StopRender(5));
  }
}

TEST_P(VideoRenderViewTest, ScalingTypeAndTheOperationsOnlyOneViewHas) {
  ASSERT_TRUE(view_->CreateVideoRender(3, 0, 0, 0, 1, 1));
  EXPECT_TRUE(view_->SetScalingType(3, 2));
  // The child-window view keeps the type in the window and reports the
  // default; the module reports what it holds.
  EXPECT_EQ(gdi() ? 1 : 2, view_->GetScalingType(3));
  const char text[] = "caf\xC3\xA9";
  if (gdi()) {
    EXPECT_EQ(1001, view_->UpdateSize());
    EXPECT_EQ(1001, view_->SetBitmap(nullptr, 0, nullptr, 0, 0, 1, 1));
    EXPECT_EQ(1001, view_->SetText(1, text, 5, 0, 0, 0, 0, 1, 1));
    EXPECT_EQ(1001, view_->Reserved(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  } else {
    EXPECT_EQ(0, view_->UpdateSize());
    EXPECT_EQ(0, view_->SetText(1, text, 5, 0, 0, 0, 0, 1, 1));
    EXPECT_EQ(0, view_->Reserved(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
  }
}

TEST_P(VideoRenderViewTest, DestroyingTheViewDeletesEveryRender) {
  DestroyCounter counter;
  std::vector<IVideoRender*> renders;
  for (unsigned id : {1u, 2u, 3u}) {
    renders.push_back(view_->CreateVideoRender(id, id, 0, 0, 1, 1));
    ASSERT_TRUE(renders.back());
    renders.back()->AddDestroyNotify(&counter);
  }
  // One of them with a live window and thread.
  renders[0]->SetSize(64, 48);
  view_.reset();
  EXPECT_EQ(3, counter.told);
}

INSTANTIATE_TEST_SUITE_P(GdiAndModule,
                         VideoRenderViewTest,
                         ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Gdi" : "Module";
                         });

// The module view hands each render's held frame, or the black frame, to
// the module again when the window's size is updated; deletion removes the
// render's stream from the module.
TEST(VideoRenderViewImpTest, UpdateSizeAndDeletionReachTheModule) {
  nyx_os::VirtualWindowPresenter screen(1280, 720);
  const nyx_os::WindowId window = screen.AddWindow(320, 180);
  nyx_os::SetWindowPresenter(&screen);
  {
    VideoRenderViewImp view(1, reinterpret_cast<void*>(window), false);
    IVideoRender* render = view.CreateVideoRender(4, 0, 0, 0, 1, 1);
    ASSERT_TRUE(render);
    EXPECT_EQ(0, view.UpdateSize());
    VideoFrameImp frame(64, 48, 0, 0);
    render->EnableCapture(true);
    render->RenderFrame(&frame);
    EXPECT_EQ(0, view.UpdateSize());
    EXPECT_TRUE(view.module()->HasIncomingRenderStream(4));
    EXPECT_EQ(0, view.DeleteVideoRender(4));
    EXPECT_FALSE(view.module()->HasIncomingRenderStream(4));
  }
  nyx_os::SetWindowPresenter(nullptr);
}

// A frame thread feeds a render through a holder that lets go of it when
// the render tells its destruction (as the render proxies do) while the
// view deletes renders: a frame that is inside the render when its
// deletion starts must not reach a stream that is already gone.
TEST(VideoRenderViewImpTest, DeletionWhileFramesArriveFromAnotherThread) {
  nyx_os::VirtualWindowPresenter screen(1280, 720);
  const nyx_os::WindowId window = screen.AddWindow(320, 180);
  nyx_os::SetWindowPresenter(&screen);
  struct Holder : vexo::nyx::DestroyNotify::IListener {
    void OnDestroy(vexo::nyx::DestroyNotify*) override {
      std::lock_guard<std::mutex> hold(lock);
      render = nullptr;
    }
    std::mutex lock;
    IVideoRender* render = nullptr;
  } holder;
  std::atomic<bool> stop{false};
  std::atomic<int> delivered{0};
  {
    VideoRenderViewImp view(1, reinterpret_cast<void*>(window), false);
    std::thread frames([&] {
      VideoFrameImp frame(64, 48, 0, 0);
      while (!stop) {
        std::lock_guard<std::mutex> hold(holder.lock);
        if (holder.render) {
          holder.render->RenderFrame(&frame);
          ++delivered;
        }
      }
    });
    for (int round = 0; round < 300; ++round) {
      IVideoRender* render = view.CreateVideoRender(4, 0, 0, 0, 1, 1);
      ASSERT_TRUE(render);
      EXPECT_EQ(0, view.StartRender(4));
      render->AddDestroyNotify(&holder);
      {
        std::lock_guard<std::mutex> hold(holder.lock);
        holder.render = render;
      }
      // Bounded: the frame thread may be slow to run on a loaded machine.
      const int before = delivered.load();
      for (int spin = 0; spin < 100000 && delivered.load() == before; ++spin)
        std::this_thread::yield();
      EXPECT_EQ(0, view.DeleteVideoRender(4));
      EXPECT_FALSE(view.module()->HasIncomingRenderStream(4));
    }
    stop = true;
    frames.join();
  }
  EXPECT_GT(delivered.load(), 0);
  nyx_os::SetWindowPresenter(nullptr);
}

}  // namespace
}  // namespace rtcimp
