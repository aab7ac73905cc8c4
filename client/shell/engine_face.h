#pragma once

// The small face through which the client reaches the engine: the option
// setter, the SDK log parameters and the error texts. The settings store
// and the shell's helpers call it; tests install a recording fake
// (client/testing/recording_engine_face.h).

#include <string>

#include "nyx/nyx_engine_option.h"

class EngineFace {
 public:
  virtual ~EngineFace() = default;

  // The engine's option setter: |value| points at the option's form
  // (CameraCapability for eo_camera_capability_default; int for the
  // publish and subscribe qualities and eo_video_codec; bool for
  // eo_video_dual_stream, eo_video_capture_encoded and the audio
  // processing switches).
  virtual void setOption(vexo::nyx::EngineOption option, const void* value) = 0;
  // The SDK's log parameters and log file (UTF-8); 0 or 1001.
  virtual int setLogParams(const std::string& params,
                           const std::string& fileName) = 0;
  // The English text of a result code, empty for an unknown one.
  virtual std::string getErrorMessage(int code) = 0;
};

// The face in use: the SDK's engine unless a test installed another.
EngineFace* engineFace();
// Installs |face| (not owned; null restores the SDK's engine).
void setEngineFace(EngineFace* face);
