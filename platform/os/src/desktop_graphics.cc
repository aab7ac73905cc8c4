/*
 * Hands out one process-wide desktop graphics object: a replacement held in an atomic pointer if
 * one is installed, else an X11 instance created on first need.
 */
#include "nyx_os/desktop_graphics.h"

#include <atomic>

namespace nyx_os {

namespace {

std::atomic<DesktopGraphics*> g_installed{nullptr};

DesktopGraphics* RealDesktopGraphics() {
  // Never destroyed: other libraries may still ask during process exit.
  static DesktopGraphics* real = CreateX11DesktopGraphics(nullptr).release();
  return real;
}

}  // namespace

DesktopGraphics::~DesktopGraphics() = default;

DesktopGraphics* CurrentDesktopGraphics() {
  DesktopGraphics* installed = g_installed.load();
  return installed ? installed : RealDesktopGraphics();
}

// Null puts the X11 object back in effect; neither pointer is deleted here.
DesktopGraphics* SetDesktopGraphics(DesktopGraphics* graphics) {
  DesktopGraphics* previous = g_installed.exchange(graphics);
  return previous ? previous : RealDesktopGraphics();
}

}  // namespace nyx_os
