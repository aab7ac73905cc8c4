#include "shell/engine_face.h"

#include <atomic>

#include "nyx/nyx_engine.h"

namespace {

class SdkEngineFace : public EngineFace {
 public:
  // The first call makes the engine: the settings store's loading is that
  // call, so the engine exists before any window or the client's log.
  void setOption(vexo::nyx::EngineOption option, const void* value) override {
    // The engine only reads through the pointer.
    vexo::nyx::INYXEngine::Instance()->setOption(option,
                                                 const_cast<void*>(value));
  }
  int setLogParams(const std::string& params,
                   const std::string& fileName) override {
    return vexo::nyx::INYXEngine::setLogParams(params, fileName);
  }
  std::string getErrorMessage(int code) override {
    return vexo::nyx::INYXEngine::getErrorMessage(code);
  }
};

std::atomic<EngineFace*> g_face{nullptr};

}  // namespace

EngineFace* engineFace() {
  static SdkEngineFace sdk;
  EngineFace* face = g_face.load();
  return face ? face : &sdk;
}

void setEngineFace(EngineFace* face) {
  g_face.store(face);
}
