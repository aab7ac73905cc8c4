/*
 * Gives callers the window system in use and picks the best-fitting icon from a window's icon
 * items. An installed system comes first; otherwise an X11 one is made on first need and kept. The
 * icon scan shares no state with this.
 */
#include "nyx_os/window_system.h"

#include <cstdlib>

#include <atomic>

namespace nyx_os {

namespace {

std::atomic<WindowSystem*> g_installed{nullptr};

WindowSystem* RealWindowSystem() {
  // Never destroyed: other libraries may still ask during process exit.
  static WindowSystem* real = CreateX11WindowSystem(nullptr).release();
  return real;
}

}  // namespace

WindowSystem::~WindowSystem() = default;

bool WindowSystem::GetWindowIcon(WindowId, WindowIcon*) {
  return false;
}

bool WindowSystem::RestoreWindow(WindowId) {
  return false;
}

bool PickWindowIcon(const unsigned long* items,
                    size_t count,
                    int32_t wanted,
                    WindowIcon* icon) {
  // Icons larger than this are not believed (a damaged property).
  constexpr unsigned long kMaxSide = 4096;
  size_t best = 0;
  size_t bestOffset = 0;
  unsigned long bestWidth = 0, bestHeight = 0;
  long bestDistance = -1;
  size_t at = 0;
  // Each icon is width, height, then width * height pixels; |at| never passes |count|, so the
  // subtraction cannot wrap.
  while (items && count - at >= 2) {
    const unsigned long w = items[at] & 0xffffffffu;
    const unsigned long h = items[at + 1] & 0xffffffffu;
    // A bad header ends the scan, as the next icon's place depends on it; earlier finds still
    // count.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
      break;
    const size_t pixels = size_t(w) * size_t(h);
    if (pixels > count - at - 2)
      break;
    const long distance = std::labs(long(w) - long(wanted));
    // The nearest width wins, the wider on a tie: for 32, 40 beats 24.
    if (bestDistance < 0 || distance < bestDistance ||
        (distance == bestDistance && w > bestWidth)) {
      bestDistance = distance;
      bestOffset = at + 2;
      bestWidth = w;
      bestHeight = h;
      best = pixels;
    }
    at += 2 + pixels;
  }
  if (bestDistance < 0)
    return false;
  icon->width = int32_t(bestWidth);
  icon->height = int32_t(bestHeight);
  icon->argb.resize(best);
  for (size_t i = 0; i < best; ++i)
    icon->argb[i] = uint32_t(items[bestOffset + i] & 0xffffffffu);
  return true;
}

WindowSystem* CurrentWindowSystem() {
  WindowSystem* installed = g_installed.load();
  return installed ? installed : RealWindowSystem();
}

// Null uninstalls; the replaced system is returned, not deleted.
WindowSystem* SetWindowSystem(WindowSystem* system) {
  WindowSystem* previous = g_installed.exchange(system);
  return previous ? previous : RealWindowSystem();
}

}  // namespace nyx_os
