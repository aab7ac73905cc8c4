#pragma once

// What the record manager uses of the SDK's screen recorder
// (INYXScreenRecorder), behind a face of its own: the recorder's header
// and the stream exporter's both declare an AudioCodec of their own, so no
// source can include the two. Tests use client/testing/fake_screen_recorder.h.

#include <stdint.h>

#include <memory>
#include <vector>

#include "nyx/nyx_types.h"

class ScreenRecorderFace {
 public:
  virtual ~ScreenRecorderFace() = default;

  // The screens of the desktop; a screen's id is its monitor's decimal id.
  virtual int32_t getScreenWindows(std::vector<vexo::nyx::ScreenWindow>& out) = 0;
  // An empty record records no screen (audio only).
  virtual int32_t setRecordedScreen(const vexo::nyx::ScreenWindow& screen) = 0;
  // Refused while recording.
  virtual int32_t setRecorderFile(const char* name) = 0;
  virtual int32_t setFrameRate(uint8_t fps) = 0;
  virtual int32_t setBitrate(int32_t bps) = 0;
  // 0 none, 1 all, 2 self, 3 others.
  virtual int32_t setRecordedAudio(int32_t type) = 0;
  // Each 0 on success.
  virtual int32_t startScreenRecord() = 0;
  virtual int32_t pauseScreenRecord() = 0;
  virtual int32_t restoreScreenRecord() = 0;
  virtual int32_t stopScreenRecord() = 0;
};

// The SDK's own recorder (INYXScreenRecorder::create, released with
// INYXScreenRecorder::destroy); null when the SDK makes none.
std::unique_ptr<ScreenRecorderFace> makeSdkScreenRecorder();
