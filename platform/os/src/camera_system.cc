#include "nyx_os/camera_system.h"

#include <atomic>

#include "nyx_os/virtual_av.h"
#include "v4l2_camera_system.h"

namespace nyx_os {

namespace {

std::atomic<CameraSystem*> g_installed{nullptr};

// The machine's cameras, or the virtual one NYX_VIRTUAL_AV asks for.
CameraSystem* RealCameraSystem() {
  // Never destroyed: other libraries may still ask during process exit.
  static CameraSystem* real = [] {
    if (VirtualAvDevices* virtual_av = EnvironmentVirtualAv())
      return virtual_av->cameras();
    return CreateV4l2CameraSystem().release();
  }();
  return real;
}

}  // namespace

CameraSampleSink::~CameraSampleSink() = default;
Camera::~Camera() = default;
CameraObserver::~CameraObserver() = default;
CameraSystem::~CameraSystem() = default;

CameraSystem* CurrentCameraSystem() {
  CameraSystem* installed = g_installed.load();
  return installed ? installed : RealCameraSystem();
}

CameraSystem* SetCameraSystem(CameraSystem* system) {
  CameraSystem* previous = g_installed.exchange(system);
  return previous ? previous : RealCameraSystem();
}

}  // namespace nyx_os
