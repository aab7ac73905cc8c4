// The window picker on a real X desktop (Xvfb): another process's window is
// offered, this process's own is not, and the screen is the primary monitor.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/window_system.h"
#include "webrtc/base/win32windowpicker.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace rtc {
namespace {

// A shown top-level window titled |title| and marked with the calling
// process's id, as a toolkit makes it; 0 on failure.
unsigned long MakeWindow(Display* display, const std::string& title) {
  Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 30,
                                 320, 240, 0, 0, 0);
  XChangeProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8,
                  PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  long pid = getpid();
  XChangeProperty(display, w, XInternAtom(display, "_NET_WM_PID", False),
                  XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  XMapWindow(display, w);
  XSync(display, False);
  return w;
}

// Another program: a child process that shows one window until told to end
// (its end of |done| closes).
class OtherProgram {
 public:
  ~OtherProgram() { Stop(); }

  // The child's window, or 0.
  unsigned long Start(const std::string& display_name,
                      const std::string& title) {
    int ready[2], done[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(done, O_CLOEXEC) != 0)
      return 0;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done[1]);
      Display* display = XOpenDisplay(display_name.c_str());
      unsigned long w = display ? MakeWindow(display, title) : 0;
      if (write(ready[1], &w, sizeof(w)) != sizeof(w))
        _exit(1);
      char c;
      while (read(done[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    unsigned long w = 0;
    pollfd p = {ready[0], POLLIN, 0};
    if (pid_ < 0 || poll(&p, 1, nyx_os::XvfbServer::kStartTimeoutMs) != 1 ||
        read(ready[0], &w, sizeof(w)) != sizeof(w))
      w = 0;
    close(ready[0]);
    return w;
  }

  void Stop() {
    if (done_ >= 0)
      close(done_);
    done_ = -1;
    if (pid_ <= 0)
      return;
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    bool ended = false;
    if (pidfd >= 0) {
      pollfd p = {pidfd, POLLIN, 0};
      ended = poll(&p, 1, nyx_os::XvfbServer::kStopTimeoutMs) == 1;
      close(pidfd);
    }
    if (!ended)
      kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
};

TEST(Win32WindowPickerIntegrationTest, ListsAnotherProgramsWindowAndTheScreen) {
  NYX_REQUIRE_TOOL(nyx_os::XvfbServer::Available(), "Xvfb");
  nyx_os::XvfbServer server;
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;

  OtherProgram other;
  unsigned long theirs = other.Start(server.name(), "Shared notes");
  ASSERT_NE(0u, theirs);
  Display* display = XOpenDisplay(server.name().c_str());
  ASSERT_NE(nullptr, display);
  unsigned long ours = MakeWindow(display, "Our own window");
  ASSERT_NE(0u, ours);

  std::unique_ptr<nyx_os::WindowSystem> desktop =
      nyx_os::CreateX11WindowSystem(server.name().c_str());
  nyx_os::WindowSystem* previous = nyx_os::SetWindowSystem(desktop.get());

  Win32WindowPicker picker;
  ASSERT_TRUE(picker.Init());
  WindowDescriptionList windows;
  EXPECT_TRUE(picker.GetWindowList(&windows));
  ASSERT_EQ(1u, windows.size());
  EXPECT_EQ(theirs, windows[0].id().id());
  EXPECT_EQ("Shared notes", windows[0].title());
  EXPECT_TRUE(picker.IsVisible(windows[0].id()));
  EXPECT_TRUE(picker.MoveToFront(windows[0].id()));

  DesktopDescriptionList desktops;
  EXPECT_TRUE(picker.GetDesktopList(&desktops));
  ASSERT_EQ(1u, desktops.size());
  EXPECT_EQ(0, desktops[0].id().index());
  EXPECT_TRUE(desktops[0].primary());
  int width = 0, height = 0;
  EXPECT_TRUE(picker.GetDesktopDimensions(desktops[0].id(), &width, &height));
  EXPECT_EQ(1280, width);
  EXPECT_EQ(720, height);

  nyx_os::SetWindowSystem(previous);
  desktop.reset();
  XCloseDisplay(display);
  other.Stop();
  server.Stop();
}

}  // namespace
}  // namespace rtc
