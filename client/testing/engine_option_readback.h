#pragma once

// Reads an option back from the SDK's engine in the form the recording face
// keeps it (RecordingEngineFace::Option), so that a test of the real face
// checks what the engine now holds, not what the client meant to hand over.

#include <stdint.h>

#include "nyx/nyx_engine.h"
#include "testing/recording_engine_face.h"

inline RecordingEngineFace::Option engineOption(int code) {
  RecordingEngineFace::Option o;
  o.code = code;
  vexo::nyx::INYXEngine* engine = vexo::nyx::INYXEngine::Instance();
  const auto option = static_cast<vexo::nyx::EngineOption>(code);
  switch (code) {
    case 1:
      engine->getOption(option, &o.capability);
      break;
    case 5:
    case 19:
    case 20:
    case 23:
    case 29: {
      bool flag = false;
      engine->getOption(option, &flag);
      o.boolValue = flag;
      break;
    }
    default: {
      int32_t number = 0;
      engine->getOption(option, &number);
      o.intValue = number;
      break;
    }
  }
  return o;
}

// Drops the engine, and with it the options it keeps; the next call makes
// a fresh one with the defaults.
inline void releaseEngine() {
  vexo::nyx::INYXEngine::Instance()->release();
}
