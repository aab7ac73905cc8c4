// Child windows on the virtual presenter: the per-thread queue (send,
// post, paint folding, quit, windows going away under waiting senders),
// the input values peers expect, hover and leave, and letterboxed paints.

#include "nyx_os/window_messages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/window_thread.h"
#include "nyx_os/virtual_window_presenter.h"
#include "window_input.h"
#include "window_registry.h"

// Last: Xlib's macros (None, Bool) clash with names in other headers.
#include <X11/X.h>
#include <X11/keysym.h>

namespace nyx_os {
namespace {

constexpr uint32_t kRunOnThread = kMsgUser + 50;
constexpr uint32_t kBlock = kMsgUser + 51;
constexpr uint32_t kMarker = kMsgUser + 52;

struct Seen {
  uint32_t message;
  uint64_t wparam;
  int64_t lparam;
  int ctrl;
  int shift;
  bool operator==(const Seen& o) const {
    return message == o.message && wparam == o.wparam && lparam == o.lparam &&
           ctrl == o.ctrl && shift == o.shift;
  }
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{0x" << std::hex << s.message << std::dec << ", " << s.wparam
            << ", " << s.lparam << ", ctrl " << s.ctrl << ", shift " << s.shift
            << "}";
}

// A child window on a thread of its own that records what reaches it.
class WindowThread : public WindowHandler {
 public:
  explicit WindowThread(WindowId parent, Rect rect = Rect{0, 0, 320, 240}) {
    loop_ = std::make_unique<test_tools::WindowLoop>([this, parent, rect] {
      owner_ = std::this_thread::get_id();
      return CreateChildWindow(parent, rect, "test", this);
    });
    window_ = loop_->window();
  }

  WindowId window() const { return window_; }

  // Runs |f| on the window thread and waits for it.
  bool RunOnThread(std::function<void()> f) {
    task_ = std::move(f);
    return SendWindowMessage(window_, kRunOnThread, 0, 0);
  }

  // Waits until everything posted before has been handled (sent messages
  // overtake posted ones, so a send proves nothing about posts).
  void Flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    markers_ = 0;
    lock.unlock();
    PostWindowMessage(window_, kMarker, 0, 0);
    lock.lock();
    changed_.wait_for(lock, std::chrono::seconds(5), [&] { return markers_ > 0; });
  }

  std::vector<Seen> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Seen> out;
    out.swap(seen_);
    return out;
  }
  // Waits until |count| messages were recorded (the thread drains its
  // posts in a moment).
  std::vector<Seen> TakeWhenAtLeast(size_t count) {
    return TakeWhen([count](const std::vector<Seen>& seen) {
      return seen.size() >= count;
    });
  }
  // Waits until |done| holds of the messages recorded.
  std::vector<Seen> TakeWhen(
      const std::function<bool(const std::vector<Seen>&)>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5),
                      [&] { return done(seen_); });
    std::vector<Seen> out;
    out.swap(seen_);
    return out;
  }

  std::atomic<int> finals{0};
  std::atomic<bool> handled_on_owner{true};
  std::function<void()> on_block;

 private:
  bool OnMessage(WindowId, uint32_t message, uint64_t wparam,
                 int64_t lparam) override {
    if (std::this_thread::get_id() != owner_)
      handled_on_owner = false;
    if (message == kRunOnThread) {
      task_();
      return true;
    }
    if (message == kBlock) {
      on_block();
      return true;
    }
    if (message == kMsgClose)
      return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (message == kMarker) {
      ++markers_;
      changed_.notify_all();
      return true;
    }
    seen_.push_back({message, wparam, lparam, GetKeyState(kVkControl),
                     GetKeyState(kVkShift)});
    changed_.notify_all();
    return true;
  }
  void OnFinalMessage(WindowId) override {
    ++finals;
    PostQuitWindowMessage(0);
  }

  std::thread::id owner_;
  WindowId window_ = 0;
  std::function<void()> task_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
  int markers_ = 0;
  // Last: its end closes the window while the members above still live.
  std::unique_ptr<test_tools::WindowLoop> loop_;
};

class WindowMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = screen_.AddWindow(1280, 720);
    SetWindowPresenter(&screen_);
  }
  void TearDown() override { SetWindowPresenter(nullptr); }

  VirtualWindowPresenter screen_{1920, 1080};
  WindowId parent_ = 0;
};

TEST_F(WindowMessagesTest, SendRunsOnTheOwnerThreadAndWaitsForIt) {
  WindowThread w(parent_);
  ASSERT_NE(0u, w.window());
  EXPECT_EQ(parent_, screen_.ParentOf(w.window()));
  int value = 0;
  EXPECT_TRUE(w.RunOnThread([&] { value = 7; }));
  EXPECT_EQ(7, value);  // written before the send returned
  EXPECT_TRUE(SendWindowMessage(w.window(), kMsgUser, 3, 4));
  EXPECT_EQ(std::vector<Seen>({{kMsgUser, 3, 4, 0, 0}}), w.Take());
  EXPECT_TRUE(w.handled_on_owner);
}

TEST_F(WindowMessagesTest, NoChildOfAMissingParent) {
  struct Nothing : WindowHandler {
    bool OnMessage(WindowId, uint32_t, uint64_t, int64_t) override {
      return false;
    }
  } handler;
  EXPECT_EQ(0u, CreateChildWindow(0x7777, Rect{0, 0, 10, 10}, "x", &handler));
}

TEST_F(WindowMessagesTest, PostsComeInOrderThenOneFoldedPaint) {
  WindowThread w(parent_);
  std::vector<Seen> seen;
  w.RunOnThread([&] {
    // Queued while the thread is busy here, taken when it loops again.
    InvalidateWindow(w.window());
    PostWindowMessage(w.window(), kMsgUser + 1, 1, 0);
    InvalidateWindow(w.window());
    PostWindowMessage(w.window(), kMsgUser + 1, 2, 0);
  });
  seen = w.TakeWhenAtLeast(3);
  EXPECT_EQ(std::vector<Seen>({{kMsgUser + 1, 1, 0, 0, 0},
                               {kMsgUser + 1, 2, 0, 0, 0},
                               {kMsgPaint, 0, 0, 0, 0}}),
            seen);
}

TEST_F(WindowMessagesTest, PostsToTheApplicationsWindowGoThroughThePresenter) {
  EXPECT_TRUE(PostWindowMessage(parent_, kMsgLButtonDown, kMkLButton,
                                MakePointParam(3, 4)));
  std::vector<WindowMessage> got = screen_.TakeForeignMessages(parent_);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(kMsgLButtonDown, got[0].message);
  EXPECT_EQ(MakePointParam(3, 4), got[0].lparam);
  EXPECT_FALSE(PostWindowMessage(0x7777, kMsgLButtonDown, 0, 0));
}

TEST_F(WindowMessagesTest, CloseDestroysTheWindowAndEndsTheLoop) {
  auto w = std::make_unique<WindowThread>(parent_);
  const WindowId id = w->window();
  EXPECT_TRUE(SendWindowMessage(id, kMsgClose, 0, 0));
  EXPECT_FALSE(IsChildWindow(id));
  EXPECT_EQ(0, screen_.ParentOf(id));
  EXPECT_EQ(1, w->finals.load());
  // Gone: sends and posts answer false at once.
  EXPECT_FALSE(SendWindowMessage(id, kMsgUser, 0, 0));
  EXPECT_FALSE(PostWindowMessage(id, kMsgUser, 0, 0));
  w.reset();  // joins the thread, whose loop has ended
}

TEST_F(WindowMessagesTest, ASenderWaitingOnAWindowThatGoesIsReleased) {
  WindowThread w(parent_);
  std::promise<void> blocked;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  w.on_block = [&] {
    blocked.set_value();
    released.wait();
    // The window goes while a second sender still waits in its queue.
    DestroyWindow(w.window());
  };
  std::thread first([&] { SendWindowMessage(w.window(), kBlock, 0, 0); });
  blocked.get_future().wait();
  std::promise<bool> second_result;
  std::thread second([&] {
    second_result.set_value(SendWindowMessage(w.window(), kMsgUser, 0, 0));
  });
  while (internal::PendingSends(w.window()) == 0)
    std::this_thread::yield();
  release.set_value();
  EXPECT_FALSE(second_result.get_future().get());
  first.join();
  second.join();
  EXPECT_TRUE(w.Take().empty());
}

TEST_F(WindowMessagesTest, WindowsOfAThreadThatEndsAreGone) {
  struct Nothing : WindowHandler {
    bool OnMessage(WindowId, uint32_t, uint64_t, int64_t) override {
      return false;
    }
  } handler;
  WindowId id = 0;
  std::thread t([&] { id = CreateChildWindow(parent_, Rect{0, 0, 8, 8}, "t", &handler); });
  t.join();
  ASSERT_NE(0u, id);
  EXPECT_FALSE(IsChildWindow(id));
  EXPECT_FALSE(SendWindowMessage(id, kMsgUser, 0, 0));
  EXPECT_EQ(0, screen_.ParentOf(id));
}

TEST_F(WindowMessagesTest, MoveSendsSizeOnlyWhenTheSizeChanges) {
  WindowThread w(parent_);
  w.RunOnThread([&] {
    EXPECT_TRUE(MoveWindow(w.window(), Rect{10, 20, 330, 260}));  // same size
    EXPECT_TRUE(MoveWindow(w.window(), Rect{0, 0, 640, 360}));
    EXPECT_TRUE(ShowWindow(w.window()));
  });
  EXPECT_EQ(std::vector<Seen>({{kMsgSize, 0, MakePointParam(640, 360), 0, 0}}),
            w.Take());
  Rect r;
  EXPECT_TRUE(screen_.ChildRect(w.window(), &r));
  EXPECT_EQ(640, r.width());
  EXPECT_TRUE(screen_.IsShown(w.window()));
  // Not from another thread: windows move on their own thread.
  EXPECT_FALSE(MoveWindow(w.window(), Rect{0, 0, 1, 1}));
}

// Keys as a peer replays them: virtual keys on down and up, the typed
// character on its own, and the modifier state as it is after the event.
TEST_F(WindowMessagesTest, KeysArriveAsVirtualKeysCharactersAndModifiers) {
  struct Case {
    const char* what;
    std::vector<std::tuple<uint32_t, bool, uint32_t>> keys;  // sym, press, state
    std::vector<Seen> expected;
  };
  const int64_t down = 1, up = 1 | 0xC0000000LL;
  const Case kCases[] = {
      {"Ctrl+C",
       {{XK_Control_L, true, 0},
        {XK_c, true, ControlMask},
        {XK_c, false, ControlMask},
        {XK_Control_L, false, ControlMask}},
       {{kMsgKeyDown, 17, down, 0x8000, 0},
        {kMsgKeyDown, 67, down, 0x8000, 0},
        {kMsgChar, 3, down, 0x8000, 0},
        {kMsgKeyUp, 67, up, 0x8000, 0},
        {kMsgKeyUp, 17, up, 0, 0}}},
      {"a alone",
       {{XK_a, true, 0}, {XK_a, false, 0}},
       {{kMsgKeyDown, 65, down, 0, 0},
        {kMsgChar, 97, down, 0, 0},
        {kMsgKeyUp, 65, up, 0, 0}}},
      {"Shift+a types A",
       {{XK_Shift_L, true, 0}, {XK_a, true, ShiftMask}},
       {{kMsgKeyDown, 16, down, 0, 0x8000},
        {kMsgKeyDown, 65, down, 0, 0x8000},
        {kMsgChar, 65, down, 0, 0x8000}}},
      {"left arrow",
       {{XK_Left, true, 0}, {XK_Left, false, 0}},
       {{kMsgKeyDown, 37, down, 0, 0}, {kMsgKeyUp, 37, up, 0, 0}}},
      {"Shift released",
       {{XK_Shift_R, false, ShiftMask}},
       {{kMsgKeyUp, 16, up, 0, 0}}},
      {"Return",
       {{XK_Return, true, 0}},
       {{kMsgKeyDown, 13, down, 0, 0}, {kMsgChar, 13, down, 0, 0}}},
  };
  WindowThread w(parent_);
  for (const Case& c : kCases) {
    for (const auto& [sym, press, state] : c.keys)
      screen_.InjectKey(w.window(), sym, press, state);
    EXPECT_EQ(c.expected, w.TakeWhenAtLeast(c.expected.size())) << c.what;
  }
}

TEST(WindowInputTest, VirtualKeysOfKeysyms) {
  const std::pair<uint32_t, int> kKeys[] = {
      {XK_a, 'A'},         {XK_Z, 'Z'},       {XK_0, '0'},
      {XK_9, '9'},         {XK_F1, 0x70},     {XK_F12, 0x7B},
      {XK_KP_0, 0x60},     {XK_Left, 37},     {XK_Up, 38},
      {XK_Right, 39},      {XK_Down, 40},     {XK_Delete, 46},
      {XK_BackSpace, 8},   {XK_Tab, 9},       {XK_Escape, 27},
      {XK_space, 32},      {XK_Control_R, 17}, {XK_Alt_L, 18},
      {XK_Shift_L, 16},    {XK_minus, 0xBD},  {XK_Prior, 33},
      {XK_Home, 36},       {XK_Insert, 45},   {XK_Caps_Lock, 20},
      {XK_dead_acute, 0},
  };
  for (const auto& [sym, vk] : kKeys)
    EXPECT_EQ(vk, internal::VirtualKeyFromKeysym(sym)) << std::hex << sym;
}

TEST_F(WindowMessagesTest, ButtonsAndMotionCarryClientPositionAndButtons) {
  WindowThread w(parent_);
  const WindowId id = w.window();
  screen_.InjectMotion(id, 5, 6);
  screen_.InjectButton(id, 1, true, 10, 20);
  screen_.InjectButton(id, 1, false, 10, 20, Button1Mask);
  screen_.InjectButton(id, 3, true, 30, 40, ControlMask);
  screen_.InjectButton(id, 3, false, 30, 40, Button3Mask);
  EXPECT_EQ(std::vector<Seen>(
                {{kMsgMouseMove, 0, MakePointParam(5, 6), 0, 0},
                 {kMsgLButtonDown, kMkLButton, MakePointParam(10, 20), 0, 0},
                 {kMsgLButtonUp, 0, MakePointParam(10, 20), 0, 0},
                 {kMsgRButtonDown, kMkRButton | kMkControl,
                  MakePointParam(30, 40), 0x8000, 0},
                 {kMsgRButtonUp, 0, MakePointParam(30, 40), 0, 0}}),
            w.TakeWhenAtLeast(5));
}

TEST_F(WindowMessagesTest, HoverAfterTheRestTimeAndLeaveOnce) {
  WindowThread w(parent_);
  const WindowId id = w.window();
  // Asked while the pointer is elsewhere: the leave comes at once.
  w.RunOnThread([&] { TrackMouseEvent(id, 10); });
  EXPECT_EQ(kMsgMouseLeave, w.TakeWhenAtLeast(1).at(0).message);

  screen_.InjectMotion(id, 1, 1);
  EXPECT_EQ(kMsgMouseMove, w.TakeWhenAtLeast(1).at(0).message);
  w.RunOnThread([&] { TrackMouseEvent(id, 10); });
  screen_.AdvanceTime(9);
  w.Flush();
  EXPECT_TRUE(w.Take().empty());
  screen_.AdvanceTime(1);
  EXPECT_EQ(kMsgMouseHover, w.TakeWhenAtLeast(1).at(0).message);
  screen_.AdvanceTime(100);  // hover tracking ended with the notice
  screen_.InjectLeave(id);
  screen_.InjectLeave(id);  // leave tracking ended with the first
  w.Flush();
  EXPECT_EQ(std::vector<Seen>({{kMsgMouseLeave, 0, 0, 0, 0}}), w.Take());
}

TEST_F(WindowMessagesTest, PaintLetterboxesIntoTheDestination) {
  WindowThread w(parent_, Rect{0, 0, 1280, 720});
  // A 64 x 48 picture (4:3), red on the left half, blue on the right.
  std::vector<uint32_t> picture(64 * 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      picture[y * 64 + x] = x < 32 ? 0xFFFF0000 : 0xFF0000FF;
  bool painted = false;
  w.RunOnThread([&] {
    painted = PaintPicture(w.window(),
                           reinterpret_cast<const uint8_t*>(picture.data()),
                           64, 48, 64 * 4, Rect{160, 0, 1120, 720});
  });
  ASSERT_TRUE(painted);
  const struct {
    int x;
    uint32_t argb;
  } kProbes[] = {{0, 0xFF000000},   {159, 0xFF000000}, {161, 0xFFFF0000},
                 {600, 0xFFFF0000}, {700, 0xFF0000FF}, {1118, 0xFF0000FF},
                 {1120, 0xFF000000}, {1279, 0xFF000000}};
  for (const auto& p : kProbes) {
    for (int y : {0, 360, 719})
      EXPECT_EQ(p.argb, screen_.GetPixel(w.window(), p.x, y))
          << p.x << "," << y;
  }
  EXPECT_EQ(1, screen_.PresentCount(w.window()));
}

// Sizes sent from one thread while frames are posted from another: every
// send comes back, every post arrives, nothing races (ThreadSanitizer).
TEST_F(WindowMessagesTest, SendsAndPostsFromManyThreads) {
  WindowThread w(parent_);
  const int kEach = 300;
  std::thread sender([&] {
    for (int i = 0; i < kEach; ++i)
      EXPECT_TRUE(SendWindowMessage(w.window(), kMsgUser, 0, i));
  });
  std::thread poster([&] {
    for (int i = 0; i < kEach; ++i) {
      EXPECT_TRUE(PostWindowMessage(w.window(), kMsgUser + 1, 1, i));
      InvalidateWindow(w.window());
    }
  });
  sender.join();
  poster.join();
  // The paints the invalidations bring are recorded among them: wait for
  // the posts themselves.
  std::vector<Seen> seen = w.TakeWhen([&](const std::vector<Seen>& all) {
    return std::count_if(all.begin(), all.end(), [](const Seen& s) {
             return s.message == kMsgUser + 1;
           }) >= kEach;
  });
  int sizes = 0, frames = 0, last_size = -1, last_frame = -1;
  for (const Seen& s : seen) {
    if (s.message == kMsgUser) {
      EXPECT_GT(s.lparam, last_size);
      last_size = static_cast<int>(s.lparam);
      ++sizes;
    } else if (s.message == kMsgUser + 1) {
      EXPECT_GT(s.lparam, last_frame);
      last_frame = static_cast<int>(s.lparam);
      ++frames;
    }
  }
  EXPECT_EQ(kEach, sizes);
  EXPECT_EQ(kEach, frames);
}

}  // namespace
}  // namespace nyx_os
