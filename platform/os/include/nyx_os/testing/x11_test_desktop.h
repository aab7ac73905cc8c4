#pragma once

// For tests on a real X server: Xvfb with a mapped 1280x720 application
// window at the root's origin (so screen and client coordinates agree) and
// the X11 presenter installed for it.
//
//   nyx_os::test_tools::X11TestDesktop desktop;
//   ASSERT_TRUE(desktop.Start());       // fails the test without the tools
//   ... desktop.parent(), desktop.Run("xdotool click 1") ...
//
// Include it after other headers: it brings Xlib's macros.

#include <stdlib.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "nyx_os/testing/xvfb_server.h"
#include "nyx_os/window_presenter.h"

#include <X11/Xlib.h>

namespace nyx_os {
namespace test_tools {

class X11TestDesktop {
 public:
  X11TestDesktop() = default;
  X11TestDesktop(const X11TestDesktop&) = delete;
  X11TestDesktop& operator=(const X11TestDesktop&) = delete;
  ~X11TestDesktop() {
    if (presenter_) {
      SetWindowPresenter(nullptr);
      presenter_.reset();
    }
    if (display_)
      XCloseDisplay(display_);
  }

  // Needs Xvfb, xwd and xdotool; adds a failure naming what is missing.
  bool Start() {
    for (const char* tool : {"Xvfb", "xwd", "xdotool"}) {
      if (!OnPath(tool)) {
        ADD_FAILURE() << MissingToolText(tool);
        return false;
      }
    }
    std::string error;
    if (!server_.Start(&error)) {
      ADD_FAILURE() << error;
      return false;
    }
    display_ = XOpenDisplay(server_.name().c_str());
    if (!display_) {
      ADD_FAILURE() << "no connection to " << server_.name();
      return false;
    }
    parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0,
                                  1280, 720, 0, 0, 0x404040);
    XMapWindow(display_, parent_);
    XSync(display_, False);
    presenter_ = CreateX11WindowPresenter(server_.name().c_str());
    SetWindowPresenter(presenter_.get());
    return true;
  }

  const std::string& display_name() const { return server_.name(); }
  WindowId parent() const { return parent_; }
  // The test's own connection to the server.
  Display* display() const { return display_; }

  // Runs a shell command against this display (at most 30 s); true when it
  // exits 0.
  bool Run(const std::string& command) const {
    const std::string line =
        "DISPLAY=" + server_.name() + " timeout 30 " + command;
    return system(line.c_str()) == 0;
  }

 private:
  XvfbServer server_;
  Display* display_ = nullptr;
  Window parent_ = 0;
  std::unique_ptr<WindowPresenter> presenter_;
};

}  // namespace test_tools
}  // namespace nyx_os
