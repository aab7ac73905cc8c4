#include "nyx_os/window_system.h"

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

WindowSystem* CurrentWindowSystem() {
  WindowSystem* installed = g_installed.load();
  return installed ? installed : RealWindowSystem();
}

WindowSystem* SetWindowSystem(WindowSystem* system) {
  WindowSystem* previous = g_installed.exchange(system);
  return previous ? previous : RealWindowSystem();
}

}  // namespace nyx_os
