// The X11 window system against a real X server: Xvfb on a free display.

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/window_system.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace nyx_os {
namespace {

// A client of the test's own that makes windows the way a toolkit does.
class X11WindowSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    NYX_REQUIRE_TOOL(XvfbServer::Available(), "Xvfb");
    std::string error;
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      started = server_.Start(
          &error, requested_display_ < 0 ? -1 : requested_display_ + attempt);
    }
    ASSERT_TRUE(started) << error;
    client_ = XOpenDisplay(server_.name().c_str());
    ASSERT_NE(nullptr, client_);
    root_ = DefaultRootWindow(client_);
    system_ = CreateX11WindowSystem(server_.name().c_str());
  }

  void TearDown() override {
    // Our connection goes first, so that the server's end is not a lost
    // connection to it.
    system_.reset();
    if (client_)
      XCloseDisplay(client_);
    server_.Stop();
  }

  // -1: the lowest free display number.
  int requested_display_ = -1;

  Atom A(const char* name) { return XInternAtom(client_, name, False); }

  // A top-level window at (10, 20), 300x200, titled in UTF-8 and marked with
  // this process's id.
  Window MakeWindow(const std::string& title, bool map) {
    Window w = XCreateSimpleWindow(client_, root_, 10, 20, 300, 200, 0, 0, 0);
    XChangeProperty(client_, w, A("_NET_WM_NAME"), A("UTF8_STRING"), 8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    // The legacy name differs, to show which one is read.
    XStoreName(client_, w, "legacy name");
    XClassHint hint;
    hint.res_name = const_cast<char*>("notes");
    hint.res_class = const_cast<char*>("Notes");
    XSetClassHint(client_, w, &hint);
    long pid = getpid();
    XChangeProperty(client_, w, A("_NET_WM_PID"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
    if (map)
      XMapWindow(client_, w);
    XSync(client_, False);
    return w;
  }

  void SetAtoms(Window w, const char* property, std::vector<long> values) {
    XChangeProperty(client_, w, A(property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
    XSync(client_, False);
  }

  std::vector<WindowId> Enumerate() {
    std::vector<WindowId> windows;
    EXPECT_TRUE(system_->EnumerateWindows(&windows));
    return windows;
  }

  XvfbServer server_;
  Display* client_ = nullptr;
  Window root_ = 0;
  std::unique_ptr<WindowSystem> system_;
};

bool Contains(const std::vector<WindowId>& list, Window w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

TEST_F(X11WindowSystemTest, DescribesARealWindow) {
  const std::string title =
      "Gr\xc3\xbc\xc3\x9f"
      "e \xe2\x80\x94 \xf0\x9f\x98\x80";
  Window shown = MakeWindow(title, true);
  Window hidden = MakeWindow("hidden", false);

  // No window manager runs, so the list comes from the root's children.
  std::vector<WindowId> windows = Enumerate();
  EXPECT_TRUE(Contains(windows, shown));
  EXPECT_FALSE(Contains(windows, hidden));

  EXPECT_TRUE(system_->IsWindow(shown));
  EXPECT_EQ(u"Gr\u00fc\u00dfe \u2014 \U0001F600",
            system_->GetWindowTitle(shown));
  EXPECT_EQ(u"Notes", system_->GetWindowClass(shown));
  EXPECT_EQ(static_cast<uint32_t>(getpid()),
            system_->GetWindowProcessId(shown));
  EXPECT_TRUE(system_->IsWindowVisible(shown));
  EXPECT_FALSE(system_->IsIconic(shown));
  EXPECT_FALSE(system_->IsToolWindow(shown));
  EXPECT_EQ(0u, system_->GetOwner(shown));
  Rect rect;
  ASSERT_TRUE(system_->GetWindowRect(shown, &rect));
  EXPECT_EQ(10, rect.left);
  EXPECT_EQ(20, rect.top);
  EXPECT_EQ(310, rect.right);
  EXPECT_EQ(220, rect.bottom);
  EXPECT_TRUE(system_->SetForegroundWindow(shown));

  EXPECT_TRUE(system_->IsWindow(hidden));
  EXPECT_FALSE(system_->IsWindowVisible(hidden));
  EXPECT_FALSE(system_->SetForegroundWindow(hidden));

  // Without _NET_WM_NAME the legacy name serves.
  XDeleteProperty(client_, hidden, A("_NET_WM_NAME"));
  XSync(client_, False);
  EXPECT_EQ(u"legacy name", system_->GetWindowTitle(hidden));

  // A closed window answers no to everything; the process lives on.
  XDestroyWindow(client_, shown);
  XSync(client_, False);
  EXPECT_FALSE(system_->IsWindow(shown));
  EXPECT_FALSE(system_->IsWindowVisible(shown));
  EXPECT_EQ(u"", system_->GetWindowTitle(shown));
  EXPECT_EQ(0u, system_->GetWindowProcessId(shown));
  EXPECT_FALSE(system_->GetWindowRect(shown, &rect));
  EXPECT_FALSE(system_->SetForegroundWindow(shown));
  EXPECT_FALSE(system_->IsWindow(0x7FFFFFFFull));
}

TEST_F(X11WindowSystemTest, ReadsWindowManagerState) {
  Window main = MakeWindow("main", true);
  Window dialog = MakeWindow("dialog", true);
  Window palette = MakeWindow("palette", true);
  Window minimised = MakeWindow("minimised", false);
  XSetTransientForHint(client_, dialog, main);
  SetAtoms(dialog, "_NET_WM_WINDOW_TYPE",
           {static_cast<long>(A("_NET_WM_WINDOW_TYPE_DIALOG")),
            static_cast<long>(A("_NET_WM_WINDOW_TYPE_UTILITY"))});
  SetAtoms(palette, "_NET_WM_WINDOW_TYPE",
           {static_cast<long>(A("_KDE_NET_WM_WINDOW_TYPE_OVERRIDE")),
            static_cast<long>(A("_NET_WM_WINDOW_TYPE_UTILITY"))});
  // A manager unmaps a window it minimises and marks it hidden.
  SetAtoms(minimised, "_NET_WM_STATE",
           {static_cast<long>(A("_NET_WM_STATE_HIDDEN"))});
  // The manager's client list wins over the root's children: it has the
  // unmapped, minimised window.
  long list[] = {static_cast<long>(main), static_cast<long>(minimised)};
  XChangeProperty(client_, root_, A("_NET_CLIENT_LIST"), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(list), 2);
  XSync(client_, False);

  EXPECT_EQ((std::vector<WindowId>{main, minimised}), Enumerate());
  EXPECT_EQ(main, system_->GetOwner(dialog));
  EXPECT_FALSE(system_->IsToolWindow(dialog));
  EXPECT_TRUE(system_->IsToolWindow(palette));
  EXPECT_TRUE(system_->IsIconic(minimised));
  EXPECT_TRUE(system_->IsWindowVisible(minimised));

  SetAtoms(main, "_NET_WM_STATE",
           {static_cast<long>(A("_NET_WM_STATE_SKIP_TASKBAR"))});
  EXPECT_TRUE(system_->IsToolWindow(main));
}

TEST_F(X11WindowSystemTest, ListsThePrimaryMonitor) {
  std::vector<MonitorId> monitors;
  ASSERT_TRUE(system_->EnumerateMonitors(&monitors));
  ASSERT_EQ(1u, monitors.size());
  MonitorInfo info;
  ASSERT_TRUE(system_->GetMonitorInfo(monitors[0], &info));
  EXPECT_TRUE(info.primary);
  EXPECT_EQ(0, info.rect.left);
  EXPECT_EQ(0, info.rect.top);
  EXPECT_EQ(1280, info.rect.width());
  EXPECT_EQ(720, info.rect.height());
  EXPECT_FALSE(system_->GetMonitorInfo(monitors[0] + 1, &info));
}

// Once its server is gone, the window system tries to reconnect by name; the
// servers of tests running beside this one take the lowest free display
// numbers, so this one runs far above them, where none of theirs lands on
// the number it has just freed.
class X11LostServerTest : public X11WindowSystemTest {
 protected:
  X11LostServerTest() { requested_display_ = 900 + getpid() % 90; }
};

TEST_F(X11LostServerTest, SurvivesTheDisplayGoingAway) {
  Window w = MakeWindow("main", true);
  ASSERT_TRUE(system_->IsWindow(w));
  XCloseDisplay(client_);
  client_ = nullptr;
  server_.Stop();

  // Xlib would end the process here by default.
  std::vector<WindowId> windows;
  EXPECT_FALSE(system_->EnumerateWindows(&windows));
  EXPECT_FALSE(system_->IsWindow(w));
  std::vector<MonitorId> monitors;
  EXPECT_FALSE(system_->EnumerateMonitors(&monitors));
}

}  // namespace
}  // namespace nyx_os
