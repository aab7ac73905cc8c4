// Cursors built from mask and colour bitmaps, blended into frames and
// taken out again, and the monitor that reports them.

#include <string.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_desktop.h"
#include "webrtc/modules/desktop_capture/desktop_and_cursor_composer.h"
#include "webrtc/modules/desktop_capture/mouse_cursor.h"
#include "webrtc/modules/desktop_capture/mouse_cursor_monitor.h"

namespace webrtc {
namespace {

const uint32_t kWhiteMask = 0x00ffffff;  // a set bit read as 32 bits

uint32_t At(const DesktopFrame& f, int x, int y) {
  uint32_t v;
  memcpy(&v, f.GetFrameDataAtPos(DesktopVector(x, y)), 4);
  return v;
}

void Put(std::vector<uint8_t>* pixels, size_t i, uint32_t v) {
  memcpy(pixels->data() + i * 4, &v, 4);
}

// A 3x3 monochrome cursor: AND mask above XOR mask. |and_bits| and
// |xor_bits| hold one row a string, '1' for a set bit.
nyx_os::CursorBitmaps Mono(const char* const and_bits[3],
                           const char* const xor_bits[3]) {
  nyx_os::CursorBitmaps b;
  b.width = 3;
  b.height = 3;
  b.hotspot_x = 1;
  b.hotspot_y = 1;
  b.mask.resize(3 * 6 * 4);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      Put(&b.mask, y * 3 + x, and_bits[y][x] == '1' ? kWhiteMask : 0);
      Put(&b.mask, 9 + y * 3 + x, xor_bits[y][x] == '1' ? kWhiteMask : 0);
    }
  }
  return b;
}

TEST(MouseCursorTest, BuiltFromBitmaps) {
  // An I-beam stroke: transparent around (AND 1, XOR 0), inverting in the
  // middle column (AND 1, XOR 1). Inverting pixels are opaque black, and
  // the empty pixels beside them become a white outline.
  const char* and_bits[3] = {"111", "111", "111"};
  const char* ibeam[3] = {"010", "010", "010"};
  std::unique_ptr<MouseCursor> cursor(
      CreateMouseCursorFromBitmaps(Mono(and_bits, ibeam)));
  ASSERT_TRUE(cursor);
  const DesktopFrame& i = *cursor->image();
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(0xff000000u, At(i, 1, y)) << y;
    EXPECT_EQ(0xffffffffu, At(i, 0, y)) << y;
    EXPECT_EQ(0xffffffffu, At(i, 2, y)) << y;
  }
  EXPECT_EQ(1, cursor->hotspot().x());

  // AND 0 draws the XOR colour opaquely; AND 1 with XOR 0 is transparent.
  const char* and2[3] = {"011", "111", "111"};
  const char* xor2[3] = {"100", "000", "000"};
  cursor.reset(CreateMouseCursorFromBitmaps(Mono(and2, xor2)));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(0xffffffffu, At(*cursor->image(), 0, 0));
  EXPECT_EQ(0u, At(*cursor->image(), 1, 0));
  EXPECT_EQ(0u, At(*cursor->image(), 2, 2));

  // A colour cursor with alpha is used as it is, premultiplied once.
  nyx_os::CursorBitmaps arrow;
  arrow.width = 2;
  arrow.height = 1;
  arrow.has_color = true;
  arrow.mask.assign(2 * 4, 0);
  arrow.color.resize(2 * 4);
  Put(&arrow.color, 0, 0x80ff8040);  // alpha 0x80
  Put(&arrow.color, 1, 0xff102030);
  cursor.reset(CreateMouseCursorFromBitmaps(arrow));
  ASSERT_TRUE(cursor);
  // 0xff*128/255 = 128, 0x80*128/255 = 64, 0x40*128/255 = 32.
  EXPECT_EQ(0x80804020u, At(*cursor->image(), 0, 0));
  EXPECT_EQ(0xff102030u, At(*cursor->image(), 1, 0));
  arrow.premultiplied = true;
  cursor.reset(CreateMouseCursorFromBitmaps(arrow));
  EXPECT_EQ(0x80ff8040u, At(*cursor->image(), 0, 0));

  // A colour cursor without alpha takes its shape from the mask.
  Put(&arrow.color, 0, 0x00123456);
  Put(&arrow.color, 1, 0x00abcdef);
  arrow.premultiplied = false;
  Put(&arrow.mask, 1, kWhiteMask);
  cursor.reset(CreateMouseCursorFromBitmaps(arrow));
  EXPECT_EQ(0xff123456u, At(*cursor->image(), 0, 0));
  EXPECT_EQ(0xff000000u, At(*cursor->image(), 1, 0));  // inverting

  // Sizes that do not agree build nothing.
  arrow.color.resize(4);
  EXPECT_EQ(nullptr, CreateMouseCursorFromBitmaps(arrow));
  arrow.width = 0;
  EXPECT_EQ(nullptr, CreateMouseCursorFromBitmaps(arrow));
}

TEST(DesktopFrameWithCursorTest, BlendsOnEdgeAndRestores) {
  BasicDesktopFrame* frame = new BasicDesktopFrame(DesktopSize(4, 4));
  for (int i = 0; i < 16; ++i) {
    uint32_t v = 0xff0000ffu + 0x100 * i;
    memcpy(frame->data() + i * 4, &v, 4);
  }
  std::vector<uint32_t> before(16);
  memcpy(before.data(), frame->data(), 64);

  // A 3x3 cursor, hot spot (1, 1), centred on the top-left pixel: only its
  // lower right 2x2 is inside the frame.
  BasicDesktopFrame* image = new BasicDesktopFrame(DesktopSize(3, 3));
  uint32_t opaque = 0xffabcdef, half = 0x80400000, none = 0;
  for (int i = 0; i < 9; ++i)
    memcpy(image->data() + i * 4, &none, 4);
  memcpy(image->GetFrameDataAtPos(DesktopVector(1, 1)), &opaque, 4);
  memcpy(image->GetFrameDataAtPos(DesktopVector(2, 1)), &half, 4);
  MouseCursor cursor(image, DesktopVector(1, 1));
  frame->mutable_updated_region()->SetRect(DesktopRect::MakeWH(4, 4));
  {
    DesktopFrameWithCursor with(frame, cursor, DesktopVector(0, 0));
    EXPECT_EQ(0xffabcdefu, At(with, 0, 0));
    // Half alpha over 0xff0001ff: each colour byte halves, red gains 0x40.
    uint32_t under = before[1];
    uint8_t b = (under & 0xff) * 127 / 255;
    uint8_t g = ((under >> 8) & 0xff) * 127 / 255;
    uint8_t r = ((under >> 16) & 0xff) * 127 / 255 + 0x40;
    EXPECT_EQ(0xff000000u | (r << 16) | (g << 8) | b, At(with, 1, 0));
    EXPECT_EQ(before[4], At(with, 0, 1));  // transparent cursor pixel
    EXPECT_TRUE(with.updated_region().Equals(
        DesktopRegion(DesktopRect::MakeWH(4, 4))));
  }
  // Deleting the wrapper deleted the frame after restoring it; check the
  // restore on a frame we keep.
  std::unique_ptr<BasicDesktopFrame> kept(new BasicDesktopFrame(DesktopSize(4, 4)));
  memcpy(kept->data(), before.data(), 64);
  struct NoDelete : DesktopFrame {
    explicit NoDelete(DesktopFrame* f)
        : DesktopFrame(f->size(), f->stride(), f->data(), nullptr) {}
  };
  {
    DesktopFrameWithCursor with(new NoDelete(kept.get()), cursor,
                                DesktopVector(3, 3));
    EXPECT_EQ(0xffabcdefu, At(*kept, 3, 3));
  }
  EXPECT_EQ(0, memcmp(before.data(), kept->data(), 64));
}

class Recorder : public MouseCursorMonitor::Callback {
 public:
  void OnMouseCursor(MouseCursor* cursor) override {
    ++shapes;
    last.reset(cursor);
  }
  void OnMouseCursorPosition(MouseCursorMonitor::CursorState s,
                             const DesktopVector& p) override {
    state = s;
    position = p;
  }
  int shapes = 0;
  std::unique_ptr<MouseCursor> last;
  MouseCursorMonitor::CursorState state = MouseCursorMonitor::OUTSIDE;
  DesktopVector position;
};

TEST(MouseCursorMonitorTest, ShapeOnceAndPositionPerForm) {
  nyx_os::VirtualDesktop desktop;
  nyx_os::SetWindowSystem(&desktop);
  nyx_os::SetDesktopGraphics(&desktop);
  desktop.AddDisplay({-100, 0, 0, 100});
  desktop.AddDisplay({0, 0, 200, 100});
  nyx_os::VirtualWindowSystem::Window w;
  w.title = u"w";
  w.rect = {50, 20, 150, 80};
  nyx_os::WindowId window = desktop.AddWindow(w);

  const char* and_bits[3] = {"111", "111", "111"};
  const char* ibeam[3] = {"010", "010", "010"};
  desktop.SetCursor(7, Mono(and_bits, ibeam));
  desktop.SetCursorState({7, true, 60, 30});

  Recorder recorder;
  std::unique_ptr<MouseCursorMonitor> monitor(
      MouseCursorMonitor::CreateForWindow(DesktopCaptureOptions::CreateDefault(),
                                          static_cast<WindowId>(window)));
  monitor->Init(&recorder, MouseCursorMonitor::SHAPE_AND_POSITION);
  monitor->Capture();
  monitor->Capture();
  EXPECT_EQ(1, recorder.shapes);
  EXPECT_EQ(MouseCursorMonitor::INSIDE, recorder.state);
  EXPECT_EQ(10, recorder.position.x());
  EXPECT_EQ(10, recorder.position.y());
  // Over the desktop, not the window.
  desktop.SetCursorState({7, true, 10, 10});
  monitor->Capture();
  EXPECT_EQ(MouseCursorMonitor::OUTSIDE, recorder.state);

  // The whole desktop begins at x -100.
  monitor.reset(MouseCursorMonitor::CreateForScreen(
      DesktopCaptureOptions::CreateDefault(), kFullDesktopScreenId));
  monitor->Init(&recorder, MouseCursorMonitor::SHAPE_AND_POSITION);
  monitor->Capture();
  EXPECT_EQ(MouseCursorMonitor::INSIDE, recorder.state);
  EXPECT_EQ(110, recorder.position.x());
  // A hidden cursor is outside.
  desktop.SetCursorState({7, false, 10, 10});
  monitor->Capture();
  EXPECT_EQ(MouseCursorMonitor::OUTSIDE, recorder.state);
  nyx_os::SetWindowSystem(nullptr);
  nyx_os::SetDesktopGraphics(nullptr);
}

}  // namespace
}  // namespace webrtc
