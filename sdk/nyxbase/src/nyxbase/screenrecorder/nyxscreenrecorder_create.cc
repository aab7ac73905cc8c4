// The recorder's factory over the real parts.

#include <new>

#include "src/nyxbase/screenrecorder/nyxscreenrecorderimp.h"

using vexo::nyx::INYXAudioCapture;
using vexo::nyx::INYXScreenRecorder;
using vexo::nyx::INYXVideoCapture;
using vexo::nyx::INYXVideoEncoder;

INYXScreenRecorder* INYXScreenRecorder::create() {
  rtcimp::NYXScreenRecorderParts parts;
  parts.audioCapture = INYXAudioCapture::create();
  parts.destroyAudioCapture = &INYXAudioCapture::destroy;
  parts.videoCapture = INYXVideoCapture::create();
  parts.destroyVideoCapture = &INYXVideoCapture::destroy;
  parts.videoEncoder = INYXVideoEncoder::create();
  parts.destroyVideoEncoder = &INYXVideoEncoder::destroy;
  if (!parts.audioCapture || !parts.videoCapture || !parts.videoEncoder) {
    INYXAudioCapture::destroy(parts.audioCapture);
    INYXVideoCapture::destroy(parts.videoCapture);
    INYXVideoEncoder::destroy(parts.videoEncoder);
    return nullptr;
  }
  INYXScreenRecorder* recorder =
      new (std::nothrow) rtcimp::NYXScreenRecorderImp(parts);
  if (!recorder) {
    INYXAudioCapture::destroy(parts.audioCapture);
    INYXVideoCapture::destroy(parts.videoCapture);
    INYXVideoEncoder::destroy(parts.videoEncoder);
  }
  return recorder;
}

void INYXScreenRecorder::destroy(INYXScreenRecorder* recorder) {
  delete recorder;
}

int32_t INYXScreenRecorder::getScreenWindows(
    std::vector<vexo::nyx::ScreenWindow>& windows) {
  return INYXVideoCapture::getScreenWnds(windows);
}

int32_t INYXScreenRecorder::getCameras(std::vector<vexo::nyx::Camera>& cameras) {
  return INYXVideoCapture::getCameras(cameras);
}
