#include "x11_error_trap.h"

#include <mutex>

namespace nyx_os {

namespace {

thread_local Display* t_trap_display = nullptr;
thread_local int t_trap_error = 0;
XErrorHandler g_previous_handler = nullptr;

int OnXError(Display* display, XErrorEvent* event) {
  if (display == t_trap_display) {
    if (t_trap_error == 0)
      t_trap_error = event->error_code;
    return 0;
  }
  return g_previous_handler ? g_previous_handler(display, event) : 0;
}

}  // namespace

void InstallXErrorHandler() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous_handler = XSetErrorHandler(&OnXError); });
}

XErrorTrap::XErrorTrap(Display* display)
    : display_(display),
      outer_display_(t_trap_display),
      outer_error_(t_trap_error) {
  InstallXErrorHandler();
  t_trap_display = display;
  t_trap_error = 0;
}

XErrorTrap::~XErrorTrap() {
  t_trap_display = outer_display_;
  t_trap_error = outer_error_;
}

bool XErrorTrap::Sync() {
  XSync(display_, False);
  return t_trap_error == 0;
}

int XErrorTrap::error() const {
  return t_trap_error;
}

}  // namespace nyx_os
