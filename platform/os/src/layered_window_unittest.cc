// Top-level layered windows on the virtual presenter: creation with style
// bits and owner, per-pixel pictures, style changes, pointer tracking and
// posted commands on the owner thread.

#include "nyx_os/layered_window.h"

#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_window_presenter.h"

namespace nyx_os {
namespace {

class Recorder : public WindowHandler {
 public:
  bool OnMessage(WindowId, uint32_t message, uint64_t wparam,
                 int64_t lparam) override {
    seen.push_back({message, wparam, lparam});
    return true;
  }
  void OnFinalMessage(WindowId) override { ++finals; }

  struct Seen {
    uint32_t message;
    uint64_t wparam;
    int64_t lparam;
  };
  std::vector<uint32_t> messages() const {
    std::vector<uint32_t> out;
    for (const Seen& s : seen)
      out.push_back(s.message);
    return out;
  }
  std::vector<Seen> seen;
  int finals = 0;
};

// Runs what was posted to this thread's windows.
void Drain() {
  PostQuitWindowMessage(0);
  WindowMessage m;
  while (GetWindowMessage(&m))
    DispatchWindowMessage(m);
}

class LayeredWindowTest : public ::testing::Test {
 protected:
  LayeredWindowTest() : screen_(1920, 1080) { SetWindowPresenter(&screen_); }
  ~LayeredWindowTest() override { SetWindowPresenter(nullptr); }

  VirtualWindowPresenter screen_;
  Recorder handler_;
};

TEST_F(LayeredWindowTest, IsMadeHiddenWithItsStyleTitleAndOwner) {
  const WindowId owner = screen_.AddWindow(640, 480);
  const WindowId w = CreateTopLevelWindow(
      owner, Rect{100, 50, 400, 250}, "Overlay", kExLayered | kExTopmost,
      &handler_);
  ASSERT_NE(0u, w);
  EXPECT_FALSE(screen_.IsShown(w));
  EXPECT_EQ(kExLayered | kExTopmost, GetWindowExStyle(w));
  EXPECT_EQ("Overlay", screen_.TitleOf(w));
  EXPECT_EQ(owner, screen_.OwnerOf(w));
  Rect r;
  ASSERT_TRUE(GetWindowScreenRect(w, &r));
  EXPECT_EQ(100, r.left);
  EXPECT_EQ(250, r.bottom);
  ASSERT_TRUE(GetClientRect(w, &r));
  EXPECT_EQ(300, r.right);
  EXPECT_EQ(200, r.bottom);

  EXPECT_TRUE(ShowWindow(w));
  EXPECT_TRUE(screen_.IsShown(w));
  EXPECT_TRUE(HideWindow(w));
  EXPECT_FALSE(screen_.IsShown(w));

  EXPECT_TRUE(SetWindowExStyle(w, kExLayered | kExTransparent));
  EXPECT_EQ(kExLayered | kExTransparent, GetWindowExStyle(w));
  EXPECT_TRUE(MoveWindow(w, Rect{0, 0, 10, 10}));
  ASSERT_TRUE(GetWindowScreenRect(w, &r));
  EXPECT_EQ(10, r.right);

  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_EQ(1, handler_.finals);
  EXPECT_EQ(0u, GetWindowExStyle(w));
  EXPECT_TRUE(screen_.TopLevelWindows().empty());
}

TEST_F(LayeredWindowTest, RefusesBadArguments) {
  EXPECT_EQ(0u, CreateTopLevelWindow(0, Rect{0, 0, 10, 10}, "x", 0, nullptr));
  EXPECT_EQ(0u,
            CreateTopLevelWindow(0, Rect{10, 0, 0, 10}, "x", 0, &handler_));
  const WindowId child = screen_.AddWindow(10, 10);
  EXPECT_FALSE(SetWindowExStyle(child, kExLayered));
  const uint8_t pixel[4] = {1, 2, 3, 4};
  EXPECT_FALSE(UpdateLayeredWindow(child, Rect{0, 0, 1, 1}, pixel, 4));
}

TEST_F(LayeredWindowTest, PictureReplacesTheContentAndMovesTheWindow) {
  const WindowId w = CreateTopLevelWindow(0, Rect{0, 0, 4, 4}, "Overlay",
                                          kExLayered, &handler_);
  std::vector<uint32_t> picture(3 * 2, 0x80402010u);
  picture[5] = 0;
  ASSERT_TRUE(UpdateLayeredWindow(w, Rect{20, 30, 23, 32},
                                  reinterpret_cast<uint8_t*>(picture.data()),
                                  3 * 4));
  EXPECT_EQ(0x80402010u, screen_.GetPixel(w, 0, 0));
  EXPECT_EQ(0u, screen_.GetPixel(w, 2, 1));
  EXPECT_EQ(1, screen_.LayeredUpdateCount(w));
  Rect r;
  ASSERT_TRUE(GetWindowScreenRect(w, &r));
  EXPECT_EQ(20, r.left);
  EXPECT_EQ(32, r.bottom);
  // A stride shorter than a row is refused.
  EXPECT_FALSE(UpdateLayeredWindow(w, Rect{0, 0, 3, 2},
                                   reinterpret_cast<uint8_t*>(picture.data()),
                                   8));

  const WindowId input = CreateTopLevelWindow(
      0, Rect{0, 0, 3, 2}, "Input", kExLayered | kExInputOnly, &handler_);
  EXPECT_FALSE(UpdateLayeredWindow(input, Rect{0, 0, 3, 2},
                                   reinterpret_cast<uint8_t*>(picture.data()),
                                   12));
  DestroyWindow(w);
  DestroyWindow(input);
}

TEST_F(LayeredWindowTest, APartOfThePictureChangesOnlyThatPart) {
  const WindowId w = CreateTopLevelWindow(0, Rect{0, 0, 4, 3}, "Overlay",
                                          kExLayered, &handler_);
  const Rect place{10, 10, 14, 13};
  std::vector<uint32_t> first(4 * 3, 0x11111111u);
  ASSERT_TRUE(UpdateLayeredWindow(
      w, place, reinterpret_cast<uint8_t*>(first.data()), 4 * 4));
  const struct {
    const char* what;
    Rect place;
    Rect dirty;
    Rect shown;  // what the presenter took, in window pixels
    int updates;
  } cases[] = {
      // Only the part is taken: pixels outside keep the picture before.
      {"inside", place, Rect{1, 1, 3, 2}, Rect{1, 1, 3, 2}, 1},
      // Clipped to the picture.
      {"over the edge", place, Rect{-5, 2, 9, 9}, Rect{0, 2, 4, 3}, 1},
      // Nothing of it lies in the picture: nothing to send.
      {"outside", place, Rect{5, 0, 8, 3}, Rect{}, 0},
      // A window elsewhere takes the whole picture.
      {"moved", Rect{12, 10, 16, 13}, Rect{1, 1, 2, 2}, Rect{0, 0, 4, 3}, 1},
  };
  uint32_t colour = 0x22222222u;
  for (const auto& c : cases) {
    std::vector<uint32_t> before(4 * 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x)
        before[y * 4 + x] = screen_.GetPixel(w, x, y);
    const Rect last = screen_.LastLayeredUpdate(w);
    const int updates = screen_.LayeredUpdateCount(w);
    std::vector<uint32_t> next(4 * 3, colour);
    ASSERT_TRUE(UpdateLayeredWindowPart(
        w, c.place, reinterpret_cast<uint8_t*>(next.data()), 4 * 4, c.dirty))
        << c.what;
    EXPECT_EQ(updates + c.updates, screen_.LayeredUpdateCount(w)) << c.what;
    const Rect shown = c.updates ? c.shown : last;
    const Rect now = screen_.LastLayeredUpdate(w);
    EXPECT_TRUE(now.left == shown.left && now.top == shown.top &&
                now.right == shown.right && now.bottom == shown.bottom)
        << c.what;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const bool changed = c.updates && x >= c.shown.left &&
                             x < c.shown.right && y >= c.shown.top &&
                             y < c.shown.bottom;
        EXPECT_EQ(changed ? colour : before[y * 4 + x],
                  screen_.GetPixel(w, x, y))
            << c.what << " at " << x << "," << y;
      }
    colour += 0x11111111u;
  }
  DestroyWindow(w);
}

TEST_F(LayeredWindowTest, PointerHoverLeaveAndPostedCommandsReachTheOwner) {
  const WindowId w = CreateTopLevelWindow(0, Rect{200, 100, 716, 164},
                                          "Tools", kExLayered, &handler_);
  screen_.InjectMotion(w, 30, 20);
  int x = 0, y = 0;
  ASSERT_TRUE(GetCursorPos(&x, &y));
  EXPECT_EQ(230, x);
  EXPECT_EQ(120, y);
  ASSERT_TRUE(TrackMouseEvent(w, 300));
  screen_.AdvanceTime(299);
  Drain();
  EXPECT_EQ(std::vector<uint32_t>{kMsgMouseMove}, handler_.messages());
  screen_.AdvanceTime(1);
  screen_.InjectLeave(w);
  ASSERT_TRUE(PostWindowMessage(w, 0x0111, 0x04640007, 0));
  Drain();
  EXPECT_EQ((std::vector<uint32_t>{kMsgMouseMove, kMsgMouseHover,
                                   kMsgMouseLeave, 0x0111}),
            handler_.messages());
  EXPECT_EQ(0x04640007u, handler_.seen.back().wparam);
  DestroyWindow(w);
}

TEST_F(LayeredWindowTest, NewShownAndRaisedWindowsGoToTheTop) {
  const WindowId a =
      CreateTopLevelWindow(0, Rect{0, 0, 10, 10}, "a", kExLayered, &handler_);
  const WindowId b =
      CreateTopLevelWindow(0, Rect{0, 0, 10, 10}, "b", kExLayered, &handler_);
  EXPECT_EQ((std::vector<WindowId>{a, b}), screen_.StackingOrder());
  EXPECT_TRUE(RaiseWindow(a));
  EXPECT_EQ((std::vector<WindowId>{b, a}), screen_.StackingOrder());
  EXPECT_TRUE(ShowWindow(b));
  EXPECT_EQ((std::vector<WindowId>{a, b}), screen_.StackingOrder());
  // A window it owns stays above its owner, and above that one its own.
  const WindowId owned =
      CreateTopLevelWindow(a, Rect{0, 0, 5, 5}, "owned", kExLayered, &handler_);
  const WindowId owned_owned = CreateTopLevelWindow(
      owned, Rect{0, 0, 5, 5}, "owned owned", kExLayered, &handler_);
  EXPECT_TRUE(RaiseWindow(a));
  EXPECT_EQ((std::vector<WindowId>{b, a, owned, owned_owned}),
            screen_.StackingOrder());
  EXPECT_TRUE(ShowWindow(b));
  EXPECT_TRUE(ShowWindow(a));
  EXPECT_EQ((std::vector<WindowId>{b, a, owned, owned_owned}),
            screen_.StackingOrder());
  DestroyWindow(owned_owned);
  DestroyWindow(owned);
  // Not one of our top-level windows.
  EXPECT_FALSE(RaiseWindow(screen_.AddWindow(10, 10)));
  EXPECT_FALSE(RaiseWindow(0));
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(LayeredWindowTest, CursorTitleAndIconAreKeptPerWindow) {
  const WindowId w =
      CreateTopLevelWindow(0, Rect{0, 0, 10, 10}, "Whiteboard", kExLayered,
                           &handler_);
  EXPECT_EQ(PointerShape::kArrow, screen_.CursorOf(w));
  EXPECT_TRUE(SetWindowCursor(w, PointerShape::kSizeAll));
  EXPECT_EQ(PointerShape::kSizeAll, screen_.CursorOf(w));
  EXPECT_TRUE(SetWindowCursor(w, PointerShape::kArrow));
  EXPECT_EQ(PointerShape::kArrow, screen_.CursorOf(w));
  const WindowId foreign = screen_.AddWindow(640, 480);
  EXPECT_FALSE(SetWindowCursor(foreign, PointerShape::kSizeAll));

  // A title goes to any window, ours or the application's; bytes that are
  // no UTF-8 show as U+FFFD.
  EXPECT_TRUE(SetWindowTitle(w, "Board \xe4\xbc\x9a"));
  EXPECT_EQ("Board \xe4\xbc\x9a", screen_.TitleOf(w));
  EXPECT_TRUE(SetWindowTitle(foreign, "a\x80"));
  EXPECT_EQ("a\xef\xbf\xbd", screen_.TitleOf(foreign));
  EXPECT_FALSE(SetWindowTitle(0, "x"));

  const uint32_t icon[2] = {0xFF112233u, 0x80FFFFFFu};
  EXPECT_TRUE(SetWindowIcon(w, icon, 2, 1));
  int width = 0, height = 0;
  EXPECT_EQ((std::vector<uint32_t>{0xFF112233u, 0x80FFFFFFu}),
            screen_.IconOf(w, &width, &height));
  EXPECT_EQ(2, width);
  EXPECT_EQ(1, height);
  std::vector<uint32_t> big(static_cast<size_t>(kMaxIconSide + 1), 0);
  const struct {
    const uint32_t* pixels;
    int width;
    int height;
  } refused[] = {{nullptr, 1, 1},
                 {icon, 0, 1},
                 {icon, 2, -1},
                 {big.data(), kMaxIconSide + 1, 1}};
  for (const auto& r : refused)
    EXPECT_FALSE(SetWindowIcon(w, r.pixels, r.width, r.height)) << r.width;
  EXPECT_EQ(2u, screen_.IconOf(w, &width, &height).size());
  DestroyWindow(w);
}

TEST(ProgramIconFileTest, IsASettingOverTheFileBesideTheProgram) {
  // No picture lies beside the test program.
  EXPECT_EQ("", ProgramIconFile());
  SetProgramIconFile("/opt/corvala/corvala.png");
  EXPECT_EQ("/opt/corvala/corvala.png", ProgramIconFile());
  SetProgramIconFile("");
  EXPECT_EQ("", ProgramIconFile());
}

}  // namespace
}  // namespace nyx_os
