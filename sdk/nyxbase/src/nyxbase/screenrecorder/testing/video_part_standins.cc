// Definitions of the video parts' factories for the recorder's tests until
// the parts themselves are in the tree: parts that do nothing, and lists
// with one screen and one camera.

#include <new>

#include "src/nyxbase/screenrecorder/testing/fake_recorder_parts.h"

namespace {

rtcimp::testing::CallLog* StandinLog() {
  static rtcimp::testing::CallLog log;
  return &log;
}

}  // namespace

vexo::nyx::INYXVideoCapture* vexo::nyx::INYXVideoCapture::create() {
  return new (std::nothrow) rtcimp::testing::FakeVideoCapture(StandinLog());
}

void vexo::nyx::INYXVideoCapture::destroy(INYXVideoCapture* capture) {
  delete capture;
}

int32_t vexo::nyx::INYXVideoCapture::getScreenWnds(
    std::vector<ScreenWindow>& windows) {
  ScreenWindow screen;
  screen.id = "0";
  screen.name = "Desktop_primary";
  screen.type = 1;
  windows.push_back(screen);
  return 0;
}

int32_t vexo::nyx::INYXVideoCapture::getCameras(std::vector<Camera>& cameras) {
  Camera camera;
  camera.id = "/dev/video0";
  camera.name = "camera";
  cameras.push_back(camera);
  return 0;
}

vexo::nyx::INYXVideoEncoder* vexo::nyx::INYXVideoEncoder::create() {
  return new (std::nothrow) rtcimp::testing::FakeVideoEncoder(StandinLog());
}

void vexo::nyx::INYXVideoEncoder::destroy(INYXVideoEncoder* encoder) {
  delete encoder;
}
