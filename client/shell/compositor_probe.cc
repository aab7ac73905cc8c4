#include "shell/compositor_probe.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// One connection of our own, opened at the first question and kept: the
// question is asked about once a second.
struct ProbeDisplay {
  Display* display = nullptr;
  Atom selection = 0;
};

ProbeDisplay& probeDisplay() {
  static ProbeDisplay probe;
  static std::once_flag once;
  std::call_once(once, [] {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
      return;
    probe.display = XOpenDisplay(name);
    if (!probe.display)
      return;
    probe.selection =
        XInternAtom(probe.display,
                    compositorSelectionName(DefaultScreen(probe.display)),
                    False);
  });
  return probe;
}

}  // namespace

const char* compositorSelectionName(int screen) {
  static char name[32];
  std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", screen);
  return name;
}

bool compositorRunning() {
  ProbeDisplay& probe = probeDisplay();
  if (!probe.display)
    return true;
  return XGetSelectionOwner(probe.display, probe.selection) != 0;
}
