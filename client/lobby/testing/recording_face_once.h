#pragma once

// The engine face of every settings store of a lobby test program: made
// and installed on the first call, before the first store exists, and
// never removed (the process's store keeps the face it was made with).

#include "shell/engine_face.h"
#include "testing/recording_engine_face.h"

inline EngineFace* recordingFaceOnce() {
  static RecordingEngineFace* face = [] {
    auto* f = new RecordingEngineFace;
    setEngineFace(f);
    return f;
  }();
  return face;
}
