#include "webrtc/modules/desktop_capture/desktop_frame.h"

#include <string.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/desktop_capture/cropped_desktop_frame.h"
#include "webrtc/modules/desktop_capture/desktop_frame_win.h"
#include "webrtc/modules/desktop_capture/screen_capture_frame_queue.h"
#include "webrtc/modules/desktop_capture/screen_capturer_helper.h"
#include "webrtc/modules/desktop_capture/shared_desktop_frame.h"

namespace webrtc {
namespace {

// Counts deletions of the frames it watches.
class CountingFrame : public BasicDesktopFrame {
 public:
  CountingFrame(DesktopSize size, int* deleted)
      : BasicDesktopFrame(size), deleted_(deleted) {}
  ~CountingFrame() override { ++*deleted_; }

 private:
  int* deleted_;
};

class HeapSharedMemory : public SharedMemory {
 public:
  HeapSharedMemory(size_t size, int* deleted)
      : SharedMemory(new uint8_t[size], size, kInvalidHandle, 7),
        deleted_(deleted) {}
  ~HeapSharedMemory() override {
    delete[] static_cast<uint8_t*>(data_);
    ++*deleted_;
  }

 private:
  int* deleted_;
};

uint32_t PixelAt(const DesktopFrame& frame, int x, int y) {
  uint32_t v;
  memcpy(&v, frame.GetFrameDataAtPos(DesktopVector(x, y)), 4);
  return v;
}

void SetPixel(DesktopFrame* frame, int x, int y, uint32_t v) {
  memcpy(frame->GetFrameDataAtPos(DesktopVector(x, y)), &v, 4);
}

TEST(DesktopFrameTest, BasicLayoutAndCopies) {
  BasicDesktopFrame frame(DesktopSize(10, 6));
  EXPECT_EQ(40, frame.stride());
  EXPECT_EQ(frame.data() + 2 * 40 + 3 * 4,
            frame.GetFrameDataAtPos(DesktopVector(3, 2)));

  BasicDesktopFrame source(DesktopSize(4, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      SetPixel(&source, x, y, 100 * y + x);
  memset(frame.data(), 0, 40 * 6);
  // A 2x2 piece from (1, 1) of the source to (5, 3) of the frame.
  frame.CopyPixelsFrom(source, DesktopVector(1, 1),
                       DesktopRect::MakeXYWH(5, 3, 2, 2));
  EXPECT_EQ(101u, PixelAt(frame, 5, 3));
  EXPECT_EQ(102u, PixelAt(frame, 6, 3));
  EXPECT_EQ(201u, PixelAt(frame, 5, 4));
  EXPECT_EQ(0u, PixelAt(frame, 7, 3));
  EXPECT_EQ(0u, PixelAt(frame, 5, 5));

  *source.mutable_updated_region() = DesktopRegion(DesktopRect::MakeWH(2, 2));
  source.set_dpi(DesktopVector(96, 96));
  source.set_capture_time_ms(12);
  std::unique_ptr<DesktopFrame> copy(BasicDesktopFrame::CopyOf(source));
  EXPECT_EQ(203u, PixelAt(*copy, 3, 2));
  EXPECT_EQ(96, copy->dpi().x());
  EXPECT_EQ(12, copy->capture_time_ms());
  EXPECT_TRUE(copy->updated_region().Equals(source.updated_region()));
}

TEST(DesktopFrameTest, SharedFramesKeepPixelsUntilLastSharer) {
  int deleted = 0;
  SharedDesktopFrame* first =
      SharedDesktopFrame::Wrap(new CountingFrame(DesktopSize(8, 8), &deleted));
  first->set_dpi(DesktopVector(120, 96));
  first->set_capture_time_ms(5);
  first->mutable_updated_region()->SetRect(DesktopRect::MakeWH(3, 3));
  EXPECT_FALSE(first->IsShared());

  SharedDesktopFrame* second = first->Share();
  EXPECT_TRUE(first->IsShared());
  EXPECT_EQ(first->data(), second->data());
  EXPECT_EQ(120, second->dpi().x());
  EXPECT_EQ(5, second->capture_time_ms());
  EXPECT_TRUE(second->updated_region().Equals(first->updated_region()));
  // The region is a copy, not shared.
  second->mutable_updated_region()->Clear();
  EXPECT_FALSE(first->updated_region().is_empty());

  delete first;
  EXPECT_EQ(0, deleted);
  SetPixel(second, 7, 7, 42);  // still alive
  delete second;
  EXPECT_EQ(1, deleted);
}

TEST(DesktopFrameTest, CroppedFrameViewsItsSource) {
  int deleted = 0;
  DesktopFrame* source = new CountingFrame(DesktopSize(20, 10), &deleted);
  SetPixel(source, 5, 3, 77);
  std::unique_ptr<DesktopFrame> cropped(
      CreateCroppedDesktopFrame(source, DesktopRect::MakeLTRB(5, 3, 15, 10)));
  ASSERT_TRUE(cropped);
  EXPECT_EQ(10, cropped->size().width());
  EXPECT_EQ(7, cropped->size().height());
  EXPECT_EQ(80, cropped->stride());  // the source's
  EXPECT_EQ(77u, PixelAt(*cropped, 0, 0));
  cropped.reset();
  EXPECT_EQ(1, deleted);

  // Outside the bounds: null, and the frame is gone.
  deleted = 0;
  EXPECT_EQ(nullptr,
            CreateCroppedDesktopFrame(new CountingFrame(DesktopSize(20, 10), &deleted),
                                      DesktopRect::MakeLTRB(15, 0, 21, 5)));
  EXPECT_EQ(1, deleted);
}

TEST(DesktopFrameTest, WindowFrameOverSharedMemory) {
  int deleted = 0;
  std::unique_ptr<DesktopFrameWin> frame(DesktopFrameWin::Create(
      DesktopSize(16, 4), new HeapSharedMemory(16 * 4 * 4, &deleted), nullptr));
  ASSERT_TRUE(frame);
  EXPECT_EQ(64, frame->stride());
  EXPECT_EQ(frame->shared_memory()->data(), frame->data());
  frame.reset();
  EXPECT_EQ(1, deleted);

  // Too little memory, and an empty size, fail and delete the memory.
  EXPECT_EQ(nullptr,
            DesktopFrameWin::Create(DesktopSize(16, 4),
                                    new HeapSharedMemory(100, &deleted), nullptr));
  EXPECT_EQ(2, deleted);
  EXPECT_EQ(nullptr, DesktopFrameWin::Create(DesktopSize(0, 4), nullptr, nullptr));
  EXPECT_EQ(nullptr,
            DesktopFrameWin::Create(DesktopSize(1 << 20, 1 << 20), nullptr, nullptr));

  std::unique_ptr<DesktopFrameWin> own(
      DesktopFrameWin::Create(DesktopSize(3, 3), nullptr, nullptr));
  ASSERT_TRUE(own);
  EXPECT_EQ(nullptr, own->shared_memory());
  EXPECT_EQ(12, own->stride());
}

TEST(ScreenCaptureFrameQueueTest, TwoSlotsRotate) {
  int deleted = 0;
  ScreenCaptureFrameQueue queue;
  EXPECT_EQ(nullptr, queue.current_frame());
  queue.ReplaceCurrentFrame(new CountingFrame(DesktopSize(2, 2), &deleted));
  SharedDesktopFrame* a = queue.current_frame();
  queue.MoveToNextFrame();
  EXPECT_EQ(a, queue.previous_frame());
  EXPECT_EQ(nullptr, queue.current_frame());
  queue.ReplaceCurrentFrame(new CountingFrame(DesktopSize(2, 2), &deleted));
  queue.MoveToNextFrame();
  // Back at the first slot: replacing deletes its old frame.
  EXPECT_EQ(a, queue.current_frame());
  queue.ReplaceCurrentFrame(new CountingFrame(DesktopSize(2, 2), &deleted));
  EXPECT_EQ(1, deleted);
  queue.Reset();
  EXPECT_EQ(3, deleted);
  EXPECT_EQ(nullptr, queue.current_frame());
  EXPECT_EQ(nullptr, queue.previous_frame());
}

TEST(ScreenCapturerHelperTest, CollectsAndHandsOverRegion) {
  ScreenCapturerHelper helper;
  helper.InvalidateRegion(DesktopRegion(DesktopRect::MakeLTRB(0, 0, 5, 5)));
  helper.InvalidateRegion(DesktopRegion(DesktopRect::MakeLTRB(5, 0, 10, 5)));
  DesktopRegion out(DesktopRect::MakeLTRB(50, 50, 60, 60));
  helper.TakeInvalidRegion(&out);
  EXPECT_TRUE(out.Equals(DesktopRegion(DesktopRect::MakeLTRB(0, 0, 10, 5))));
  helper.TakeInvalidRegion(&out);
  EXPECT_TRUE(out.is_empty());

  helper.InvalidateScreen(DesktopSize(30, 20));
  helper.TakeInvalidRegion(&out);
  EXPECT_TRUE(out.Equals(DesktopRegion(DesktopRect::MakeWH(30, 20))));

  helper.InvalidateScreen(DesktopSize(30, 20));
  helper.ClearInvalidRegion();
  helper.TakeInvalidRegion(&out);
  EXPECT_TRUE(out.is_empty());
  helper.set_size_most_recent(DesktopSize(7, 8));
  EXPECT_EQ(7, helper.size_most_recent().width());
}

}  // namespace
}  // namespace webrtc
