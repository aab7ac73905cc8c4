#include "nyx_os/camera_system.h"

#include <atomic>

#include "v4l2_camera_system.h"

namespace nyx_os {

namespace {

std::atomic<CameraSystem*> g_installed{nullptr};

CameraSystem* RealCameraSystem() {
  // Never destroyed: other libraries may still ask during process exit.
  static CameraSystem* real = CreateV4l2CameraSystem().release();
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
